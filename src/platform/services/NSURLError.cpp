#include "platform/services/NSURLError.h"

namespace platform {

NSError urlError(int64_t code) {
  const char* text = "unknown error";
  switch (code) {
    case kNSURLErrorCancelled:
      text = "cancelled";
      break;
    case kNSURLErrorBadURL:
      text = "bad URL";
      break;
    case kNSURLErrorTimedOut:
      text = "The request timed out.";
      break;
    case kNSURLErrorUnsupportedURL:
      text = "unsupported URL";
      break;
    case kNSURLErrorCannotFindHost:
      text = "A server with the specified hostname could not be found.";
      break;
    case kNSURLErrorCannotConnectToHost:
      text = "Could not connect to the server.";
      break;
    case kNSURLErrorNetworkConnectionLost:
      text = "The network connection was lost.";
      break;
    case kNSURLErrorHTTPTooManyRedirects:
      text = "too many HTTP redirects";
      break;
    case kNSURLErrorNotConnectedToInternet:
      text = "The Internet connection appears to be offline.";
      break;
    case kNSURLErrorBadServerResponse:
      text = "bad server response";
      break;
    case kNSURLErrorCannotDecodeContentData:
      text = "cannot decode raw data";
      break;
    case kNSURLErrorFileDoesNotExist:
      text = "The requested URL was not found on this server.";
      break;
    case kNSURLErrorDataLengthExceedsMaximum:
      text = "resource exceeds maximum size";
      break;
    case kNSURLErrorSecureConnectionFailed:
      text = "An SSL error has occurred and a secure connection to the server cannot be made.";
      break;
    case kNSURLErrorServerCertificateUntrusted:
      text = "The certificate for this server is invalid.";
      break;
    case kNSURLErrorCannotCreateFile:
      text = "cannot create file";
      break;
    case kNSURLErrorCannotWriteToFile:
      text = "cannot write file";
      break;
    default:
      break;
  }
  return NSError::make(kNSURLErrorDomain, code, text);
}

}  // namespace platform
