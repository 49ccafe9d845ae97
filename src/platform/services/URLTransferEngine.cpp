/*
 * Runs HTTP and HTTPS transfers on one worker thread with libcurl's multi interface. Callers post
 * start, cancel and resume commands under a mutex; on each pass the thread applies them, drives
 * curl, turns finished handles into transferDidFinish, and enforces pacing, offline and time-out
 * limits. Each transfer's Active record owns its easy handle, header lists and file descriptor,
 * and is the user pointer of curl's callbacks, so erasing it from active_ releases everything.
 * Bodies go either to the listener, which can hold them back until resumeReading, or to a file,
 * which resumes from its existing length when a validator is given.
 */
#include "platform/services/URLTransferEngine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/LocalHostNames.h"
#include "platform/services/NSURLError.h"
#include "platform/services/NetworkConditions.h"
#include "platform/services/TransferURL.h"

namespace platform {

namespace {

// How long a pass waits in curl_multi_poll when no socket is ready, so pace pauses and time-outs
// are looked at again at least this often.
constexpr int kPollMilliseconds = 50;
constexpr long kMaxRedirects = 16;
// The default read size per transfer; a conditioned link replaces it in begin.
constexpr long kBufferSize = 256 * 1024;
// Reads and the socket's receive window of a transfer on a conditioned (slow) link.
constexpr long kConditionedBufferSize = 16 * 1024;
constexpr int kConditionedWindow = 64 * 1024;
// Where lookups go when the network's name server is not the machine's (NetworkConditions.h):
// a DNS-over-HTTPS server on this machine that takes no connection (port 0), so every lookup
// fails there and none leaves the machine.
constexpr const char* kNoNameServer = "https://127.0.0.1:0/dns-query";

// Real time in seconds, for pacing a conditioned link (the network's own pace, not the
// process clock's).
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Installed as the socket-option callback on conditioned links: it shrinks the kernel receive
// buffer so the sender is held back while onBody pauses, rather than the kernel taking much of the
// body ahead of the pace. A failed setsockopt is ignored and the connection goes on.
int smallReceiveWindow(void*, curl_socket_t socket, curlsocktype) {
  const int size = kConditionedWindow;
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  return CURL_SOCKOPT_OK;
}

// Each engine calls this; call_once runs libcurl's global set-up only the first time, even when
// engines are made on several threads.
void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Maps libcurl's result codes to the NSURLError codes the listener expects; any code not listed
// here becomes kNSURLErrorUnknown.
NSError errorFor(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return urlError(kNSURLErrorCannotFindHost);
    case CURLE_COULDNT_CONNECT:
      return urlError(kNSURLErrorCannotConnectToHost);
    case CURLE_OPERATION_TIMEDOUT:
      return urlError(kNSURLErrorTimedOut);
    case CURLE_UNSUPPORTED_PROTOCOL:
      return urlError(kNSURLErrorUnsupportedURL);
    case CURLE_URL_MALFORMAT:
      return urlError(kNSURLErrorBadURL);
    case CURLE_TOO_MANY_REDIRECTS:
      return urlError(kNSURLErrorHTTPTooManyRedirects);
    // A certificate chain or host name that fails verification is kept apart from the other TLS
    // failures below, which all become a secure-connection failure.
    case CURLE_PEER_FAILED_VERIFICATION:
      return urlError(kNSURLErrorServerCertificateUntrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
      return urlError(kNSURLErrorSecureConnectionFailed);
    // Failures once a connection exists, including a body shorter than its announced length, read
    // as a lost connection.
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return urlError(kNSURLErrorNetworkConnectionLost);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return urlError(kNSURLErrorBadServerResponse);
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_REMOTE_FILE_NOT_FOUND:
      return urlError(kNSURLErrorFileDoesNotExist);
    case CURLE_WRITE_ERROR:
      return urlError(kNSURLErrorCannotWriteToFile);
    case CURLE_ABORTED_BY_CALLBACK:
      return urlError(kNSURLErrorCancelled);
    default:
      return urlError(kNSURLErrorUnknown);
  }
}

// Strips spaces, tabs and line ends from both ends; an all-blank text gives an empty string, e.g.
// " text/html" with its line end gives "text/html".
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The first byte a "Content-Range: bytes FIRST-LAST/SIZE" header names, or nothing.
std::optional<int64_t> rangeStart(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  std::string_view text = *header;
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  int64_t value = 0;
  size_t digits = 0;
  // Reads the leading digits, e.g. "bytes 100-199/200" gives 100.
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + (text[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits >= text.size() || text[digits] != '-') return std::nullopt;
  return value;
}

// Writes the whole buffer, looping over short writes and retrying when a signal interrupts; any
// other error gives false, with part of the data possibly in the file already.
bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// The resolve entries ("host:port:address") that send an address of a host name found by DNS-SD
// to the address its resolution gave, with and without the name's final dot; none for other
// hosts.
curl_slist* localHostEntries(const TransferURL& url) {
  // A URL without a host, or a host DNS-SD did not resolve, gets no entries, so curl resolves it
  // as usual.
  if (url.host.empty()) return nullptr;
  std::optional<std::string> address = localHostAddress(url.host);
  if (!address) return nullptr;
  // An IPv6 address goes in brackets, as libcurl's resolve entries expect, e.g. "fe80::1" becomes
  // "[fe80::1]".
  if (address->find(':') != std::string::npos) address = "[" + *address + "]";
  // The entry must name the port the transfer will connect to, so without an explicit port the
  // scheme's default is used: 443 for https, 80 otherwise.
  const int port = url.port.value_or(url.scheme == "https" ? 443 : 80);
  std::string host = url.host;
  if (host.ends_with('.')) host.pop_back();
  curl_slist* entries = nullptr;
  // Both spellings are added because the URL may carry the host with or without the final dot,
  // e.g. "printer.local:80:..." and "printer.local.:80:...".
  for (const std::string& name : {host, host + "."}) {
    entries =
        curl_slist_append(entries, (name + ":" + std::to_string(port) + ":" + *address).c_str());
  }
  return entries;
}

// True when a transfer to the host needs a lookup: not an address, nor "localhost" (which
// libcurl answers itself), nor a name DNS-SD found.
bool needsLookup(const TransferURL& url, bool foundByDNSSD) {
  // A host DNS-SD answered is pinned by resolve entries, so curl will not ask a name server for
  // it.
  if (url.host.empty() || foundByDNSSD) return false;
  std::string host = url.host;
  // Bracketed IPv6 literals such as "[::1]" are unwrapped so inet_pton can recognise them.
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned char address[16];
  if (inet_pton(AF_INET, host.c_str(), address) == 1 ||
      inet_pton(AF_INET6, host.c_str(), address) == 1) {
    return false;
  }
  // The final dot is dropped so "localhost." also counts, and the comparison ignores case.
  if (host.ends_with('.')) host.pop_back();
  const std::string lower = asciiLowercased(host);
  return lower != "localhost" && !lower.ends_with(".localhost");
}

}  // namespace

// Everything one running transfer owns. The engine keeps each in active_, and curl hands the same
// pointer back to onHeader and onBody and through CURLINFO_PRIVATE, so it must live as long as its
// easy handle is in the multi handle.
struct URLTransferEngine::Active {
  URLTransferEngine* engine = nullptr;
  Transfer spec;
  CURL* easy = nullptr;
  curl_slist* requestHeaders = nullptr;
  curl_slist* resolveEntries = nullptr;
  int fd = -1;
  int64_t offset = 0;  // bytes the file held at the start
  // Bytes of the body so far, counting offset once a range answer is accepted.
  int64_t written = 0;
  // The size the file or stream should reach, offset plus Content-Length; -1 when unknown.
  int64_t expected = -1;
  // Set by respond, which runs once: before the first body bytes, or at the end for an answer
  // without a body.
  bool responded = false;
  std::vector<std::pair<std::string, std::string>> headers;  // of the latest answer
  // started and lastActivity are on the process clock (now), and checkLimits compares them with
  // the transfer's time-outs.
  double started = 0;
  double lastActivity = 0;
  std::optional<NSError> failure;  // set by a callback that stopped the transfer
  // A conditioned link: bytes per second, when pacing began, bytes taken since, and when a
  // transfer paused for pace may go on (0 when it is not paused for pace).
  int64_t receiveLimit = 0;
  double paceStart = 0;
  int64_t pacedBytes = 0;
  double pausedUntil = 0;
  // A lookup that nothing answers: the transfer waits, parked, until it times out then.
  bool unanswered = false;
  double unansweredUntil = 0;
  // Kept for the life of the record, so it goes when the transfer finishes or is cancelled.
  std::shared_ptr<void> park;

