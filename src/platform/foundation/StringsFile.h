// String tables: the contents of a ".strings" file.
//
// Models the platform's localisation tables in their classic text form:
//   /* comment */  // comment
//   "key" = "value";
// Keys and values are quoted texts (or bare words of letters, digits and "_.-/:$"); a lone
// "key"; maps the key to itself. Escapes in quoted texts: \" \\ \' \n \t \r \b \f \v \a,
// \0 to \777 (octal, at most three digits), \uXXXX and \UXXXX (four hex digits, UTF-16 pairs
// combined). The text is UTF-8 (a leading byte-order mark is skipped). A file that is an XML
// property list holding a dictionary of texts is read as well (a binary one is refused, as
// PropertyList.h refuses it).
// Not modelled: UTF-16 files, ".stringsdict" plural rules.
// Thread contract: pure functions; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using StringTable = std::map<std::string, std::string>;

struct StringsParseResult {
  std::optional<StringTable> table;  // nothing when the text is malformed
  int errorLine = 0;                 // 1-based line of the first error, 0 when none
};

StringsParseResult parseStringsFile(std::string_view text);

}  // namespace platform
