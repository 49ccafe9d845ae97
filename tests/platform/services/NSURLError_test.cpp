/*
 * Checks that NSURLErrorDomain errors carry localised descriptions. describe sets the device's
 * preferred languages, builds an error for a code and returns its description. The language is
 * chosen from that preference list and not from the app's own Localization setting, falling back
 * to English when no listed language has a translation. Each code in kCodes must have a distinct,
 * non-empty English text and a different Spanish one.
 */
#include "platform/services/NSURLError.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/Localization.h"
#include "platform/foundation/NSBundle.h"

namespace platform {
namespace {

// Every code the stand-in's transfers produce.
constexpr int64_t kCodes[] = {kNSURLErrorUnknown,
                              kNSURLErrorCancelled,
                              kNSURLErrorBadURL,
                              kNSURLErrorTimedOut,
                              kNSURLErrorUnsupportedURL,
                              kNSURLErrorCannotFindHost,
                              kNSURLErrorCannotConnectToHost,
                              kNSURLErrorNetworkConnectionLost,
                              kNSURLErrorHTTPTooManyRedirects,
                              kNSURLErrorNotConnectedToInternet,
                              kNSURLErrorBadServerResponse,
                              kNSURLErrorCannotDecodeContentData,
                              kNSURLErrorFileDoesNotExist,
                              kNSURLErrorDataLengthExceedsMaximum,
                              kNSURLErrorSecureConnectionFailed,
                              kNSURLErrorServerCertificateUntrusted,
                              kNSURLErrorCannotCreateFile,
                              kNSURLErrorCannotWriteToFile};

// Changes the process-wide preferred languages as a side effect, so each call fully decides the
// language for the error it builds.
std::string describe(int64_t code, std::vector<std::string> deviceLanguages) {
  setPreferredLanguages(std::move(deviceLanguages));
  const NSError error = urlError(code);
  EXPECT_EQ(error.domain, kNSURLErrorDomain);
  EXPECT_EQ(error.code, code);
  return error.localizedDescription;
}

// The description follows the device's language, not the app's own language setting.
TEST(NSURLError, TheDescriptionIsInTheDevicesLanguage) {
  struct Case {
    int64_t code;
    std::vector<std::string> languages;
    std::string text;
  };
  // "es-ES" and "en-GB" match their base languages. With {"fr", "es"}, French has no text, so the
  // next listed language, Spanish, is used. French alone falls back to English. 12345 is not a
  // known code and gets the generic unknown-error text in each language.
  const Case cases[] = {
      {kNSURLErrorCannotConnectToHost, {"en"}, "Could not connect to the server."},
      {kNSURLErrorCannotConnectToHost, {"es-ES"}, "No se ha podido conectar con el servidor."},
      {kNSURLErrorCannotFindHost,
       {"es"},
       "No se ha encontrado ningún servidor con el nombre de host especificado."},
      {kNSURLErrorCannotFindHost,
       {"en-GB"},
       "A server with the specified hostname could not be found."},
      {kNSURLErrorTimedOut, {"es"}, "Se ha agotado el tiempo de espera."},
      {kNSURLErrorTimedOut, {"fr", "es"}, "Se ha agotado el tiempo de espera."},
      {kNSURLErrorTimedOut, {"fr"}, "The request timed out."},  // not localised: English
      {kNSURLErrorCancelled, {"es"}, "cancelado"},
      {12345, {"es"}, "error desconocido"},
      {12345, {"en"}, "unknown error"},
  };
  // The app is set to English, yet the Spanish cases still come out in Spanish.
  Localization::shared().setCurrentLanguage("en");  // the app's own setting plays no part
  for (const Case& c : cases) {
    // A failure prints the code and the first preferred language.
    EXPECT_EQ(describe(c.code, c.languages), c.text) << c.code << " " << c.languages.front();
  }
}

// Both languages describe every code, each in its own words.
TEST(NSURLError, EveryCodeIsDescribedInSpanishAndEnglish) {
  // Collects the English texts so that two codes sharing one text are caught.
  std::set<std::string> english;
  for (int64_t code : kCodes) {
    const std::string en = describe(code, {"en"});
    const std::string es = describe(code, {"es"});
    EXPECT_FALSE(en.empty()) << code;
    // A text that contains "NSURLError" is taken to mean the code has no description of its own.
    EXPECT_EQ(en.find("NSURLError"), std::string::npos) << code << ": no description " << en;
    EXPECT_EQ(es.find("NSURLError"), std::string::npos) << code << ": no description " << es;
    // An English text reused for Spanish counts as untranslated.
    EXPECT_NE(en, es) << code << ": not translated";
    EXPECT_TRUE(english.insert(en).second) << code << ": the same text as another code";
  }
}

}  // namespace
}  // namespace platform
