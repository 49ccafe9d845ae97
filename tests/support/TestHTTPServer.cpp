#include "support/TestHTTPServer.h"
#include "support/Patience.h"

#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace test {

namespace {

namespace fs = std::filesystem;

// Upper bound on any hold, so a test that never calls release() still ends.
constexpr std::chrono::seconds kHoldLimit = test::kThreadWait;
// Largest slice one provider call sends, so holds and drops land between writes.
constexpr size_t kChunk = 64 * 1024;

// Writes a self-signed certificate for 127.0.0.1 and its key into `folder`.
void writeSelfSignedCertificate(const std::string& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from one minute before now to one hour after, covering a test's run.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  FILE* out = std::fopen((folder + "/key.pem").c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  out = std::fopen((folder + "/certificate.pem").c_str(), "w");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

// Returns at most `length` bytes from `offset`; gcount shrinks the result near the end, e.g. a
// 10-byte file with offset 8 and length 5 gives 2 bytes.
std::string readRange(const std::string& path, size_t offset, size_t length) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string data(length, '\0');
  in.read(data.data(), static_cast<std::streamsize>(length));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

}  // namespace

TestHTTPServer::TestHTTPServer(Scheme scheme) : scheme_(scheme) {
  if (scheme == Scheme::https) {
    std::string pattern = (fs::temp_directory_path() / "zarbuto-tls-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX inside the string's own buffer, so `pattern` afterwards holds
    // the real folder name.
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("no folder for the certificate");
    certificateFolder_ = pattern;
    writeSelfSignedCertificate(certificateFolder_);
    server_ =
        std::make_unique<httplib::SSLServer>((certificateFolder_ + "/certificate.pem").c_str(),
                                             (certificateFolder_ + "/key.pem").c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // Each connection serves a single request, so the request log shows one entry per connection.
  server_->set_keep_alive_max_count(1);
  // One catch-all handler forwards the path and any Range header, leaving the choice of answer to
  // the route table.
  server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::string range;
    if (request.has_header("Range")) range = request.get_header_value("Range");
    answer(request.path, range, &response);
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot listen");
  // The accept loop runs on its own thread; answers run on the library's worker threads, hence the
  // mutex around shared state.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A server stopped before its loop runs would never leave it: wait (bounded) until it runs.
  const auto deadline = std::chrono::steady_clock::now() + test::kThreadWait;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestHTTPServer::~TestHTTPServer() {
  // Releasing first wakes every provider waiting on a hold or a byte interval; otherwise stop and
  // join could wait up to kHoldLimit per held transfer.
  release();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  if (!certificateFolder_.empty()) {
    std::error_code ignored;
    fs::remove_all(certificateFolder_, ignored);
  }
}

std::string TestHTTPServer::url(const std::string& path) const {
  return std::string(scheme_ == Scheme::https ? "https" : "http") +
         "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TestHTTPServer::hostSetting() const {
  return url("");
}

// A later call for the same path replaces the earlier answer; matching is exact, without patterns.
void TestHTTPServer::route(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(answer);
}

void TestHTTPServer::route(const std::string& path, int status, std::string body) {
  Answer answer;
  answer.status = status;
  answer.body = std::move(body);
  route(path, std::move(answer));
}

// Only the status and Location header are set, so the redirect has an empty body.
void TestHTTPServer::redirect(const std::string& path, const std::string& location, int status) {
  Answer answer;
  answer.status = status;
  answer.headers = {{"Location", location}};
  route(path, std::move(answer));
}

std::vector<std::string> TestHTTPServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t TestHTTPServer::requestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& r : requests_) {
    // Matches "GET /a" alone or followed by " Range: ...", so a request for "/ab" does not count
    // for "/a".
    if (r == "GET " + path || r.starts_with("GET " + path + " ")) ++count;
  }
  return count;
}

void TestHTTPServer::release() {
  std::lock_guard lock(mutex_);
  // With released_ set, providers at a hold point go on at once and byteInterval no longer slows
  // the body.
  released_ = true;
  changed_.notify_all();
}

bool TestHTTPServer::waitUntilHolding() {
  std::unique_lock lock(mutex_);
  // False when no transfer reached its hold point within kHoldLimit.
  return changed_.wait_for(lock, kHoldLimit, [this] { return holding_ > 0; });
}

bool TestHTTPServer::isHolding() const {
  std::lock_guard lock(mutex_);
  return holding_ > 0;
}

// Binds to port 0 so the system picks a free port, then closes it, leaving a port with no
// listener.
int TestHTTPServer::closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

void TestHTTPServer::answer(const std::string& path, const std::string& range, void* out) {
  httplib::Response& response = *static_cast<httplib::Response*>(out);
  Answer script;
  {
    std::lock_guard lock(mutex_);
    // Logged before the lookup, so requests for unknown paths show up too.
    requests_.push_back("GET " + path + (range.empty() ? "" : " Range: " + range));
    auto it = routes_.find(path);
    if (it == routes_.end()) {
      response.status = 404;
      response.set_content("<html><body>Not found</body></html>", "text/html");
      return;
    }
    script = it->second;
  }
  // A range of an answer of known length is answered 206 by the library itself.
  if (script.status != 200 || range.empty() || !script.announceLength) {
    response.status = script.status;
  }
  for (const auto& [name, value] : script.headers) response.set_header(name, value);
  const size_t size =
      script.file.empty() ? script.body.size() : static_cast<size_t>(fs::file_size(script.file));
  // An empty body of announced length is sent directly, so no provider is needed.
  if (size == 0 && script.announceLength) {
    response.set_content("", script.contentType);
    return;
  }
  // Shared so that copies of the provider lambdas all read one script.
  auto bytes = std::make_shared<Answer>(std::move(script));
  // Sends the body from `offset` (at most `length` bytes, less where the script holds or
  // drops); the number of bytes sent, or -1 to drop the connection.
  auto provide = [this, bytes](size_t offset, size_t length, httplib::DataSink& sink) -> long {
    // e.g. offset 0, length 200000 gives stop 65536; with dropAfter 1000, stop becomes 1000 and
    // the next call, at offset 1000, returns -1.
    size_t stop = offset + std::min(length, kChunk);
    if (bytes->dropAfter != kNever) {
      if (offset >= bytes->dropAfter) return -1;
      stop = std::min(stop, bytes->dropAfter);
    }
    if (bytes->holdAfter != kNever) {
      if (offset < bytes->holdAfter) {
        stop = std::min(stop, bytes->holdAfter);
      } else if (offset == bytes->holdAfter) {
        std::unique_lock lock(mutex_);
        ++holding_;
        changed_.notify_all();
        changed_.wait_for(lock, kHoldLimit, [this] { return released_; });
        --holding_;
      }
    }
    if (bytes->byteInterval > 0) {
      std::unique_lock lock(mutex_);
      if (!released_) {
        // Trickling sends one byte per call after waiting byteInterval seconds, unless release()
        // ends the wait early.
        stop = std::min(stop, offset + 1);
        changed_.wait_for(lock, std::chrono::duration<double>(bytes->byteInterval),
                          [this] { return released_; });
      }
    }
    const std::string data = bytes->file.empty() ? bytes->body.substr(offset, stop - offset)
                                                 : readRange(bytes->file, offset, stop - offset);
    // A failed write, e.g. a client that hung up, counts as a drop.
    if (!sink.write(data.data(), data.size())) return -1;
    return static_cast<long>(data.size());
  };
  if (bytes->announceLength) {
    // With an announced length, a false return from the provider aborts the response mid-body.
    response.set_content_provider(size, bytes->contentType,
                                  [provide](size_t offset, size_t length, httplib::DataSink& sink) {
                                    return provide(offset, length, sink) >= 0;
                                  });
  } else {
    // Chunked mode gets no offset from the library, so `sent` keeps it across calls and ends the
    // body with done() once `size` bytes are out.
    auto sent = std::make_shared<size_t>(0);
    response.set_chunked_content_provider(bytes->contentType,
                                          [provide, sent, size](size_t, httplib::DataSink& sink) {
                                            if (*sent >= size) {
                                              sink.done();
                                              return true;
                                            }
                                            const long written = provide(*sent, size - *sent, sink);
                                            if (written < 0) return false;
                                            *sent += static_cast<size_t>(written);
                                            return true;
                                          });
  }
}

}  // namespace test
