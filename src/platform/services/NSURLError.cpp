/*
 * Builds the NSError for a URL loading code. The code is mapped to its constant's name, which is
 * also the key of its description in the main bundle's "NSURLError" table. The description is
 * looked up in the default language, then in the fallback language. When neither has it, the key
 * itself becomes the description.
 */
#include "platform/services/NSURLError.h"

#include <optional>

#include "platform/foundation/Localization.h"
#include "platform/foundation/NSBundle.h"

namespace platform {

namespace {

constexpr const char* kTable = "NSURLError";

// The name of a code, the key of its description in the table.
const char* keyOf(int64_t code) {
  // Codes not listed share the key "NSURLErrorUnknown". The error still keeps the caller's code,
  // so code 12345 gets the unknown description but stays code 12345.
  switch (code) {
    case kNSURLErrorCancelled:
      return "NSURLErrorCancelled";
    case kNSURLErrorBadURL:
      return "NSURLErrorBadURL";
    case kNSURLErrorTimedOut:
      return "NSURLErrorTimedOut";
    case kNSURLErrorUnsupportedURL:
      return "NSURLErrorUnsupportedURL";
    case kNSURLErrorCannotFindHost:
      return "NSURLErrorCannotFindHost";
    case kNSURLErrorCannotConnectToHost:
      return "NSURLErrorCannotConnectToHost";
    case kNSURLErrorNetworkConnectionLost:
      return "NSURLErrorNetworkConnectionLost";
    case kNSURLErrorHTTPTooManyRedirects:
      return "NSURLErrorHTTPTooManyRedirects";
    case kNSURLErrorNotConnectedToInternet:
      return "NSURLErrorNotConnectedToInternet";
    case kNSURLErrorBadServerResponse:
      return "NSURLErrorBadServerResponse";
    case kNSURLErrorCannotDecodeContentData:
      return "NSURLErrorCannotDecodeContentData";
    case kNSURLErrorFileDoesNotExist:
      return "NSURLErrorFileDoesNotExist";
    case kNSURLErrorDataLengthExceedsMaximum:
      return "NSURLErrorDataLengthExceedsMaximum";
    case kNSURLErrorSecureConnectionFailed:
      return "NSURLErrorSecureConnectionFailed";
    case kNSURLErrorServerCertificateUntrusted:
      return "NSURLErrorServerCertificateUntrusted";
    case kNSURLErrorCannotCreateFile:
      return "NSURLErrorCannotCreateFile";
    case kNSURLErrorCannotWriteToFile:
      return "NSURLErrorCannotWriteToFile";
    default:
      return "NSURLErrorUnknown";
  }
}

}  // namespace

NSError urlError(int64_t code) {
  const std::string key = keyOf(code);
  const NSBundle& bundle = NSBundle::mainBundle();
  std::optional<std::string> text =
      bundle.localizedStringIfPresent(key, Localization::shared().defaultLanguage(), kTable);
  // The fallback language is consulted only when the default language has no text for the key.
  if (!text) text = bundle.localizedStringIfPresent(key, Localization::kFallbackLanguage, kTable);
  // With no text in either language, the description is the key itself, for example
  // "NSURLErrorTimedOut".
  return NSError::make(kNSURLErrorDomain, code, text.value_or(key));
}

}  // namespace platform
