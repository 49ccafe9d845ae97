/*
 * Tests RichString, which reads style sheets of "tag { property: value; }" rules into a map from
 * tag to StyleSpec, and tests StyleSpec itself. The table test compares each sheet's map, through
 * describe, and the console lines it printed. The other tests check that one text equals a list of
 * one, that numbers are stored at single precision, that lookup matches tags exactly and that
 * merging fills unset fields from below.
 */
#include "text/RichString.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

namespace {

// The style map as "tag: fields" lines, joined by " | ".
std::string describe(const RichString& sheet) {
  std::string out;
  // Walks the map in its own order, which the expected texts show sorted by tag. A spec with no
  // field set still appears, as "p: ".
  for (const auto& [tag, spec] : sheet.styleMap()) {
    if (!out.empty()) out += " | ";
    out += tag + ": " + spec.toString();
  }
  return out;
}

struct RichCase {
  std::vector<std::string> sheets;
  std::string styles;
  std::vector<std::string> lines;  // console lines, before the debug form
};

// The rules these cases pin: a body must sit on one line. A property is read only with a
// lower-case name, a blank after its colon, none before it and a closing ";". A rule whose
// properties are all ignored is still kept, empty. An unreadable colour prints one line and clears
// the field. A number such as "12,5", "1e3" or "2px" leaves the field as it was. A repeated tag's
// later rule replaces the earlier one whole.
const RichCase kRichCases[] = {
    {{""}, "", {}},
    {{"no rules here; font-size: 12;"}, "", {}},
    {{"p { font-name: OpenSans; font-size: 12; } i { font-name: Zarbuto-Icons; font-size: 14; }"
      "b { font-name: OpenSans-Bold; }"},
     "b: fontName=OpenSans-Bold | i: fontName=Zarbuto-Icons fontSize=14 | "
     "p: fontName=OpenSans fontSize=12",
     {}},
    // Property syntax: blank after the colon, none before it, ";" at the end.
    {{"p { font-size:12; }"}, "p: ", {}},
    {{"p { font-size: 12 }"}, "p: ", {}},
    {{"p { FONT-SIZE: 12; font-size : 13; }"}, "p: ", {}},
    {{"p { font-size:\t12; }"}, "p: fontSize=12", {}},
    // A body cannot span lines; rules on their own lines are found.
    {{"p {\n font-size: 12; }"}, "", {}},
    {{"p { font-size: 12; }\ni { font-size: 14; }\n"}, "i: fontSize=14 | p: fontSize=12", {}},
    {{"p { font-name: OpenSans-Light; font-size: 18; color: #ffffff; }selected { color: "
      "#ffffff7f; } i { font-name: Zarbuto-Icons; }tab { font-name: OpenSans-Semibold; "
      "font-size: 12; }"},
     "i: fontName=Zarbuto-Icons | p: fontName=OpenSans-Light fontSize=18 color=rgb(1 1 1 1) | "
     "selected: color=rgb(1 1 1 0.498039) | tab: fontName=OpenSans-Semibold fontSize=12",
     {}},
    {{"b { color: #d95c44; align: center; }"},
     "b: color=rgb(0.85098 0.360784 0.266667 1) alignment=center",
     {}},
    {{"i { font-name: Zarbuto-Icons; font-size: 25; color: rgba(0,0,0,128); baseline-offset: 1; }"},
     "i: fontName=Zarbuto-Icons fontSize=25 color=rgb(0 0 0 0.501961) baseline_offset=1",
     {}},
    {{"back-icon { font-name: Zarbuto-Icons; font-size: 18; color: #ffffff; baseline-offset: "
      "-1.5; }"},
     "back-icon: fontName=Zarbuto-Icons fontSize=18 color=rgb(1 1 1 1) baseline_offset=-1.5",
     {}},
    {{"p { font-name: OpenSans-Light; font-size: 13; line-height: 0.85; }"},
     "p: fontName=OpenSans-Light fontSize=13 line_height=0.85",
     {}},
    // Colours: an unreadable one prints and clears; a later one wins.
    {{"p { color: red ; }"}, "p: ", {"did not understand color value: red "}},
    {{"p { color: white; color: nonsense; }"}, "p: ", {"did not understand color value: nonsense"}},
    {{"p { color: nonsense; color: white; }"},
     "p: color=grey(1 1)",
     {"did not understand color value: nonsense"}},
    {{"p { color: #fff; }"}, "p: ", {}},
    // Alignment: the three property names, the five values, unknown values ignored.
    {{"a { alignment: left; } b { align: right; } c { text-alignment: justified; } d { align: "
      "natural; } e { align: center; align: middle; } f { align: Center; }"},
     "a: alignment=left | b: alignment=right | c: alignment=justified | d: alignment=natural | "
     "e: alignment=center | f: ",
     {}},
    // Numbers: read whatever the locale, anything else leaves the field as it was.
    {{"p { font-size: 12; font-size: 12,5; line-height: 1e3; baseline-offset: 2px; }"},
     "p: fontSize=12",
     {}},
    {{"p { font-size: 12.5; line-height: .5; baseline-offset: -0; }"},
     "p: fontSize=12.5 line_height=0.5 baseline_offset=-0",
     {}},
    // A later rule replaces an earlier one whole.
    {{"p { font-size: 12; } p { color: white; }"}, "p: color=grey(1 1)", {}},
    // Unknown properties; names with Unicode word characters.
    {{"título { font-weight: bold; font-size: 10; }"}, "título: fontSize=10", {}},
    // Several sheets are joined with nothing between them.
    {{"center { text-alignment: center; }",
      "finish { font-name: OpenSans-Light; font-size: 24; color: white; }",
      "sub { font-name: OpenSans-Light; font-size: 13; color: white; }"},
     "center: alignment=center | finish: fontName=OpenSans-Light fontSize=24 color=grey(1 1) | "
     "sub: fontName=OpenSans-Light fontSize=13 color=grey(1 1)",
     {}},
    {{"p { font-size:", " 12; }"}, "p: fontSize=12", {}},
};

TEST(RichString, ParsesSheets) {
  for (const RichCase& c : kRichCases) {
    // The first sheet labels a failure; an empty list would get an empty label.
    std::string label = c.sheets.empty() ? "" : c.sheets.front();
    platform::LogCapture log;
    RichString sheet(c.sheets);
    EXPECT_EQ(describe(sheet), c.styles) << label;
    std::vector<std::string> lines;
    // Expected lines are written plain and put into debug form here, the way the console prints
    // them.
    for (const std::string& line : c.lines) lines.push_back(platform::debugForm(line));
    EXPECT_EQ(log.lines(), lines) << label;
  }
}

TEST(RichString, OneSheetIsTheSameAsAListOfOne) {
  std::string text = "p { font-size: 12; } b { color: red; }";
  EXPECT_EQ(RichString(text).styleMap(), RichString(std::vector<std::string>{text}).styleMap());
  // A braced list of sheets is a list, joined with nothing between its texts.
  EXPECT_EQ(describe(RichString({"p { font-size:", " 12; }"})), "p: fontSize=12");
  EXPECT_EQ(describe(*RichString::make({"p { font-size: 12; }", "b { color: red; }"})),
            "b: color=rgb(1 0 0 1) | p: fontSize=12");
}

TEST(RichString, NumbersAreKeptAtSinglePrecision) {
  // Values pass through float. 0.9f widened to double is 0.89999997615814..., so it equals
  // static_cast<double>(0.9f) and not 0.9.
  RichString sheet("p { font-size: 13.3; line-height: 0.9; baseline-offset: -1.1; }");
  const StyleSpec* p = sheet.lookup("p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p->fontSize, static_cast<double>(13.3f));
  EXPECT_EQ(*p->line_height, static_cast<double>(0.9f));
  EXPECT_NE(*p->line_height, 0.9);
  EXPECT_EQ(*p->baseline_offset, static_cast<double>(-1.1f));
}

TEST(RichString, LookupIsExact) {
  // lookup compares tags exactly: a different case and a trailing blank both miss, and an empty
  // sheet has no tags.
  RichString sheet("p { font-size: 12; }");
  EXPECT_NE(sheet.lookup("p"), nullptr);
  EXPECT_EQ(sheet.lookup("P"), nullptr);
  EXPECT_EQ(sheet.lookup("p "), nullptr);
  EXPECT_EQ(sheet.lookup("b"), nullptr);
  EXPECT_EQ(RichString("").lookup("p"), nullptr);
}

TEST(StyleSpec, MergeTakesTheUpperFieldsWhereSet) {
  // lower sets every field, while upper sets only fontName and alignment. The merge therefore
  // takes those two from upper, and fontSize, colour, line height and baseline offset from lower.
  // An empty spec changes nothing on either side, and two empty ones merge to a spec with no
  // fields.
  StyleSpec lower = RichString::parseStyle(
      " font-name: OpenSans; font-size: 12; color: red; align: left; line-height: 2; "
      "baseline-offset: 1; ");
  StyleSpec upper = RichString::parseStyle(" font-name: OpenSans-Bold; align: center; ");
  EXPECT_EQ(upper.mergedOver(lower).toString(),
            "fontName=OpenSans-Bold fontSize=12 color=rgb(1 0 0 1) alignment=center "
            "line_height=2 baseline_offset=1");
  EXPECT_EQ(StyleSpec().mergedOver(lower), lower);
  EXPECT_EQ(lower.mergedOver(StyleSpec()), lower);
  EXPECT_EQ(StyleSpec().mergedOver(StyleSpec()).toString(), "");
}

}  // namespace
