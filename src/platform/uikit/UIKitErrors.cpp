#include "platform/uikit/UIKitErrors.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

NSException::NSException(std::string name, std::string reason)
    : std::logic_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

void raiseException(const std::string& name, const std::string& reason) {
  log("*** Terminating app due to uncaught exception '" + name + "', reason: '" + reason + "'");
  throw NSException(name, reason);
}

void requireMainThread(const char* what) {
  if (!isMainThread()) {
    throw std::logic_error(std::string(what) + " must be used on the main thread");
  }
}

}  // namespace platform
