/*
 * Estimates worst-case work from byte lengths, with multiplications that stop at the largest
 * uint64 instead of wrapping. It also counts a statement's lexical terms with a single forward
 * scan.
 */
#include "database/PatchCosts.h"

#include <algorithm>
#include <limits>

namespace patch_costs {

uint64_t product(uint64_t a, uint64_t b) {
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  // Dividing first detects overflow without causing it: with a = 2 and b just above half the
  // maximum, the answer is the maximum.
  if (a != 0 && b > kMost / a) return kMost;
  return a * b;
}

uint64_t scanWork(size_t textBytes, size_t patternBytes) {
  return product(uint64_t{textBytes} + 1, uint64_t{patternBytes} + 1);
}

int branchingRuns(std::string_view pattern, char many, char one) {
  int runs = 0;
  bool inRun = false;
  bool runBranches = false;
  for (char c : pattern) {
    if (c == many || c == one) {
      inRun = true;
      runBranches = runBranches || c == many;
      continue;
    }
    // A run counts only once a non-wildcard byte follows it and the run holds `many`. For pattern
    // "a%b_%" with '%' and '_': the "%" before 'b' counts, and the final "_%" never does, giving
    // 1.
    if (inRun && runBranches) ++runs;  // more pattern follows this run
    inRun = false;
    runBranches = false;
  }
  return runs;
}

uint64_t wildcardWork(std::string_view pattern, size_t textBytes, char many, char one) {
  uint64_t work = uint64_t{pattern.size()} + 1;
  // For pattern "a%b" and a 9-byte text: (3 + 1) × (9 + 1) = 40.
  for (int run = branchingRuns(pattern, many, one); run > 0; --run)
    work = product(work, uint64_t{textBytes} + 1);
  return work;
}

namespace {

bool isWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// The position after the quoted text that starts at `start` (its quote `close` doubled inside
// stands for itself); the end of the text when it is not closed.
size_t afterQuoted(std::string_view text, size_t start, char close) {
  size_t at = start + 1;
  while (at < text.size()) {
    if (text[at] == close) {
      // Only quotes and backticks treat a doubled close as an escape; for '[' the first ']' ends
      // the name. 'it''s' is therefore one quoted text.
      if (close != ']' && at + 1 < text.size() && text[at + 1] == close) {
        at += 2;
        continue;
      }
      return at + 1;
    }
    ++at;
  }
  return at;
}

}  // namespace

int64_t statementTerms(std::string_view text, int64_t most) {
  int64_t terms = 0;
  size_t at = 0;
  // Each pass adds at most one term, so scanning stops at most + 1 and never reads the rest of a
  // huge statement.
  while (at < text.size() && terms <= most) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      ++at;
    } else if (c == '-' && next == '-') {
      const size_t end = text.find('\n', at);
      at = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '/' && next == '*') {
      const size_t end = text.find("*/", at + 2);
      at = end == std::string_view::npos ? text.size() : end + 2;
    } else if (c == ';' || c == '\0') {
      break;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      at = afterQuoted(text, at, c == '[' ? ']' : static_cast<char>(c));
      ++terms;
    } else if (isWordByte(c)) {
      while (at < text.size() && isWordByte(static_cast<unsigned char>(text[at]))) ++at;
      ++terms;
    } else {
      // Any other byte is one term on its own, so ">=" counts as two and "(" as one.
      ++at;
      ++terms;
    }
  }
  return std::min(terms, most + 1);
}

}  // namespace patch_costs
