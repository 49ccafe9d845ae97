/*
 * Turns a strings file's text into a key-to-value table, or reports the line of its first error.
 * parseStringsFile drops a leading byte-order mark and reads property-list-looking text through
 * readPlist. Any other text goes to Parser, which walks it once, keeping a position and a line
 * count. A later entry for a key replaces an earlier one.
 */
#include "platform/foundation/StringsFile.h"

#include <cstdint>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UTF8.h"

namespace platform {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters a token may use without quotes; a bare token stops at the first character outside
// this set, and an empty one is an error.
bool bareChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-' || c == '/' || c == ':' || c == '$';
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Each pass reads one entry; any error returns at once with the current line and no partial
  // table.
  StringsParseResult run() {
    StringTable table;
    while (true) {
      if (!skipSpace()) return error();
      if (atEnd()) return {std::move(table), 0};
      std::optional<std::string> key = token();
      if (!key || !skipSpace()) return error();
      // A key followed directly by a semicolon maps to itself: greeting; gives greeting to
      // greeting.
      if (peek() == ';') {
        ++pos_;
        table[*key] = *key;
        continue;
      }
      if (peek() != '=') return error();
      ++pos_;
      if (!skipSpace()) return error();
      std::optional<std::string> value = token();
      if (!value || !skipSpace() || peek() != ';') return error();
      ++pos_;
      table[*key] = std::move(*value);
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char peek() const { return atEnd() ? '\0' : text_[pos_]; }
  StringsParseResult error() const { return {std::nullopt, line_}; }

  // Every step that may cross a newline goes through here, so line_ stays right for error reports.
  void advance() {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }

  // Skips white space and comments; false on an unterminated comment.
  bool skipSpace() {
    while (!atEnd()) {
      char c = text_[pos_];
      // Newlines, including the one ending a // comment (which stops just before it), are counted
      // here.
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        advance();
      } else if (text_.substr(pos_, 2) == "//") {
        while (!atEnd() && text_[pos_] != '\n') ++pos_;
      } else if (text_.substr(pos_, 2) == "/*") {
        pos_ += 2;
        while (!atEnd() && text_.substr(pos_, 2) != "*/") advance();
        // An unclosed block comment fails the whole parse, at the line where the text ended.
        if (atEnd()) return false;
        pos_ += 2;
      } else {
        break;
      }
    }
    return true;
  }

  std::optional<std::string> token() {
    if (peek() == '"') return quoted();
    std::string word;
    while (!atEnd() && bareChar(text_[pos_])) word += text_[pos_++];
    if (word.empty()) return std::nullopt;
    return word;
  }

  std::optional<std::string> quoted() {
    ++pos_;  // the opening quote
    std::string out;
    while (true) {
      if (atEnd()) return std::nullopt;
      char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (c != '\\') {
        out += c;
        advance();
        continue;
      }
      // A backslash: the next character picks the escape; a backslash as the last character is an
      // error.
      ++pos_;
      if (atEnd()) return std::nullopt;
      char e = text_[pos_];
      ++pos_;
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'v':
          out += '\v';
          break;
        case 'a':
          out += '\a';
          break;
        case 'u':
        case 'U': {
          std::optional<uint32_t> cp = hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00 && text_.substr(pos_, 2).size() == 2 &&
              text_[pos_] == '\\' && (text_[pos_ + 1] == 'u' || text_[pos_ + 1] == 'U')) {
            size_t save = pos_;
            pos_ += 2;
            std::optional<uint32_t> low = hex4();
            if (low && *low >= 0xDC00 && *low < 0xE000) {
              *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              pos_ = save;
            }
          }
          if (*cp >= 0xD800 && *cp < 0xE000) *cp = 0xFFFD;  // a lone surrogate
          appendUTF8(out, *cp);
          break;
        }
        default:
          // Up to three octal digits in all: \101 gives 65, the letter A; \777 gives 511, written
          // as two UTF-8 bytes.
          if (e >= '0' && e <= '7') {
            uint32_t v = static_cast<uint32_t>(e - '0');
            for (int i = 0; i < 2 && peek() >= '0' && peek() <= '7'; ++i) {
              v = v * 8 + static_cast<uint32_t>(text_[pos_++] - '0');
            }
            appendUTF8(out, v);
          } else if (e == '\n') {
            ++line_;
            out += e;
          } else {
            out += e;  // \" \\ \' and any other character stand for themselves
          }
      }
    }
  }

  std::optional<uint32_t> hex4() {
    // Exactly four hex digits must be present; the position moves past them only on success.
    if (pos_ + 4 > text_.size()) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hexValue(text_[pos_ + i]);
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(h);
    }
    pos_ += 4;
    return v;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

StringsParseResult parseStringsFile(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (text.substr(0, 6) == "bplist" || text.substr(0, 5) == "<?xml") {
    std::optional<PlistValue> plist = readPlist(text);
    if (!plist || !plist->isDictionary()) return {std::nullopt, 1};
    StringTable table;
    for (const auto& [key, value] : plist->asDictionary()) {
      if (!value.isString()) return {std::nullopt, 1};
      table[key] = value.asString();
    }
    return {std::move(table), 0};
  }
  return Parser(text).run();
}

}  // namespace platform
