// A scripted HTTP server for one test: cpp-httplib in the test process, listening on
// 127.0.0.1 on a port the system chose (plain HTTP, or HTTPS with a fresh self-signed
// certificate that no client trusts).
//
// Each path answers as its script says: a status, headers, a body (from memory or streamed
// from a file), with or without an announced length (chunked without), optionally stopping
// after some bytes until the test releases it, trickling it a byte at a time, or dropping the
// connection after some bytes.
// Unknown paths answer 404. Range requests on answers with an announced length are answered
// 206 by the library. Every request is logged ("GET /ios/last.txt", with " Range: bytes=N-"
// when asked), for tests of order.
// Thread contract: the test's thread sets scripts and reads the log; the server's threads
// answer. Waits are bounded in real time (a fault fails the test instead of hanging it).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace test {

class TestHTTPServer final {
 public:
  static constexpr size_t kNever = static_cast<size_t>(-1);

  struct Answer {
    int status = 200;
    std::string body{};
    // Streams this file as the body instead (large downloads).
    std::string file{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string contentType = "application/octet-stream";
    // False: chunked, no Content-Length.
    bool announceLength = true;
    // After this many body bytes the answer waits until release().
    size_t holdAfter = kNever;
    // After this many body bytes the connection is dropped.
    size_t dropAfter = kNever;
    // Seconds before each byte of the body: a server that trickles its answer (until release()).
    double byteInterval = 0;
  };

  enum class Scheme { http, https };

  explicit TestHTTPServer(Scheme scheme = Scheme::http);
  ~TestHTTPServer();
  TestHTTPServer(const TestHTTPServer&) = delete;
  TestHTTPServer& operator=(const TestHTTPServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (or https) + path.
  std::string url(const std::string& path) const;
  // "127.0.0.1:PORT", "http://" in front, for the update-server host setting.
  std::string hostSetting() const;
  // The HTTPS form's self-signed certificate (PEM), for a client that should trust it.
  std::string certificatePath() const { return certificateFolder_ + "/certificate.pem"; }

  void route(const std::string& path, Answer answer);
  void route(const std::string& path, int status, std::string body);
  // Answers `status` with a Location header.
  void redirect(const std::string& path, const std::string& location, int status = 302);

  std::vector<std::string> requests() const;
  size_t requestCount(const std::string& path) const;

  // Lets held answers go on; later ones are not held.
  void release();
  // Waits until some answer is holding (true) or a few seconds passed (false).
  bool waitUntilHolding();
  bool isHolding() const;

  // A port on 127.0.0.1 where nothing listens: connections are refused.
  static int closedPort();

 private:
  void answer(const std::string& path, const std::string& range, void* response);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  Scheme scheme_;
  std::string certificateFolder_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Answer> routes_;
  std::vector<std::string> requests_;
  bool released_ = false;
  int holding_ = 0;
};

}  // namespace test
