#include "text/MarkupEscaping.h"

#include <cstdint>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Decodes the code point at text[i]; sets `length` to its byte length. Returns -1 for a byte
// that does not start a valid (shortest-form, non-surrogate) UTF-8 sequence; its length is 1.
int32_t decode(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  length = 1;
  if (lead < 0x80) return lead;
  size_t n;
  int32_t cp, min;
  if ((lead & 0xE0) == 0xC0) {
    n = 2, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    n = 3, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    n = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return -1;
  }
  if (i + n > text.size()) return -1;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  length = n;
  return cp;
}

// The characters XML 1.0 allows in a document.
bool isXmlChar(int32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Calls `emit(codePoint, bytes)` for each allowed character, with invalid bytes as U+FFFD.
template <typename Emit>
void forEachXmlChar(std::string_view text, Emit emit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t length = 1;
    int32_t cp = decode(text, i, length);
    if (cp < 0) {
      emit(0xFFFD, kReplacement);
    } else if (isXmlChar(cp)) {
      emit(cp, text.substr(i, length));
    }
    i += length;
  }
}

}  // namespace

std::string escapeForCData(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  forEachXmlChar(text, [&](int32_t, std::string_view bytes) { clean += bytes; });
  std::string out;
  out.reserve(clean.size());
  size_t from = 0;
  for (size_t at = clean.find("]]>"); at != std::string::npos; at = clean.find("]]>", from)) {
    out.append(clean, from, at - from);
    out += "]]]]><![CDATA[>";
    from = at + 3;
  }
  out.append(clean, from);
  return out;
}

std::string escapeForMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachXmlChar(text, [&](int32_t cp, std::string_view bytes) {
    switch (cp) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += bytes;
    }
  });
  return out;
}
