/*
 * Tests for attributed strings: runs of text each carrying attributes, lengths and indexes counted
 * in UTF-16 units, lookup of a run's attributes and range, range edits that split runs,
 * substrings, independent mutable copies, and paragraph-style defaults. The helpers colour and
 * font each build an attribute set with one field set, which the tests compare by equality.
 */
#include "platform/uikit/NSAttributedString.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

NSAttributes colour(const UIColor& c) {
  NSAttributes a;
  a.foregroundColor = c;
  return a;
}

NSAttributes font(double size) {
  NSAttributes a;
  a.font = UIFont::systemFontOfSize(size);
  return a;
}

TEST(NSAttributedString, AppendKeepsRunsAsAppendedAndSkipsEmptyText) {
  NSMutableAttributedString s;
  s.append("a", font(12));
  s.append("", colour(UIColor::redColor()));
  s.append("b", font(12));
  s.appendAttributedString(NSAttributedString("c", colour(UIColor::whiteColor())));
  EXPECT_EQ(s.string(), "abc");
  // The empty append adds no run, and the equal runs "a" and "b" stay separate, so there are three
  // runs.
  EXPECT_EQ(s.runs().size(), 3u);
  EXPECT_EQ(s.toString(),
            "\"a\" {font: .SFUIText 12} \"b\" {font: .SFUIText 12} \"c\" {color: grey(1 1)}");
  EXPECT_EQ(NSAttributedString().toString(), "");
  EXPECT_EQ(NSAttributedString("").runs().size(), 0u);
}

TEST(NSAttributedString, IndexesCountUtf16Units) {
  struct Case {
    std::string text;
    size_t length;
  } cases[] = {
      {"", 0}, {"abc", 3}, {"ñandú", 5}, {"☕", 1}, {"a😀b", 4}, {"\xff", 1}, {"\xe2\x98", 2},
  };
  // Examples: "ñandú" is 5 units, "☕" is 1, and "😀" is a surrogate pair, so "a😀b" is 4. The
  // invalid byte \xff counts as 1, and the cut-off sequence \xe2\x98 counts as 2.
  for (const Case& c : cases) EXPECT_EQ(NSAttributedString(c.text).length(), c.length) << c.text;
}

TEST(NSAttributedString, AttributesAtIndexGivesTheRunAndItsRange) {
  NSMutableAttributedString s;
  s.append("añ", font(10));
  s.append("😀x", font(20));
  NSRange range;
  // "añ" is 2 units long, so index 1 lies in the first run, whose range is (0, 2).
  EXPECT_EQ(s.attributesAtIndex(1, &range), font(10));
  EXPECT_EQ(range, NSMakeRange(0, 2));
  EXPECT_EQ(s.attributesAtIndex(2, &range), font(20));
  // Index 4 is the "x" after the emoji's two units at 2 and 3, so the run spans location 2, length
  // 3.
  EXPECT_EQ(s.attributesAtIndex(4, &range), font(20));
  EXPECT_EQ(range, NSMakeRange(2, 3));
  // An index equal to the length is past the end.
  EXPECT_THROW(s.attributesAtIndex(5), std::out_of_range);
  EXPECT_THROW(NSAttributedString().attributesAtIndex(0), std::out_of_range);
}

TEST(NSAttributedString, AddAttributesSplitsRunsAndKeepsOtherAttributes) {
  NSMutableAttributedString s;
  s.append("abc", font(10));
  s.append("def", font(20));
  // The range 1 to 4 covers "bc" and "d", splitting both runs; each keeps its font and gains the
  // colour.
  s.addAttributes(colour(UIColor::redColor()), NSMakeRange(1, 3));
  EXPECT_EQ(s.toString(),
            "\"a\" {font: .SFUIText 10} \"bc\" {font: .SFUIText 10; color: rgb(1 0 0 1)} "
            "\"d\" {font: .SFUIText 20; color: rgb(1 0 0 1)} \"ef\" {font: .SFUIText 20}");
  // The new font replaces the font everywhere but leaves the colour in place.
  s.addAttributes(font(30), NSMakeRange(0, s.length()));
  EXPECT_EQ(s.attributesAtIndex(0).font, UIFont::systemFontOfSize(30));
  EXPECT_EQ(s.attributesAtIndex(2).foregroundColor, UIColor::redColor());
  // setAttributes replaces every attribute rather than merging them, and the runs stay split.
  s.setAttributes({}, NSMakeRange(0, 6));
  EXPECT_EQ(s.toString(), "\"a\" {} \"bc\" {} \"d\" {} \"ef\" {}");
  // The range ends at 5 + 2 = 7, past the length of 6.
  EXPECT_THROW(s.addAttributes(font(1), NSMakeRange(5, 2)), std::out_of_range);
  // A zero-length range at the very end is accepted.
  EXPECT_NO_THROW(s.addAttributes(font(1), NSMakeRange(6, 0)));
}

TEST(NSAttributedString, SubstringAndMutableCopy) {
  NSMutableAttributedString s;
  s.append("ab", font(10));
  s.append("😀c", colour(UIColor::blueColor()));
  // Range (1, 3) covers "b" and both units of the emoji; "c" falls outside it.
  NSAttributedString sub = s.attributedSubstringFromRange(NSMakeRange(1, 3));
  EXPECT_EQ(sub.toString(), "\"b\" {font: .SFUIText 10} \"😀\" {color: rgb(0 0 1 1)}");
  NSMutableAttributedString copy(sub);
  copy.addAttributes(colour(UIColor::whiteColor()), NSMakeRange(0, copy.length()));
  // The copy is independent: editing it leaves sub unchanged, as the next check shows.
  EXPECT_NE(copy, sub);
  EXPECT_EQ(sub.attributesAtIndex(0).foregroundColor, std::nullopt);
  EXPECT_THROW(s.attributedSubstringFromRange(NSMakeRange(2, 9)), std::out_of_range);
}

TEST(NSParagraphStyle, DefaultsAndSettings) {
  NSParagraphStyle defaults = NSParagraphStyle::defaultParagraphStyle();
  EXPECT_EQ(defaults.alignment(), NSTextAlignment::natural);
  EXPECT_EQ(defaults.lineHeightMultiple(), 0);
  EXPECT_EQ(defaults.toString(), "default");
  NSMutableParagraphStyle style;
  EXPECT_EQ(style, defaults);
  style.setAlignment(NSTextAlignment::center);
  style.setLineHeightMultiple(0.85);
  EXPECT_EQ(style.toString(), "alignment=center lineHeightMultiple=0.85");
  // The raw values of these two cases are fixed.
  EXPECT_EQ(static_cast<int>(NSTextAlignment::justified), 3);
  EXPECT_EQ(static_cast<int>(NSTextAlignment::natural), 4);
}

}  // namespace
}  // namespace platform
