// The worst-case work of one call of the built-in functions whose cost grows faster than their
// input, in the steps of the engine's own loops.
//
// instr, replace, and trim, ltrim and rtrim with a set of characters compare the pattern (or the
// set) at each position of the text: (text + 1) × (pattern + 1). like and glob try the rest of the
// pattern again at each position of the text for each run of wildcards that more pattern follows
// (a run at the very end matches at once): (text + 1) to the power of those runs, times
// (pattern + 1). Lengths are in bytes; products stop at the largest value instead of wrapping.
// What preparing a statement costs grows with its terms, faster than linearly for some (a CASE
// of n branches takes time n² to prepare in this engine): `statementTerms` counts them, in time
// linear in the statement's length, the length of its literals aside.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace patch_costs {

// a × b, or the largest value when that does not fit.
uint64_t product(uint64_t a, uint64_t b);

// (textBytes + 1) × (patternBytes + 1).
uint64_t scanWork(size_t textBytes, size_t patternBytes);

// The runs of wildcards (any mix of `many` and `one` holding at least one `many`) that more of
// the pattern follows.
int branchingRuns(std::string_view pattern, char many, char one);

// (textBytes + 1) ^ branchingRuns × (pattern + 1).
uint64_t wildcardWork(std::string_view pattern, size_t textBytes, char many, char one);

// The terms of the statement that starts `text` (which ends at a NUL character or its end):
// each word or number, each quoted text, name or blob, and each other sign, up to the first ";"
// outside quotes and comments. White space and comments count for nothing. A trigger's body
// counts up to its first ";" (the engine refuses a patch's trigger before it reads the body).
// Counting stops past `most`: the answer is then `most` + 1.
int64_t statementTerms(std::string_view text, int64_t most);

}  // namespace patch_costs