  // Frees only what begin managed to create; the easy handle must already be out of the multi
  // handle, which finish, cancel and run see to before erasing.
  ~Active() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (requestHeaders != nullptr) curl_slist_free_all(requestHeaders);
    if (resolveEntries != nullptr) curl_slist_free_all(resolveEntries);
    if (fd >= 0) ::close(fd);
  }
};

// curl is initialised before the multi handle is made, and the worker thread starts last so it
// finds multi_ set.
URLTransferEngine::URLTransferEngine(Listener& listener, std::string name)
    : listener_(listener), name_(std::move(name)) {
  initialiseCurl();
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

// Stops and joins the worker; transfers still running end without any transferDidFinish.
URLTransferEngine::~URLTransferEngine() {
  stop();
}

// Queues a command and wakes the worker both ways: the condition variable when it waits with no
// transfers, curl_multi_wakeup when it sits in curl_multi_poll. After stop, commands are dropped
// without a word.
void URLTransferEngine::post(Command command) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  commands_.push_back(std::move(command));
  wake_.notify_one();
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// The identifier is read before the transfer is moved into the command.
void URLTransferEngine::start(Transfer transfer) {
  const uint64_t id = transfer.identifier;
  post(Command{Command::Kind::start, id, std::move(transfer)});
}

void URLTransferEngine::cancel(uint64_t id) {
  post(Command{Command::Kind::cancel, id, std::nullopt});
}

void URLTransferEngine::resumeReading(uint64_t id) {
  post(Command{Command::Kind::resume, id, std::nullopt});
}

// A second call after the join returns at once. The flag is set under the lock so the worker's
// wait predicate sees it; the join happens outside the lock, since the worker takes the same
// mutex.
void URLTransferEngine::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !thread_.joinable()) return;
    stopping_ = true;
    wake_.notify_one();
    if (multi_ != nullptr) curl_multi_wakeup(static_cast<CURLM*>(multi_));
  }
  if (thread_.joinable()) thread_.join();
  // The multi handle is cleaned up only after the worker has removed every easy handle from it.
  if (multi_ != nullptr) {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
  }
}

