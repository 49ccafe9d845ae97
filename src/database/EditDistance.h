// The edit distance of the name search.
//
// Counted over Unicode scalar values (ill-formed UTF-8 reads as U+FFFD): an insertion or a
// deletion costs 1 and a substitution 2, so the distance is m + n - 2 × the length of the
// longest common subsequence. Characters that differ only in case are different.
// Thread contract: pure functions; any thread (the work rows are kept per thread, so repeated
// calls allocate nothing once the rows are large enough).
#pragma once

#include <string>
#include <string_view>

// The distance of two UTF-8 texts. "horse"/"ros" gives 4, "a"/"b" gives 2.
int levenshteinDistance(std::string_view a, std::string_view b);

// The same distance of two texts already decoded into scalar values.
int levenshteinDistance(std::u32string_view a, std::u32string_view b);
