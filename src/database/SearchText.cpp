#include "database/SearchText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <string.h>

#include <algorithm>
#include <memory>

namespace search_text {
namespace {

// Decodes the code point at byte offset i and advances i; ill-formed input gives U+FFFD.
UChar32 nextCodePoint(std::string_view text, int32_t& i) {
  UChar32 c;
  U8_NEXT_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), i,
                  static_cast<int32_t>(text.size()), c);
  return c;
}

bool isWhite(UChar32 c) {
  return u_isUWhiteSpace(c) != 0;
}

// Letters, digits, marks and private-use characters stay inside a word of the index's
// tokenizer; everything else separates words.
bool isWordCharacter(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK | U_GC_CO_MASK)) != 0;
}

// The same for an ASCII character (letters and digits), without decoding.
bool isAsciiWordCharacter(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// The grapheme break iterator of this thread (creating one is costly).
icu::BreakIterator* graphemes() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

// Byte offsets of the first `limit` user-perceived character boundaries of a word, first
// boundary 0 (the iterator reads no further than the last one asked for).
void graphemeStarts(std::string_view word, std::vector<size_t>& starts, size_t limit) {
  starts.clear();
  if (limit == 0) return;
  icu::BreakIterator* it = graphemes();
  UErrorCode status = U_ZERO_ERROR;
  UText* text = utext_openUTF8(nullptr, word.data(), static_cast<int64_t>(word.size()), &status);
  if (it != nullptr && U_SUCCESS(status)) {
    it->setText(text, status);
    if (U_SUCCESS(status)) {
      for (int32_t pos = it->first(); pos != icu::BreakIterator::DONE && pos < int32_t(word.size());
           pos = it->next()) {
        starts.push_back(static_cast<size_t>(pos));
        if (starts.size() == limit) break;
      }
    }
  }
  utext_close(text);
  if (starts.empty() && !word.empty()) {
    // Without a break iterator, fall back to code point boundaries.
    int32_t i = 0;
    while (i < static_cast<int32_t>(word.size()) && starts.size() < limit) {
      starts.push_back(static_cast<size_t>(i));
      nextCodePoint(word, i);
    }
  }
}

std::string mapCase(std::string_view text, bool upper) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (upper) {
    s.toUpper(icu::Locale::getRoot());
  } else {
    s.toLower(icu::Locale::getRoot());
  }
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace

std::string trim(std::string_view text) {
  int32_t size = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < size) {
    int32_t next = begin;
    if (!isWhite(nextCodePoint(text, next))) break;
    begin = next;
  }
  int32_t end = size;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV_OR_FFFD(reinterpret_cast<const uint8_t*>(text.data()), begin, prev, c);
    if (!isWhite(c)) break;
    end = prev;
  }
  return std::string(text.substr(begin, end - begin));
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  int32_t size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  int32_t wordStart = -1;
  while (i < size) {
    int32_t at = i;
    UChar32 c = nextCodePoint(text, i);
    if (isWhite(c)) {
      if (wordStart >= 0) words.push_back(text.substr(wordStart, at - wordStart));
      wordStart = -1;
    } else if (wordStart < 0) {
      wordStart = at;
    }
  }
  if (wordStart >= 0) words.push_back(text.substr(wordStart));
  return words;
}

size_t suffixBudget(size_t nameBytes) {
  return std::max(kSuffixBytesPerNameByte * nameBytes, kLeastSuffixBytes);
}

namespace {

// The terms sorted, each once, joined with single spaces.
std::string joinedTerms(std::vector<std::string_view>& terms) {
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  std::string out;
  for (std::string_view term : terms) {
    if (!out.empty()) out += ' ';
    out += term;
  }
  return out;
}

}  // namespace

std::string suffixTerms(std::string_view name) {
  std::vector<std::string_view> terms;
  std::vector<size_t> starts;
  size_t wordCount = 0;
  size_t budget = suffixBudget(name.size());
  for (std::string_view word : splitWords(name)) {
    // A word longer than any real one, or a word of a name longer than any real one, is indexed
    // as itself: their suffixes would cost the square of the name's length.
    if (++wordCount > kMostSuffixedWords || word.size() > kLongestSuffixedWordBytes) {
      terms.push_back(word);
      continue;
    }
    graphemeStarts(word, starts, kLongestSuffixedWord + 1);
    if (starts.size() > kLongestSuffixedWord) {
      terms.push_back(word);
      continue;
    }
    // So is a word whose suffixes the name's budget no longer holds: the index stays within a
    // small multiple of the names it holds, whatever their words.
    size_t bytes = 0;
    for (size_t start : starts) bytes += word.size() - start + 1;
    if (bytes > budget) {
      terms.push_back(word);
      continue;
    }
    budget -= bytes;
    for (size_t start : starts) terms.push_back(word.substr(start));
  }
  return joinedTerms(terms);
}

std::string wordTerms(std::string_view name) {
  std::vector<std::string_view> terms = splitWords(name);
  return joinedTerms(terms);
}

std::string indexText(std::string_view name, std::string_view address, bool suffixes) {
  std::string out = suffixes ? suffixTerms(name) : wordTerms(name);
  out += ' ';
  out += address;
  return out;
}

Tokens countTokens(std::string_view text) {
  Tokens tokens;
  const int32_t size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  bool inWord = false;
  while (i < size) {
    const int32_t at = i;
    const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    // ASCII, most of any guide's text, without decoding: its word characters are the letters
    // and digits.
    const bool word = byte < 0x80 ? (++i, isAsciiWordCharacter(byte))
                                  : isWordCharacter(nextCodePoint(text, i));
    if (word) {
      if (!inWord) ++tokens.count;
      tokens.bytes += static_cast<size_t>(i - at);
    }
    inWord = word;
  }
  return tokens;
}

std::string matchExpression(std::string_view typed) {
  std::string out;
  int32_t size = static_cast<int32_t>(typed.size());
  int32_t i = 0;
  int32_t wordStart = -1;
  auto flush = [&](int32_t end) {
    if (wordStart < 0) return;
    if (!out.empty()) out += ' ';
    out += '"';
    out += typed.substr(wordStart, end - wordStart);
    out += "*\"";
    wordStart = -1;
  };
  while (i < size) {
    int32_t at = i;
    UChar32 c = nextCodePoint(typed, i);
    if (isWordCharacter(c)) {
      if (wordStart < 0) wordStart = at;
    } else {
      flush(at);
    }
  }
  flush(size);
  return out;
}

std::string initialOf(std::string_view text) {
  if (text.empty()) return {};
  std::vector<size_t> starts;
  graphemeStarts(text, starts, 2);
  size_t end = starts.size() > 1 ? starts[1] : text.size();
  return uppercased(text.substr(0, end));
}

bool contains(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  return ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

std::string lowercased(std::string_view text) {
  return mapCase(text, false);
}

std::string uppercased(std::string_view text) {
  return mapCase(text, true);
}

std::u32string codePoints(std::string_view text, size_t limit) {
  std::u32string out;
  out.reserve(std::min(text.size(), limit));
  int32_t size = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < size && out.size() < limit)
    out.push_back(static_cast<char32_t>(nextCodePoint(text, i)));
  return out;
}

}  // namespace search_text
