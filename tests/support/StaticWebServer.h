// A real static web server that no one here wrote, for end-to-end tests of the update
// machinery: python3's http.server (the server and request handler that `python3 -m
// http.server` runs) serving one folder on 127.0.0.1.
//
// It serves files as they are (HTTP/1.0, Content-Length and Last-Modified, no ranges, no
// entity tags); stop() kills it (a dropped connection for a transfer under way) and start()
// brings it back on the same port. Its request log goes nowhere.
// The port is this object's from construction: the listening socket is made here and handed to
// the server, so no other program can take the port while python starts (which takes seconds on
// a loaded machine). Between stop() and start() the port refuses connections.
// Thread contract: the test's thread. start() waits until the server says that it serves, or
// ends, however long python takes to start; a server that does neither for minutes counts as
// hung.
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

  // Starts serving (again); false when the server ends first (no python3, the port taken while
  // the server was stopped) or hangs.
  bool start();
  // Kills the server at once.
  void stop();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string url() const;

 private:
  std::string folder_;
  int port_ = 0;
  int socket_ = -1;  // bound to the port, not yet handed to a server
  pid_t pid_ = -1;
  int out_ = -1;  // the read end of the server's output, while it runs
};

}  // namespace test
