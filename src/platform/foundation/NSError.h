// An error value: a domain, a code and a message.
//
// Models the platform's NSError as a plain value type (no user-info dictionary, no underlying
// error chain, no recovery options). The file manager reports its failures in the domain
// "NSCocoaErrorDomain" with the platform's codes; the app uses its own domain and small codes.
// Thread contract: a value; copy freely between threads.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct NSError {
  std::string domain;
  int64_t code = 0;
  std::string localizedDescription;

  static NSError make(std::string domain, int64_t code, std::string message) {
    return NSError{std::move(domain), code, std::move(message)};
  }

  // "<domain> <code>: <message>", e.g. "NSCocoaErrorDomain 516: file exists".
  std::string toString() const;

  bool operator==(const NSError&) const = default;
};

// The file manager's domain and codes (the platform's values).
inline constexpr const char* kNSCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr int64_t kNSFileNoSuchFileError = 4;
inline constexpr int64_t kNSFileReadUnknownError = 256;
inline constexpr int64_t kNSFileReadNoSuchFileError = 260;
inline constexpr int64_t kNSFileWriteUnknownError = 512;
inline constexpr int64_t kNSFileWriteFileExistsError = 516;

}  // namespace platform
