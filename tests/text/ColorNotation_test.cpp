/*
 * Checks three colour readers against one table of texts. parseHexColor takes only "#" followed by
 * six or eight hex digits. parseColor also takes colour names and the rgb/rgba functional form,
 * and prints a console line when it fails. initWithHtmlColor takes the hex form and gives black
 * for anything else. Each case runs all three readers under a log capture, which also shows that
 * only parseColor prints.
 */
#include "text/ColorNotation.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

namespace {

using platform::UIColor;

// Takes components on a 0–255 scale and divides each by 255. For example, rgb(255, 255, 255, 127)
// has alpha 127/255 ≈ 0.498, and the default 255 gives alpha 1. rgb(300, 0, 0) gives red 300/255 ≈
// 1.18, a value parseColor is expected to keep.
UIColor rgb(double r, double g, double b, double a = 255) {
  return UIColor::colorWithRed(r / 255, g / 255, b / 255, a / 255);
}

// What initWithHtmlColor gives for every text it cannot read.
const UIColor kBlack = UIColor::colorWithRed(0, 0, 0, 1);
const std::optional<UIColor> kNone;

// The prefixes of parseColor's console lines. The printed line is the prefix followed by the whole
// text, in debug form. kBadNumber is for text that matched the functional form but whose number
// could not be read.
const std::string kUnknown = "did not understand color value: ";
const std::string kBadRgb = "did not understand rgb color value: ";
const std::string kBadNumber = "Error parsing number in ";

struct Case {
  std::string text;
  std::optional<UIColor> hex;    // parseHexColor
  std::optional<UIColor> sheet;  // parseColor
  std::string line;              // parseColor's console line, before the debug form; "" = none
  UIColor html;                  // initWithHtmlColor
};

// In the functional form, a blank is allowed before "(" and around commas, but not right after
// "(". After the third number, a blank is allowed only when a fourth number follows. Three or four
// numbers are accepted under either name, and fractions are not. Text after the form is tolerated,
// and so is a later form in text that starts with "rgb".
const Case kCases[] = {
    // The hexadecimal form.
    {"#FFFFFF", rgb(255, 255, 255), rgb(255, 255, 255), "", rgb(255, 255, 255)},
    {"#ffffff7f", rgb(255, 255, 255, 127), rgb(255, 255, 255, 127), "", rgb(255, 255, 255, 127)},
    {"#7f1616aa", rgb(127, 22, 22, 170), rgb(127, 22, 22, 170), "", rgb(127, 22, 22, 170)},
    {"#5e190b", rgb(0x5e, 0x19, 0x0b), rgb(0x5e, 0x19, 0x0b), "", rgb(0x5e, 0x19, 0x0b)},
    {"#68B213", rgb(0x68, 0xb2, 0x13), rgb(0x68, 0xb2, 0x13), "", rgb(0x68, 0xb2, 0x13)},
    {"#fff", kNone, kNone, "", kBlack},
    {"#ffff", kNone, kNone, "", kBlack},
    {"#12345", kNone, kNone, "", kBlack},
    {"#1234567", kNone, kNone, "", kBlack},
    {"#gggggg", kNone, kNone, "", kBlack},
    {"#", kNone, kNone, "", kBlack},
    {"#ffffff\n", kNone, kNone, "", kBlack},
    {"#ff\xc3\xbf"
     "ff",
     kNone, kNone, "", kBlack},  // "ÿ": not ASCII
    {"ffffff", kNone, kNone, kUnknown, kBlack},
    // Names.
    {"red", kNone, UIColor::redColor(), "", kBlack},
    {"darkGray", kNone, UIColor::darkGrayColor(), "", kBlack},
    {"clear", kNone, UIColor::clearColor(), "", kBlack},
    {"white", kNone, UIColor::whiteColor(), "", kBlack},
    {"darkgray", kNone, kNone, kUnknown, kBlack},
    {"Red", kNone, kNone, kUnknown, kBlack},
    {"red ", kNone, kNone, kUnknown, kBlack},
    {"", kNone, kNone, kUnknown, kBlack},
    // The functional form.
    {"rgb(147, 135, 114)", kNone, rgb(147, 135, 114), "", kBlack},
    {"rgba(0,0,0,128)", kNone, rgb(0, 0, 0, 128), "", kBlack},
    {"rgb(1,2,3)", kNone, rgb(1, 2, 3), "", kBlack},
    {"rgb(1,2,3,4)", kNone, rgb(1, 2, 3, 4), "", kBlack},
    {"rgba(1,2,3)", kNone, rgb(1, 2, 3), "", kBlack},
    {"rgb (1 , 2 ,3)", kNone, rgb(1, 2, 3), "", kBlack},
    {"rgba(1,2,3 , 4 )", kNone, rgb(1, 2, 3, 4), "", kBlack},
    {"rgb(300,0,0)", kNone, rgb(300, 0, 0), "", kBlack},
    {"rgb(1,2,3) and more", kNone, rgb(1, 2, 3), "", kBlack},
    {"rgb: x rgb(4,5,6)", kNone, rgb(4, 5, 6), "", kBlack},
    {"rgb( 1,2,3)", kNone, kNone, kBadRgb, kBlack},
    {"rgb(1,2,3 )", kNone, kNone, kBadRgb, kBlack},
    {"rgb(1,2)", kNone, kNone, kBadRgb, kBlack},
    {"rgba(0,0,0,0.5)", kNone, kNone, kBadRgb, kBlack},
    {"rgbx", kNone, kNone, kBadRgb, kBlack},
    {"RGB(1,2,3)", kNone, kNone, kUnknown, kBlack},
    {"xrgb(1,2,3)", kNone, kNone, kUnknown, kBlack},
    // Digits of another script match the pattern's \d but are not numbers to the reader.
    {"rgb(\xd9\xa1,2,3)", kNone, kNone, kBadNumber, kBlack},
};

TEST(ColorNotation, EveryFormAndItsConsoleLine) {
  for (const Case& c : kCases) {
    EXPECT_EQ(parseHexColor(c.text), c.hex) << c.text;
    platform::LogCapture log;
    EXPECT_EQ(parseColor(c.text), c.sheet) << c.text;
    EXPECT_EQ(log.text(), c.line.empty() ? "" : platform::debugForm(c.line + c.text)) << c.text;
    log.clear();
    EXPECT_EQ(initWithHtmlColor(c.text), c.html) << c.text;
    EXPECT_EQ(parseHexColor(c.text), c.hex) << c.text;
    EXPECT_EQ(log.text(), "") << c.text;
  }
}

TEST(ColorNotation, ConsoleLinesAreQuotedDebugForms) {
  platform::LogCapture log;
  parseColor("say \"hi\"");
  parseColor("rgb\t(");
  EXPECT_EQ(log.lines(), std::vector<std::string>({
                             "\"did not understand color value: say \\\"hi\\\"\"",
                             "\"did not understand rgb color value: rgb\\t(\"",
                         }));
}

// parseColor keeps the model each form builds: a name gives a grey colour and hex gives an RGB
// one, so the two whites compare unequal. The red above 1 from rgb(300,0,0) is not clamped.
TEST(ColorNotation, ReadColoursKeepTheirModels) {
  EXPECT_EQ(parseColor("white")->model(), UIColor::Model::grey);
  EXPECT_EQ(parseColor("#ffffff")->model(), UIColor::Model::rgb);
  EXPECT_NE(parseColor("white"), parseColor("#ffffff"));
  double red = 0;
  ASSERT_TRUE(parseColor("rgb(300,0,0)")->getRed(&red, nullptr, nullptr, nullptr));
  EXPECT_GT(red, 1);
}

}  // namespace
