/*
 * Tests escapeForCData and escapeForMarkup twice against one table. The first test checks their
 * exact output. The second puts each output into a small document, parses it with NSXMLParser and
 * compares the character data read back. Both escapers drop characters XML forbids and turn bytes
 * that are not UTF-8 into U+FFFD, so what reads back is the cleaned input rather than always the
 * input.
 */
#include "text/MarkupEscaping.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSXMLParser.h"

namespace {

// The character data a well-formed document yields, or "ERROR" when it is not well formed.
class TextCollector final : public platform::NSXMLParserDelegate {
 public:
  // Appends, so that character data delivered over several callbacks is read back joined, as with
  // the several CDATA sections an escaped "]]>" becomes.
  void foundCharacters(platform::NSXMLParser&, const std::string& characters) override {
    text += characters;
  }
  std::string text;
};

std::string readBack(const std::string& document) {
  TextCollector collector;
  platform::NSXMLParser parser(document);
  parser.setDelegate(&collector);
  // A document the parser rejects gives "ERROR", which no expected text equals.
  return parser.parse() ? collector.text : "ERROR";
}

struct EscapeCase {
  std::string in;
  std::string cdata;   // escapeForCData
  std::string markup;  // escapeForMarkup
  std::string back;    // what the reader gives back for both
};

// In CDATA, each "]]>" becomes "]]]]><![CDATA[>": the section closes after "]]" and a new one
// opens for ">". So "a]]>b" reads back as "a]]" followed by ">b". Markup escaping writes &, <, >,
// quotes and apostrophes as entities.
const EscapeCase kEscapeCases[] = {
    {"", "", "", ""},
    {"Casa Pepe", "Casa Pepe", "Casa Pepe", "Casa Pepe"},
    {"Tapas & <Vinos>", "Tapas & <Vinos>", "Tapas &amp; &lt;Vinos&gt;", "Tapas & <Vinos>"},
    {"a]]>b", "a]]]]><![CDATA[>b", "a]]&gt;b", "a]]>b"},
    {"]]>]]>", "]]]]><![CDATA[>]]]]><![CDATA[>", "]]&gt;]]&gt;", "]]>]]>"},
    {"]]]>", "]]]]]><![CDATA[>", "]]]&gt;", "]]]>"},
    {"\"O'Neil\"", "\"O'Neil\"", "&quot;O&apos;Neil&quot;", "\"O'Neil\""},
    {"ñandú ☕ 😀", "ñandú ☕ 😀", "ñandú ☕ 😀", "ñandú ☕ 😀"},
    {"tab\tline\nend", "tab\tline\nend", "tab\tline\nend", "tab\tline\nend"},
    // Characters XML forbids are dropped.
    {std::string("a\0b\x01\x08\x0b\x0c\x1f"
                 "c",
                 9),
     "abc", "abc", "abc"},
    {"x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz", "xyz", "xyz"},  // U+FFFE, U+FFFF
    // Bytes that are not UTF-8 become U+FFFD.
    {"caf\xE9", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD"},
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"end\xE2\x98", "end\xEF\xBF\xBD\xEF\xBF\xBD", "end\xEF\xBF\xBD\xEF\xBF\xBD",
     "end\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
};

TEST(MarkupEscaping, EscapesAndCleans) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(escapeForCData(c.in), c.cdata) << c.in;
    EXPECT_EQ(escapeForMarkup(c.in), c.markup) << c.in;
  }
}

TEST(MarkupEscaping, EscapedTextReadsBackWhole) {
  for (const EscapeCase& c : kEscapeCases) {
    EXPECT_EQ(readBack("<body><p><![CDATA[" + escapeForCData(c.in) + "]]></p></body>"), c.back)
        << c.in;
    EXPECT_EQ(readBack("<body><p>" + escapeForMarkup(c.in) + "</p></body>"), c.back) << c.in;
  }
}

TEST(MarkupEscaping, DataCannotOpenElements) {
  std::string data = "x]]></p><b>injected</b><p><![CDATA[y";
  EXPECT_EQ(readBack("<body><p><![CDATA[" + escapeForCData(data) + "]]></p></body>"), data);
  EXPECT_EQ(readBack("<body><p>" + escapeForMarkup(data) + "</p></body>"), data);
}

}  // namespace