// Each pass waits only when idle, takes all queued commands at once, applies them, lets curl do
// what it can, reports finished transfers, then checks pacing and limits and polls for up to
// kPollMilliseconds.
void URLTransferEngine::run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  for (;;) {
    std::deque<Command> commands;
    {
      std::unique_lock lock(mutex_);
      if (active_.empty()) {
        // With transfers running the worker never blocks here; it waits in curl_multi_poll
        // instead.
        wake_.wait(lock, [this] { return stopping_ || !commands_.empty(); });
      }
      // Stopping wins over queued commands, which are then dropped.
      if (stopping_) break;
      commands.swap(commands_);
    }
    apply(std::move(commands));
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Active* active = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &active);
      const CURLcode result = message->data.result;
      std::optional<NSError> error;
      // The order decides which error wins: a failure a callback recorded, then curl's own code; a
      // clean end that never reached respond, e.g. a 204 or a HEAD, still reports its answer
      // first.
      if (active->failure) {
        error = active->failure;
      } else if (result != CURLE_OK) {
        error = errorFor(result);
      } else if (!active->responded) {
        respond(*active);  // an answer without a body
        if (active->failure) error = active->failure;
      }
      // finish erases the Active, so active is not used after this.
      finish(active->spec.identifier, std::move(error));
    }
    checkLimits();
    // The poll also returns early on curl_multi_wakeup from post or stop.
    if (!active_.empty()) curl_multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
  // On stop the handles are detached before the records and their easy handles are destroyed; no
  // listener calls are made.
  for (auto& active : active_) curl_multi_remove_handle(multi, active->easy);
  active_.clear();
}

