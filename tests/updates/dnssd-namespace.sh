#!/usr/bin/env bash
# Runs one test of the update tests against a real avahi daemon, inside the private network and
# mount namespaces this script is started in (unshare -n -m --propagation private): no packet
# leaves them. Sets up two linked interfaces and a private /run, starts a system bus, the avahi
# daemon, a static web server for the folder SITE on PORT (of the namespace's addresses only) and
# an announcement of it as "_zarbutoupdates._tcp" with TXT "iospath" and "priority"; with
# SERVER_SITE and SERVER_PORT, a second static web server that is not announced (an update
# server). Each web server's request log goes to the file of its folder's name with ".log". The
# test learns the announcement's process id (ZARBUTO_DNSSD_ANNOUNCEMENT), to withdraw it, and the
# local server's log (ZARBUTO_DNSSD_LOCAL_LOG). Then it runs the test and ends every process it
# started by its id.
# Usage: dnssd-namespace.sh TEST_PROGRAM TEST_FILTER SITE PORT [SERVER_SITE SERVER_PORT]
# Exit: the test's status; 77 when the namespace cannot be set up (the message says why).
set -uo pipefail
program=$1 filter=$2 site=$3 port=$4 server_site=${5:-} server_port=${6:-}
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  avahi-daemon -k 2> /dev/null
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2> /dev/null
  wait 2> /dev/null
}
trap cleanup EXIT
skip() { echo "dnssd-namespace: $*"; exit 77; }

ip link set lo up || skip "cannot bring up the loopback interface"
ip link add v0 type veth peer name v1 || skip "cannot make a veth pair"
ip addr add 10.77.0.1/24 dev v0 && ip addr add 10.77.0.2/24 dev v1 || skip "cannot address the pair"
ip link set v0 up && ip link set v1 up || skip "cannot bring up the pair"
mount -t tmpfs tmpfs /run || skip "cannot mount a private /run"
mkdir -p /run/dbus /run/avahi-daemon
bus_pid=$(dbus-daemon --system --fork --nopidfile --print-pid) || skip "the system bus did not start"
avahi-daemon -D --no-rlimits --no-drop-root --no-chroot 2> /dev/null || skip "avahi-daemon did not start"
for _ in $(seq 100); do avahi-daemon --check 2> /dev/null && break; sleep 0.1; done
avahi-daemon --check 2> /dev/null || skip "avahi-daemon did not come up"

serve() {  # FOLDER PORT: a static web server, its requests logged beside the folder
  python3 -u -m http.server "$2" --bind 0.0.0.0 --directory "$1" > /dev/null 2> "$1.log" &
  pids+=($!)
  for _ in $(seq 100); do
    python3 -c "import socket; socket.create_connection(('10.77.0.1', $2), 1)" 2> /dev/null && break
    sleep 0.1
  done
}
serve "$site" "$port"
[ -n "$server_site" ] && serve "$server_site" "$server_port"
avahi-publish-service "Zarbuto en la red" _zarbutoupdates._tcp "$port" \
  "iospath=/ios/last.txt" "priority=10" > /dev/null 2>&1 &
announcement=$!
pids+=($announcement)

ZARBUTO_DNSSD=avahi ZARBUTO_DNSSD_NAMESPACE=1 ZARBUTO_DNSSD_ANNOUNCEMENT=$announcement \
  ZARBUTO_DNSSD_LOCAL_LOG="$site.log" "$program" --gtest_filter="$filter" --gtest_brief=1
