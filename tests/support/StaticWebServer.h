// A real static web server that no one here wrote, for end-to-end tests of the update
// machinery: `python3 -m http.server` serving one folder, bound to 127.0.0.1 on a free port.
//
// It serves files as they are (HTTP/1.0, Content-Length and Last-Modified, no ranges, no
// entity tags); stop() kills it (a dropped connection for a transfer under way) and start()
// brings it back on the same port. Its request log goes nowhere.
// Thread contract: the test's thread. start() waits (bounded, real time) until it accepts
// connections.
#pragma once

#include <sys/types.h>

#include <string>

namespace test {

class StaticWebServer final {
 public:
  explicit StaticWebServer(std::string folder);
  ~StaticWebServer();
  StaticWebServer(const StaticWebServer&) = delete;
  StaticWebServer& operator=(const StaticWebServer&) = delete;

  // Starts serving (again); false when it does not accept connections within a few seconds.
  bool start();
  // Kills the server at once.
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string url() const;

 private:
  std::string folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace test