// Commands run in posting order, each against active_ as it stands at that step.
void URLTransferEngine::apply(std::deque<Command> commands) {
  for (Command& command : commands) {
    auto it = std::find_if(active_.begin(), active_.end(),
                           [&](const auto& a) { return a->spec.identifier == command.id; });
    switch (command.kind) {
      case Command::Kind::start:
        // A start for an identifier already running is ignored.
        if (it == active_.end()) begin(std::move(*command.transfer));
        break;
      case Command::Kind::cancel:
        if (it != active_.end()) {
          // Cancel ends without transferDidFinish: the handle is detached and the record
          // destroyed, which closes any file as it stands.
          curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
          active_.erase(it);
        }
        break;
      case Command::Kind::resume:
        if (it != active_.end()) {
          (*it)->lastActivity = now();
          curl_easy_pause((*it)->easy, CURLPAUSE_CONT);
        }
        break;
    }
  }
}

// Checks address, scheme and connectivity, reporting each failure to the listener at once without
// making a handle; then prepares the file, configures the easy handle and either adds it to curl
// or parks it for an unanswered lookup.
void URLTransferEngine::begin(Transfer transfer) {
  const uint64_t id = transfer.identifier;
  // The scheme is the one libcurl reads, never how the text begins.
  const std::optional<TransferURL> url = parseTransferURL(transfer.url);
  if (!url) {
    listener_.transferDidFinish(id, urlError(kNSURLErrorBadURL));
    return;
  }
  if (url->scheme != "http" && url->scheme != "https") {
    listener_.transferDidFinish(id, urlError(kNSURLErrorUnsupportedURL));
    return;
  }
  if (!isNetworkOnline()) {
    listener_.transferDidFinish(id, urlError(kNSURLErrorNotConnectedToInternet));
    return;
  }
  auto active = std::make_unique<Active>();
  active->engine = this;
  active->spec = std::move(transfer);
  active->started = active->lastActivity = now();
  const Transfer& spec = active->spec;
  if (!spec.filePath.empty()) {
    fileStep("write", spec.filePath);
    // Opened without O_TRUNC, so an existing file's length can be kept for resuming.
    active->fd = ::open(spec.filePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (active->fd < 0) {
      listener_.transferDidFinish(id, urlError(kNSURLErrorCannotCreateFile));
      return;
    }
    const off_t size = ::lseek(active->fd, 0, SEEK_END);
    // Resumes only when the file has content and a validator exists for If-Range, e.g. 4096 bytes
    // on disk with a validator makes offset 4096; any other non-empty file is emptied first.
    if (size > 0 && spec.validator) {
      active->offset = size;
    } else if (size != 0 &&
               (::ftruncate(active->fd, 0) != 0 || ::lseek(active->fd, 0, SEEK_SET) != 0)) {
      listener_.transferDidFinish(id, urlError(kNSURLErrorCannotWriteToFile));
      return;
    }
  }
  CURL* easy = curl_easy_init();
  active->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url->text.c_str());
  // The resolve list must outlive the easy handle that points at it, hence it is kept in Active.
  active->resolveEntries = localHostEntries(*url);
  if (active->resolveEntries != nullptr) {
    curl_easy_setopt(easy, CURLOPT_RESOLVE, active->resolveEntries);
  }
  // CURLOPT_PRIVATE lets run find the Active of a finished easy handle.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, active.get());
  // Keeps libcurl from using signals, which it needs when it runs off the main thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A transfer that starts over TLS stays on it: a redirect from https to http is refused.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                   url->scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Peer and host name are both verified; tests may add their own trusted certificates.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const std::string trusted = trustedCertificatesForTests(); !trusted.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, trusted.c_str());  // copied by libcurl
  }
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Zarbuto");
  if (spec.method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
  // HEAD also needs NOBODY, or curl would wait for a body that never comes.
  if (spec.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  // networkReceiveLimit is read once per transfer, so a change applies only to transfers started
  // later.
  if (const int64_t limit = networkReceiveLimit(); limit > 0) {
    // A conditioned link: small reads through a small window, paced in onBody.
    active->receiveLimit = limit;
    active->paceStart = steadySeconds();
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kConditionedBufferSize);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &smallReceiveWindow);
  }
  for (const auto& [name, value] : spec.headers) {
    active->requestHeaders =
        curl_slist_append(active->requestHeaders, (name + ": " + value).c_str());
  }
  // Range asks for the rest from offset; If-Range makes the server send the whole body instead
  // when the validator no longer matches, which respond then handles.
  if (active->offset > 0) {
    active->requestHeaders = curl_slist_append(
        active->requestHeaders, ("Range: bytes=" + std::to_string(active->offset) + "-").c_str());
    active->requestHeaders =
        curl_slist_append(active->requestHeaders, ("If-Range: " + *spec.validator).c_str());
  }
  if (active->requestHeaders != nullptr) {
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->requestHeaders);
  }
  // Both callbacks are static and get the Active as their user pointer, reaching the engine
  // through Active::engine.
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &URLTransferEngine::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, active.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &URLTransferEngine::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, active.get());
  const NameServer server = nameServer();
  if (server != NameServer::system) curl_easy_setopt(easy, CURLOPT_DOH_URL, kNoNameServer);
  if (server == NameServer::silent && needsLookup(*url, active->resolveEntries != nullptr)) {
    // The lookup is never answered: nothing to do until the time-out, which the process clock
    // brings (a script's clock moves on meanwhile).
    active->unansweredUntil =
        std::min(active->lastActivity + spec.idleTimeout, active->started + spec.resourceTimeout);
    active->unanswered = true;
    active->park = parkActivityUntil(active->unansweredUntil, spec.activity);
  } else {
    // Only handles added here are driven by curl; a parked one waits in active_ until checkLimits
    // times it out.
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  }
  active_.push_back(std::move(active));
}

