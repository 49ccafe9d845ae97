// The URL loading system's errors: the domain "NSURLErrorDomain", the platform's codes and the
// platform's descriptions.
//
// Every failure of a URL-session task is one of these (NSURLSession.h says which transfer
// failure gives which code). urlError(code) builds the error with the platform's description
// of that code in the device's language, as the platform gives it: the first of the device's
// preferred languages that the bundle is localised in (Localization::defaultLanguage), else
// English. The descriptions are the bundle's table "NSURLError" ("<language>.lproj/
// NSURLError.strings", keyed by the codes' names): "The request timed out." in English and "Se
// ha agotado el tiempo de espera." in Spanish for kNSURLErrorTimedOut. An unknown code gets the
// description of kNSURLErrorUnknown ("unknown error"); a description missing in the device's
// language is the English one (a bundle without the table: the code's name).
// Thread contract: constants and a function that reads the bundle; any thread.
#pragma once

#include <cstdint>

#include "platform/foundation/NSError.h"

namespace platform {

inline constexpr const char* kNSURLErrorDomain = "NSURLErrorDomain";

inline constexpr int64_t kNSURLErrorUnknown = -1;
inline constexpr int64_t kNSURLErrorCancelled = -999;
inline constexpr int64_t kNSURLErrorBadURL = -1000;
inline constexpr int64_t kNSURLErrorTimedOut = -1001;
inline constexpr int64_t kNSURLErrorUnsupportedURL = -1002;
inline constexpr int64_t kNSURLErrorCannotFindHost = -1003;
inline constexpr int64_t kNSURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t kNSURLErrorNetworkConnectionLost = -1005;
inline constexpr int64_t kNSURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int64_t kNSURLErrorNotConnectedToInternet = -1009;
inline constexpr int64_t kNSURLErrorBadServerResponse = -1011;
inline constexpr int64_t kNSURLErrorCannotDecodeContentData = -1016;
inline constexpr int64_t kNSURLErrorFileDoesNotExist = -1100;
inline constexpr int64_t kNSURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int64_t kNSURLErrorSecureConnectionFailed = -1200;
inline constexpr int64_t kNSURLErrorServerCertificateUntrusted = -1202;
inline constexpr int64_t kNSURLErrorCannotCreateFile = -3000;
inline constexpr int64_t kNSURLErrorCannotWriteToFile = -3003;

// An error of the domain with the platform's description of `code`.
NSError urlError(int64_t code);

}  // namespace platform
