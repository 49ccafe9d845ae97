/*
 * Checks StringParser, which turns markup and a style sheet into an attributed string, by
 * comparing the textual form of the resulting runs. Each text piece becomes a run styled by its
 * innermost element, with unset attributes inherited from enclosing elements and finally from
 * baseStyle. Entities and CDATA are decoded, and whitespace is kept as written. On a
 * well-formedness error the parser stops, keeping runs already appended and leaving pending text
 * in currentText. Further tests cover parser state after parse, direct closeRange calls, round
 * trips through the escaping helpers, and that nothing is logged.
 */
#include "text/StringParser.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "text/MarkupEscaping.h"

namespace {

// Default sheet for render: b sets only a face, so its size comes from the enclosing element, e.g.
// 12 inside p, 14 inside i or at top level.
const char* kSheet =
    "p { font-name: OpenSans; font-size: 12; } i { font-name: Zarbuto-Icons; font-size: 14; }"
    "b { font-name: OpenSans-Bold; }";

// Builds a fresh RichString from the sheet on each call; toString gives each run as "\"text\"
// {attributes}" separated by spaces, or "" when there are no runs.
std::string render(const std::string& markup, const std::string& sheet = kSheet) {
  return StringParser::render(markup, RichString::make(sheet)).toString();
}

struct ParserCase {
  std::string markup;
  std::string runs;
};

TEST(StringParser, RendersRunsByElementWithInheritedStyles) {
  // Text directly in body takes baseStyle (.SFUIText 14); an element absent from the sheet (q)
  // inherits its parent's style; empty elements make no run; attributes are ignored.
  const ParserCase cases[] = {
      {"<body><p>a<b>b</b>c</p></body>",
       "\"a\" {font: OpenSans 12} \"b\" {font: OpenSans-Bold 12} \"c\" {font: OpenSans 12}"},
      {"<body>x</body>", "\"x\" {font: .SFUIText 14}"},
      {"<body><p>a<q>b</q></p></body>", "\"a\" {font: OpenSans 12} \"b\" {font: OpenSans 12}"},
      {"<body><p></p></body>", ""},
      {"<body><p/><b></b></body>", ""},
      {"<body><p>a &amp; b</p></body>", "\"a & b\" {font: OpenSans 12}"},
      {"<body><p><![CDATA[a & b]]></p></body>", "\"a & b\" {font: OpenSans 12}"},
      {"<body><p><![CDATA[<b>&lt;]]></p></body>", "\"<b>&lt;\" {font: OpenSans 12}"},
      {"<body><p>x<![CDATA[ & ]]>y</p></body>", "\"x & y\" {font: OpenSans 12}"},
      {"<body><i>M</i> <b>Casa</b></body>",
       "\"M\" {font: Zarbuto-Icons 14} \" \" {font: .SFUIText 14} \"Casa\" {font: OpenSans-Bold "
       "14}"},
      {"<body><p>a</p>\n<p>b</p></body>",
       "\"a\" {font: OpenSans 12} \"\\n\" {font: .SFUIText 14} \"b\" {font: OpenSans 12}"},
      {"<body><p> two  blanks\n</p></body>", "\" two  blanks\\n\" {font: OpenSans 12}"},
      {"<body><p><i><b>deep</b></i>end</p></body>",
       "\"deep\" {font: OpenSans-Bold 14} \"end\" {font: OpenSans 12}"},
      {"<body a=\"1\"><p class=\"x\">a</p></body>", "\"a\" {font: OpenSans 12}"},
      // Well-formedness errors: runs appended before the error stay, collected text is lost.
      {"<body><p>a & b</p></body>", ""},
      {"<body><p>a</p>b & c</body>", "\"a\" {font: OpenSans 12}"},
      {"<p>a</p><b>b</b>", "\"a\" {font: OpenSans 12}"},
      {"<body><p>a</p><p>b</b></body>", "\"a\" {font: OpenSans 12}"},
      {"<body><p>a</p>tail", "\"a\" {font: OpenSans 12}"},
      {"plain text", ""},
      {"", ""},
  };
  // Streaming the markup into the failure message names the failing case.
  for (const ParserCase& c : cases) EXPECT_EQ(render(c.markup), c.runs) << c.markup;
}

TEST(StringParser, RunsCarryOnlyTheAttributesTheStyleSets) {
  // Each selector sets a different subset; x names a face that does not exist, so its runs carry
  // no font attribute at all rather than the base font.
  const std::string sheet =
      "b { color: #d95c44; align: center; } p { font-name: OpenSans-Light; font-size: 13; "
      "line-height: 0.85; } x { font-name: NoSuchFace; font-size: 20; color: white; align: "
      "right; baseline-offset: -1.5; } i { font-name: Zarbuto-Icons; baseline-offset: 1; }";
  // Colors become fractions of 255, e.g. d9 = 217 and 217 / 255 ≈ 0.85098; "white" is reported as
  // grey(1 1). Inside p, i keeps p's size 13 and line height while adding its own face and
  // baseline.
  const ParserCase cases[] = {
      {"<body><b>b</b></body>",
       "\"b\" {font: .SFUIText 14; color: rgb(0.85098 0.360784 0.266667 1); paragraph: "
       "alignment=center}"},
      {"<body><p>p</p></body>",
       "\"p\" {font: OpenSans-Light 13; paragraph: lineHeightMultiple=0.85}"},
      {"<body><x>x</x></body>",
       "\"x\" {color: grey(1 1); paragraph: alignment=right; baseline: -1.5}"},
      {"<body><p><i>i</i></p></body>",
       "\"i\" {font: Zarbuto-Icons 13; paragraph: lineHeightMultiple=0.85; baseline: 1}"},
  };
  for (const ParserCase& c : cases) EXPECT_EQ(render(c.markup, sheet), c.runs) << c.markup;

  platform::NSAttributedString p =
      StringParser::render("<body><p>p</p></body>", RichString::make(sheet));
  // The line height is held as a float, so 0.85 comes back as 0.85f widened to double, not as the
  // double 0.85.
  EXPECT_EQ(p.attributesAtIndex(0).paragraphStyle->lineHeightMultiple(),
            static_cast<double>(0.85f));
}

TEST(StringParser, StyleOfAControlFromItsFirstCharacter) {
  auto sheet = RichString::make("segment { font-name: OpenSans-Semibold; font-size: 12; }");
  platform::NSAttributedString text =
      StringParser::render("<body><segment> </segment></body>", sheet);
  // A run made of a single blank still carries its element's font, so a control can read its style
  // from the first character.
  EXPECT_EQ(text.attributesAtIndex(0).font,
            platform::UIFont::fontWithName("OpenSans-Semibold", 12));
}

TEST(StringParser, ParserStateAndBaseStyle) {
  EXPECT_EQ(StringParser::baseStyle().toString(), "fontName=.SFUIText fontSize=14");
  // Construction only prepares: the style stack holds just the base style and nothing is appended
  // until parse runs.
  StringParser parser("<body><p>a<b>b</b></p></body>", RichString::make(kSheet));
  EXPECT_EQ(parser.styleStack().size(), 1u);
  EXPECT_EQ(parser.attributedString().length(), 0u);
  parser.parser().parse();  // the same as parse()
  EXPECT_EQ(parser.attributedString().string(), "ab");
  // After a full parse every pushed style has been popped again and no collected text is pending.
  EXPECT_EQ(parser.styleStack(), std::vector<StyleSpec>{StringParser::baseStyle()});
  EXPECT_EQ(parser.currentText(), "");

  StringParser broken("<body><p>a<b>b & c</b></p></body>", RichString::make(kSheet));
  broken.parse();
  EXPECT_EQ(broken.attributedString().string(), "a");
  // The error at '&' stops the parse with "b " still in currentText; it was never appended, so
  // only the run for "a" exists.
  EXPECT_EQ(broken.currentText(), "b ");
}

TEST(StringParser, CloseRangeAppendsWhatWasCollected) {
  StringParser parser("<body/>", RichString::make(kSheet));
  // With nothing collected, closeRange appends no run.
  parser.closeRange();
  EXPECT_EQ(parser.attributedString().runs().size(), 0u);
  // currentText returns a mutable reference, so a test can plant text directly; closeRange then
  // appends it with the top style and empties it.
  parser.currentText() = "x";
  parser.closeRange();
  EXPECT_EQ(parser.attributedString().toString(), "\"x\" {font: .SFUIText 14}");
  EXPECT_EQ(parser.currentText(), "");
}

TEST(StringParser, EscapedDataAndTextsRenderExactly) {
  const std::string data[] = {
      "Tapas & <Vinos>",
      "x]]></p><b>injected</b><p><![CDATA[y",
      "Bar \"El Rincón\" 😀",
      std::string("ctl\x01\x02", 5),
  };
  // The control bytes 0x01 and 0x02 are dropped by both escaping paths, so only "ctl" renders; the
  // second case holds a CDATA terminator that must survive as text.
  const std::string expected[] = {
      "Tapas & <Vinos>",
      "x]]></p><b>injected</b><p><![CDATA[y",
      "Bar \"El Rincón\" 😀",
      "ctl",
  };
  for (size_t k = 0; k < std::size(data); ++k) {
    std::string markup = "<body><p><b><![CDATA[" + escapeForCData(data[k]) + "]]></b> / " +
                         escapeForMarkup(data[k]) + "</p></body>";
    platform::NSAttributedString text = StringParser::render(markup, RichString::make(kSheet));
    EXPECT_EQ(text.string(), expected[k] + " / " + expected[k]) << data[k];
    // Exactly two runs: the bold CDATA text, then " / " plus the escaped text in p's style.
    ASSERT_EQ(text.runs().size(), 2u) << data[k];
    EXPECT_EQ(text.runs()[0].attributes.font, platform::UIFont::fontWithName("OpenSans-Bold", 12));
  }
}

TEST(StringParser, PrintsNothing) {
  // LogCapture gathers log output while it lives; a malformed document and an element missing from
  // the sheet must both stay silent.
  platform::LogCapture log;
  render("<body><p>a & b</p></body>");
  render("<body><unknown>a</unknown></body>");
  EXPECT_EQ(log.text(), "");
}

}  // namespace
