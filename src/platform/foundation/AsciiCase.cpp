/*
 * Lowercases only the ASCII capitals, one byte at a time, so every byte from 0x80 up, UTF-8
 * included, compares and copies as it is.
 */
#include "platform/foundation/AsciiCase.h"

namespace platform {

namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string asciiLowercased(std::string text) {
  for (char& c : text) c = lower(c);
  return text;
}

}  // namespace platform
