// The transfers of one URL session: libcurl's multi interface on a worker thread of its own.
//
// Each transfer fetches one address (HTTP or HTTPS only, redirects too, following at most 16
// redirects, and none from https to http; TLS peers and host names always verified) either into
// memory, handing the body to the listener piece by piece, or into a file, streamed to disk. The
// address is read once, by libcurl's URL parser (TransferURL.h): its scheme decides, whatever the
// text looks like, and the transfer fetches exactly what that reading gives. A transfer into a file
// that already holds bytes asks the server to continue after them when it has a validator for them
// (an entity tag or a modification date, sent with If-Range); a server that answers the whole
// body instead makes the file start again from its first byte.
// Time-outs follow the process clock (Clock.h), so tests move them with the manual clock: a
// transfer fails with kNSURLErrorTimedOut when no bytes arrived for its idle time-out, or when
// it ran longer than its resource time-out. While the device is offline (NetworkConditions.h)
// transfers fail with kNSURLErrorNotConnectedToInternet; a receive limit there slows each one.
// A host name that DNS-SD resolution found (LocalHostNames.h) reaches the address it gave.
// Other host names are looked up through the network's name server (NetworkConditions.h): on
// a network whose name server refuses every name they are not found (kNSURLErrorCannotFindHost,
// redirects too); where it answers none, a transfer to a host name waits for its time-out
// (kNSURLErrorTimedOut) parked on the process clock, as its activity (WorkerActivity.h), so
// that a script moves on and its clock brings the time-out. Neither sends a lookup off the
// machine (libcurl asks a DNS-over-HTTPS address on this machine that takes no connection).
// Failures map to the platform's codes (NSURLError.h): host not found, cannot connect, timed
// out, connection lost (also a body shorter than announced), bad URL (an address libcurl does
// not parse, or without a scheme), unsupported URL (another scheme, also by redirect), too many
// redirects, SSL errors and untrusted certificates, bad server response, cannot create or write
// the file.
// Thread contract: start, cancel, resumeReading and stop from any thread other than the
// engine's (they queue a command and wake it); the listener is called on the engine's thread,
// one call at a time, never with an engine lock held.
// Ownership: the listener must outlive the engine (stop() or the destructor ends every call).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/services/NSHTTPURLResponse.h"

namespace platform {

class URLTransferEngine final {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    // The final answer's status and headers, before any byte of its body. `startOffset` is the
    // size the file keeps (the bytes the server continues after); 0 for a fresh start.
    virtual void transferDidReceiveResponse(uint64_t id, const NSHTTPURLResponse& response,
                                            int64_t startOffset) = 0;
    // Transfers into memory: the next bytes of the body. Returning false pauses the transfer
    // until resumeReading(id); the same bytes then arrive again.
    virtual bool transferDidReceiveData(uint64_t id, std::string_view bytes) = 0;
    // Transfers into a file: bytes just written, the file's size, and the size expected when
    // the server announced one (-1 otherwise).
    virtual void transferDidWriteData(uint64_t id, int64_t bytesWritten, int64_t totalWritten,
                                      int64_t totalExpected) = 0;
    // The end of a transfer: nothing when the whole answer arrived, whatever its status.
    virtual void transferDidFinish(uint64_t id, const std::optional<NSError>& error) = 0;
  };

  struct Transfer {
    uint64_t identifier = 0;
    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers{};
    double idleTimeout = 60;
    double resourceTimeout = 7 * 24 * 3600;
    // The file to download into; empty for a transfer into memory.
    std::string filePath{};
    // Validator of the bytes the file holds already (entity tag or Last-Modified value).
    std::optional<std::string> validator{};
    // The activity the transfer is (WorkerActivity.h's id; 0: none known): its parks are its.
    uint64_t activity = 0;
  };

  URLTransferEngine(Listener& listener, std::string name);
  ~URLTransferEngine();
  URLTransferEngine(const URLTransferEngine&) = delete;
  URLTransferEngine& operator=(const URLTransferEngine&) = delete;

  void start(Transfer transfer);
  // Ends a transfer without reporting anything more about it.
  void cancel(uint64_t id);
  // Continues a transfer into memory that the listener paused.
  void resumeReading(uint64_t id);
  // Ends every transfer without reporting and waits for the thread. Idempotent.
  void stop();

 private:
  struct Active;
  struct Command {
    enum class Kind { start, cancel, resume } kind;
    uint64_t id = 0;
    std::optional<Transfer> transfer;
  };

  void run();
  void apply(std::deque<Command> commands);
  void begin(Transfer transfer);
  void respond(Active& active);
  void finish(uint64_t id, std::optional<NSError> error);
  void checkLimits();
  void post(Command command);

  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  static size_t onBody(char* data, size_t size, size_t count, void* user);

  // Constant after construction.
  Listener& listener_;
  const std::string name_;
  void* multi_ = nullptr;  // CURLM*, used on the engine's thread (and for wake-ups)

  // Guarded by mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Command> commands_;
  bool stopping_ = false;

  // Engine thread only.
  std::vector<std::unique_ptr<Active>> active_;

  std::thread thread_;
};

}  // namespace platform