// Builds the response from curl's final answer and the headers onHeader kept since the last status
// line, and settles a resumed file before the listener hears of it.
void URLTransferEngine::respond(Active& active) {
  active.responded = true;
  long status = 0;
  curl_easy_getinfo(active.easy, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(active.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  char* url = nullptr;
  curl_easy_getinfo(active.easy, CURLINFO_EFFECTIVE_URL, &url);
  NSHTTPURLResponse response;
  // The effective URL is the one after redirects; the requested text is used if curl gives none.
  response.URL = url != nullptr ? url : active.spec.url;
  response.statusCode = status;
  response.allHeaderFields = active.headers;
  // curl gives -1 when the answer had no Content-Length.
  response.expectedContentLength = length >= 0 ? static_cast<int64_t>(length) : -1;
  if (active.fd >= 0 && active.offset > 0) {
    // A resumed file is kept only when a 206 range starts exactly at offset, e.g. "bytes
    // 4096-9999/10000" for offset 4096; written then starts from offset.
    if (status == 206 && rangeStart(response.valueForHTTPHeaderField("Content-Range")) ==
                             std::optional<int64_t>(active.offset)) {
      active.written = active.offset;
    } else if (status == 206) {
      active.failure = urlError(kNSURLErrorBadServerResponse);
      return;
    } else {
      // The server sends the whole body: the file starts again.
      if (::ftruncate(active.fd, 0) != 0 || ::lseek(active.fd, 0, SEEK_SET) != 0) {
        active.failure = urlError(kNSURLErrorCannotWriteToFile);
        return;
      }
      active.offset = 0;
    }
  }
  // expected counts the whole file: offset 4096 plus Content-Length 5904 gives 10000; an unknown
  // length stays -1.
  active.expected =
      response.expectedContentLength >= 0 ? active.offset + response.expectedContentLength : -1;
  // The listener learns the offset, so it knows how many bytes precede the ones that follow.
  listener_.transferDidReceiveResponse(active.spec.identifier, response, active.offset);
}

// Called by curl for each header line of every answer, redirects and interim answers included;
// returning any other count would abort the transfer.
size_t URLTransferEngine::onHeader(char* data, size_t size, size_t count, void* user) {
  Active& active = *static_cast<Active*>(user);
  const std::string_view line(data, size * count);
  active.lastActivity = now();
  if (line.starts_with("HTTP/")) {
    active.headers.clear();  // a new answer (after a redirect or an interim answer)
  } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Names and values are trimmed, e.g. "Content-Type:  text/html" gives the pair Content-Type
    // and text/html; lines without a colon, such as the blank end line, are skipped.
    active.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

size_t URLTransferEngine::onBody(char* data, size_t size, size_t count, void* user) {
  Active& active = *static_cast<Active*>(user);
  URLTransferEngine& engine = *active.engine;
  const size_t length = size * count;
  // The first body bytes trigger respond; a failure there returns 0, which ends the transfer, and
  // run reports the recorded failure rather than curl's code.
  if (!active.responded) {
    engine.respond(active);
    if (active.failure) return 0;
  }
  if (active.receiveLimit > 0) {
    // Taken only once the link's pace allows these bytes; until then they wait in curl.
    const double allowedAt = active.paceStart + static_cast<double>(active.pacedBytes + length) /
                                                    static_cast<double>(active.receiveLimit);
    if (allowedAt > steadySeconds()) {
      active.pausedUntil = allowedAt;
      // Pausing hands the same bytes back later; checkLimits unpauses once pausedUntil has passed,
      // and they are counted then.
      return CURL_WRITEFUNC_PAUSE;
    }
    active.pacedBytes += static_cast<int64_t>(length);
  }
  active.lastActivity = now();
  const uint64_t id = active.spec.identifier;
  if (active.fd < 0) {
    // A listener that returns false does not take the bytes: curl keeps them and the transfer
    // waits for resumeReading.
    if (!engine.listener_.transferDidReceiveData(id, std::string_view(data, length))) {
      return CURL_WRITEFUNC_PAUSE;
    }
    active.written += static_cast<int64_t>(length);
    return length;
  }
  if (!writeAll(active.fd, data, length)) {
    active.failure = urlError(kNSURLErrorCannotWriteToFile);
    return 0;
  }
  active.written += static_cast<int64_t>(length);
  // Reported per chunk with the running total and the expected size, both counting any resumed
  // offset.
  engine.listener_.transferDidWriteData(id, static_cast<int64_t>(length), active.written,
                                        active.expected);
  return length;
}

void URLTransferEngine::finish(uint64_t id, std::optional<NSError> error) {
  auto it = std::find_if(active_.begin(), active_.end(),
                         [&](const auto& a) { return a->spec.identifier == id; });
  // An identifier no longer in active_, such as one already cancelled, is ignored.
  if (it == active_.end()) return;
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
  active_.erase(it);  // closes the file before the listener hears of the end
  listener_.transferDidFinish(id, error);
}

// Runs once per pass: first releases pace pauses whose time has come, then collects transfers to
// fail and ends them after the scan, because finish erases from active_.
void URLTransferEngine::checkLimits() {
  const double steady = steadySeconds();
  for (const auto& active : active_) {
    if (active->pausedUntil > 0 && active->pausedUntil <= steady) {
      active->pausedUntil = 0;
      // Unpausing counts as activity, so a long pace pause is not taken for idleness.
      active->lastActivity = now();
      curl_easy_pause(active->easy, CURLPAUSE_CONT);
    }
  }
  const double time = now();
  const bool online = isNetworkOnline();
  std::vector<std::pair<uint64_t, NSError>> failed;
  for (const auto& active : active_) {
    // Going offline fails every transfer, parked ones included.
    if (!online) {
      failed.emplace_back(active->spec.identifier, urlError(kNSURLErrorNotConnectedToInternet));
    } else if (active->unanswered && time >= active->unansweredUntil) {
      failed.emplace_back(active->spec.identifier, urlError(kNSURLErrorTimedOut));
    } else if (time - active->lastActivity > active->spec.idleTimeout ||
               time - active->started > active->spec.resourceTimeout) {
      failed.emplace_back(active->spec.identifier, urlError(kNSURLErrorTimedOut));
    }
  }
  for (auto& [id, error] : failed) finish(id, std::move(error));
}

}  // namespace platform
