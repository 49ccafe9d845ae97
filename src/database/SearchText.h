// Unicode text helpers of the place search: trimming and splitting at white space, the index
// text of a place (every suffix of every name word, then the address), the match expression
// made from typed text, the initial of a search name and lower-casing.
//
// All texts are UTF-8; ill-formed input is read as U+FFFD. Case mapping uses the full Unicode
// mapping of the root locale (no device locale). White space means the Unicode White_Space
// property (spaces, tabs and line breaks).
// Thread contract: pure functions; any thread (ICU break iterators are kept per thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace search_text {

// The text without white space at either end.
std::string trim(std::string_view text);

// The words of a text split at white space; empty words are dropped. The views point into text.
std::vector<std::string_view> splitWords(std::string_view text);

// Words longer than this many user-perceived characters, or this many bytes, are far longer
// than any real name's: suffixTerms keeps them whole, so its result stays linear in the name.
inline constexpr size_t kLongestSuffixedWord = 64;
inline constexpr size_t kLongestSuffixedWordBytes = 4 * kLongestSuffixedWord;
// A name of more words than this is far longer than any real one: its words after these are
// kept whole, so a name of many ordinary words costs the index no more than one of this many.
inline constexpr size_t kMostSuffixedWords = 32;
// The suffixes of a name's words, each counted with the space that follows it, take at most
// this many times the name's bytes, or kLeastSuffixBytes, whichever is more. A real name stays
// far within it (a name of one word of 40 letters takes 860 bytes, one of four words of 12
// letters 360); a name of long words drawn apart (32 words of 64 letters: 68,608 bytes of
// suffixes for a name of 2,079) would make the side index dozens of times the text it indexes.
inline constexpr size_t kSuffixBytesPerNameByte = 4;
inline constexpr size_t kLeastSuffixBytes = 1024;

// The bytes suffixTerms may spend on the suffixes of the words of a name of `nameBytes` bytes.
size_t suffixBudget(size_t nameBytes);

// Every suffix, at user-perceived character boundaries, of every white-space separated word of
// the name, each once, joined with single spaces (sorted, so the result is reproducible).
// "Casa Pepe" gives the terms Casa asa sa a Pepe epe pe e. A longer word than the bounds above
// gives only itself: it is found by its beginning, as an address word is; so do the words of a
// name after its first kMostSuffixedWords, and each word whose suffixes would pass the name's
// budget (suffixBudget, spent on the words in their order). The result holds at most the name's
// bytes plus its budget.
std::string suffixTerms(std::string_view name);

// The words of the name, each once, joined with single spaces (sorted): a name's terms without
// their suffixes, found by their beginnings only, as an address's words are.
std::string wordTerms(std::string_view name);

// The text the side index holds for a place: suffixTerms(name) + " " + address; without
// `suffixes`, wordTerms(name) + " " + address.
std::string indexText(std::string_view name, std::string_view address, bool suffixes = true);

// The words of a text as the index's tokenizer takes them (runs of letters, digits, marks and
// private-use characters; anything else separates them): how many, and their bytes.
struct Tokens {
  size_t count = 0;
  size_t bytes = 0;
};
Tokens countTokens(std::string_view text);

// The full-text match expression for typed text: the text is split into plain words at every
// character that the index's tokenizer does not keep in a word (anything but letters, digits
// and marks), and each word becomes a quoted prefix query ("word*"), joined with spaces (all
// words must match). Quotes, brackets, a leading "-" or operator words therefore never change
// the meaning of the search. Empty when the text holds no word.
std::string matchExpression(std::string_view typed);

// The first user-perceived character of a text, upper-cased with the full mapping (may be
// longer than one character: "ß" gives "SS"). Empty for an empty text.
std::string initialOf(std::string_view text);

// True when `part` occurs in `text` as a contiguous run of bytes; in time linear in the two
// lengths, whatever they hold.
bool contains(std::string_view text, std::string_view part);

// The text lower-cased with the full mapping.
std::string lowercased(std::string_view text);

// The text upper-cased with the full mapping.
std::string uppercased(std::string_view text);

// The Unicode scalar values of a text, at most `limit` of them (the first); ill-formed UTF-8
// decodes to U+FFFD.
std::u32string codePoints(std::string_view text, size_t limit = SIZE_MAX);

}  // namespace search_text
