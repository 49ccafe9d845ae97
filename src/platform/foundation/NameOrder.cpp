/*
 * Builds ordering keys for names. ASCII text is its own key; other text is decomposed to NFD
 * through ICU, so a precomposed letter and its base letter plus combining mark give the same
 * bytes. For example, "é" (C3 A9) becomes "e" followed by U+0301 (CC 81), which sorts after "e"
 * and before "f".
 */
#include "platform/foundation/NameOrder.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string nameOrderKey(std::string_view name) {
  if (isAscii(name)) return std::string(name);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString decomposed;
  if (U_SUCCESS(status)) decomposed = nfd->normalize(text, status);
  // If ICU fails, the key is the text without decomposition.
  if (U_FAILURE(status)) decomposed = text;  // ICU's data is part of the platform: not expected
  std::string key;
  decomposed.toUTF8String(key);
  return key;
}

int compareNames(std::string_view a, std::string_view b) {
  // When both names are ASCII, their bytes are compared directly and no key is built.
  if (isAscii(a) && isAscii(b)) return a.compare(b);
  return nameOrderKey(a).compare(nameOrderKey(b));
}

}  // namespace platform
