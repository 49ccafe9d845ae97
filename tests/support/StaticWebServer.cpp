#include "support/StaticWebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "support/ProgramRun.h"

namespace test {

namespace {

// python3's http.server serving the folder (argv[1]) on the listening socket it inherits as
// file 3; it says when it serves.
constexpr const char* kServer = R"(import functools, http.server, socket, sys
listening = socket.socket(fileno=3)
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(listening.getsockname(), handler, False)
server.socket.close()
server.socket = listening
print("Serving HTTP on port", listening.getsockname()[1], flush=True)
server.serve_forever()
)";

// How long a server that neither says it serves nor ends may take: only a hung child reaches it,
// however loaded the machine (python's start alone took 10 s at a load of 30 on 8 cores).
constexpr int kHungServerMs = 120'000;

// A socket bound to 127.0.0.1:port (0 for any free port), or -1.
int boundSocket(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int portOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// Reads the server's output until it says that it serves: false when it ends first (no
// python3) or hangs.
bool waitUntilServing(int out) {
  std::string said;
  char buffer[256];
  while (said.find("Serving HTTP") == std::string::npos) {
    pollfd ready{out, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kHungServerMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t got = ::read(out, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    said.append(buffer, size_t(got));
  }
  return true;
}

}  // namespace

StaticWebServer::StaticWebServer(std::string folder)
    : folder_(std::move(folder)), socket_(boundSocket(0)) {
  port_ = portOf(socket_);
}

StaticWebServer::~StaticWebServer() {
  stop();
  if (socket_ >= 0) ::close(socket_);
}

std::string StaticWebServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

bool StaticWebServer::start() {
  stop();
  if (socket_ < 0) socket_ = boundSocket(port_);  // again, after a stop
  if (socket_ < 0 || port_ == 0 || ::listen(socket_, SOMAXCONN) != 0) return false;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, socket_, 3);
  std::vector<std::string> args = {"python3", "-c", kServer, folder_};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned =
      posix_spawnp(&pid_, "python3", &files, ShellSignals().get(), argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  ::close(out[1]);
  // The server has the socket now: when it ends, the port refuses connections.
  ::close(socket_);
  socket_ = -1;
  if (spawned != 0) {
    ::close(out[0]);
    pid_ = -1;
    return false;
  }
  // The read end stays open while the server runs, so that it never writes into a closed pipe.
  out_ = out[0];
  if (waitUntilServing(out_)) return true;
  stop();
  return false;
}

void StaticWebServer::stop() {
  if (out_ >= 0) ::close(out_);
  out_ = -1;
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace test
