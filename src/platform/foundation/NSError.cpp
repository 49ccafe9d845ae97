/*
 * Formats an error as its domain, decimal code and message on one line.
 */
#include "platform/foundation/NSError.h"

namespace platform {

std::string NSError::toString() const {
  return domain + " " + std::to_string(code) + ": " + localizedDescription;
}

}  // namespace platform
