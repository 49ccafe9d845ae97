#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/foundation/FileSteps.h"
#include "platform/foundation/XmlPropertyList.h"
#include "support/TempDir.h"

namespace platform {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PropertyList, ValuesRoundTripThroughXml) {
  struct Case {
    const char* name;
    PlistValue value;
  } cases[] = {
      {"true", true},
      {"false", false},
      {"zero", 0},
      {"negative", int64_t{-5}},
      {"int64 min", std::numeric_limits<int64_t>::min()},
      {"int64 max", std::numeric_limits<int64_t>::max()},
      {"tenth", 0.1},
      {"whole real", 3.0},
      {"tiny real", -2.5e-7},
      {"huge real", 1e300},
      {"empty text", ""},
      {"markup text", "a<b>&c \"q\" 'x' ]]>"},
      {"utf-8 text", "Ñoño ¿qué? 日本 🍲"},
      {"date", NSDate{1'800'000'000}},
      {"date before 2001", NSDate{0}},
      {"data", PlistData{0, 1, 2, 255}},
      {"empty data", PlistData{}},
      {"empty array", PlistArray{}},
      {"empty dictionary", PlistDictionary{}},
      {"nested",
       PlistDictionary{{"list", PlistArray{1, "x", PlistDictionary{{"k", 2.5}}}}, {"ñ key", true}}},
  };
  for (const Case& c : cases) {
    std::optional<std::string> xml = toXmlPlist(c.value);
    ASSERT_TRUE(xml) << c.name;
    std::optional<PlistValue> back = readPlist(*xml);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, c.value) << c.name << "\n" << *xml;
    EXPECT_EQ(back->type(), c.value.type()) << c.name;  // 3.0 stays a real
  }
}

TEST(PropertyList, DatesInFilesKeepWholeSeconds) {
  std::optional<PlistValue> back = readPlist(*toXmlPlist(PlistValue(NSDate{1'800'000'000.75})));
  EXPECT_EQ(back->asDate(), NSDate{1'800'000'000});
}

// Guides and update servers may name any year: dates are kept whatever their year (the 32-bit
// seconds of the earlier writer stopped in 2038 after 2001, that is 2069), up to what four digits
// of a year can write.
TEST(PropertyList, DatesOfAnyYearAreStored) {
  test::TempDir dir;
  struct Case {
    const char* text;
    NSDate date;
  } cases[] = {
      {"2069-12-31T23:59:59Z", NSDate{3'155'759'999}},
      {"2070-01-01T00:00:00Z", NSDate{3'155'760'000}},
      {"2100-03-01T00:00:00Z", NSDate{4'107'542'400}},
      {"4001-01-01T00:00:00Z", NSDate::distantFuture()},
      {"9999-12-31T23:59:59Z", NSDate{253'402'300'799}},
      {"1900-01-01T00:00:00Z", NSDate{-2'208'988'800}},
      {"0000-12-30T00:00:00Z", NSDate::distantPast()},
  };
  for (const Case& c : cases) {
    const PlistValue value = PlistDictionary{{"when", c.date}};
    ASSERT_TRUE(writePlistFileAtomically(dir.file("d.plist"), value)) << c.text;
    EXPECT_NE(readFile(dir.file("d.plist")).find(std::string("<date>") + c.text + "</date>"),
              std::string::npos)
        << c.text;
    EXPECT_EQ(readPlistFile(dir.file("d.plist")), value) << c.text;
  }
  // Beyond four digits of a year, or not a date at all, it cannot be written.
  for (double seconds : {253'402'300'800.0, -62'167'219'201.0, std::nan(""), double(INFINITY)}) {
    EXPECT_FALSE(PlistValue(NSDate{seconds}).isStorable()) << seconds;
    EXPECT_FALSE(toXmlPlist(PlistArray{NSDate{seconds}})) << seconds;
  }
  EXPECT_FALSE(writePlistFileAtomically(dir.file("far.plist"), NSDate{1e300}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("far.plist")));
}

// A text may hold any character a person can type, those XML cannot hold included (a pasted
// vertical tab, a control character, U+FFFE): they are escaped where they stand, in texts and
// keys alike, and read back exactly. Only broken UTF-8, which is no text, cannot be written.
TEST(PropertyList, TextsHoldAnyCharacterAndOnlyBrokenUTF8IsNotStorable) {
  struct Case {
    std::string text;
    std::string written;  // what stands between <string> and </string>
  };
  const Case cases[] = {
      {"tab\tline\nreturn\r", "tab\tline\nreturn&#13;"},
      {"Line one\vLine two", "Line one<chars>B</chars>Line two"},
      {"\x01", "<chars>1</chars>"},
      {std::string("nul\0x", 5), "nul<chars>0</chars>x"},
      {"a\x1b\x1f\x02<b\a", "a<chars>1B 1F 2</chars>&lt;b<chars>7</chars>"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF\x0c\xEF\xBF\xBD", "<chars>FFFE FFFF C</chars>\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const PlistValue value(c.text);
    EXPECT_TRUE(value.isStorable());
    const std::optional<std::string> xml = toXmlPlist(value);
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<string>" + c.written + "</string>"), std::string::npos) << *xml;
    EXPECT_EQ(readPlist(*xml), value);
    const PlistValue keyed(PlistDictionary{{c.text, c.text}});
    EXPECT_EQ(readPlist(*toXmlPlist(keyed)), keyed);
    // The size the store counts for an entry is the size it writes.
    const std::string one = writeXmlPlist(PlistDictionary{{"other", 1}});
    const std::string two = writeXmlPlist(PlistDictionary{{"other", 1}, {c.text, c.text}});
    EXPECT_EQ(xmlPlistEntrySize(c.text, value), two.size() - one.size());
    EXPECT_EQ(xmlPlistEntrySize("other", PlistValue(1)),
              std::string("\t<key>other</key>\n\t<integer>1</integer>\n").size());
  }
  for (const std::string& text : {std::string("\xC3"), std::string("a\xFF")}) {
    EXPECT_FALSE(PlistValue(text).isStorable());
    EXPECT_FALSE(PlistValue(PlistDictionary{{text, 1}}).isStorable());
  }
}

// The escape is read only where the writer puts it: files written before it (none holds an
// element inside a text, which was refused) read as they did. Inside it, what can be read is
// kept: a character XML could have held is taken as it is, and a code point of no character (or
// no number at all) is left out of the text and counted, with the entry's key.
TEST(PropertyList, EscapedCharactersAreReadOnlyInTheirOwnForm) {
  const std::string head = "<?xml version=\"1.0\"?><plist>";
  EXPECT_EQ(readPlist(head + "<dict><key>k<chars>1</chars></key><string><chars>b 1f</chars>"
                             "</string></dict></plist>"),
            PlistValue(PlistDictionary{{"k\x01", "\x0b\x1f"}}));
  EXPECT_EQ(readPlist(head + "<string>chars &lt;chars&gt;</string></plist>"),
            PlistValue("chars <chars>"));
  const struct {
    std::string inner;
    std::string text;
    size_t dropped;
  } escapes[] = {
      {"<chars>41</chars>", "aAb", 0},
      {"<chars>9</chars>", "a\tb", 0},
      {"<chars>A</chars>", "a\nb", 0},
      {"<chars>D</chars>", "a\rb", 0},
      {"<chars>1F642</chars>",
       "a\xF0\x9F\x99\x82"
       "b",
       0},
      {"<chars>10000 FFFD</chars>",
       "a\xF0\x90\x80\x80\xEF\xBF\xBD"
       "b",
       0},
      {"<chars></chars>", "ab", 0},
      {"<chars>1  2</chars>",
       "a\x01\x02"
       "b",
       0},
      {"<chars> 1</chars>",
       "a\x01"
       "b",
       0},
      {"<chars>D800</chars>", "ab", 1},
      {"<chars>DFFF 1</chars>",
       "a\x01"
       "b",
       1},
      {"<chars>110000</chars>", "ab", 1},
      {"<chars>x -1 +1 0x41 1234567</chars>", "ab", 5},
  };
  for (const auto& e : escapes) {
    SCOPED_TRACE(e.inner);
    PlistReadNotes notes;
    EXPECT_EQ(readPlist(head + "<dict><key>notes_1</key><string>a" + e.inner +
                            "b</string></dict></plist>",
                        kMaxPlistBytes, &notes),
              PlistValue(PlistDictionary{{"notes_1", e.text}}));
    EXPECT_EQ(notes.droppedEscapes, e.dropped);
    EXPECT_EQ(notes.keysWithDroppedEscapes,
              e.dropped > 0 ? std::vector<std::string>{"notes_1"} : std::vector<std::string>{});
  }
  // The form around it stays strict.
  for (const std::string& inner :
       {std::string("<chars><chars>1</chars></chars>"), std::string("<chars a=\"1\">1</chars>"),
        std::string("<chars><true/></chars>"), std::string("<true/>")}) {
    EXPECT_FALSE(readPlist(head + "<string>a" + inner + "b</string></plist>")) << inner;
  }
  EXPECT_FALSE(readPlist(head + "<array><chars>1</chars></array></plist>"));
  EXPECT_FALSE(readPlist(head + "<integer>1<chars>1</chars></integer></plist>"));
}

// A binary list is read by our own strict reader (BinaryPropertyList.h), never by a library: the
// one that read them before aborted the process on a text holding a NUL byte, as this one
// ({"a": "x\0y"}) does. The text reads as it is.
TEST(PropertyList, BinaryPropertyListsAreReadByTheStrictReader) {
  const std::string binary(
      "bplist00"
      "\xd1\x01\x02"  // a dictionary of one key (object 1) and value (object 2)
      "\x51"
      "a"  // "a"
      "\x53"
      "x\0y"                  // "x\0y"
      "\x08\x0b\x0d"          // where the three objects start
      "\0\0\0\0\0\0\x01\x01"  // offsets and references take a byte
      "\0\0\0\0\0\0\0\x03"    // three objects
      "\0\0\0\0\0\0\0\0"      // the first is the top one
      "\0\0\0\0\0\0\0\x11",   // the offsets begin at byte 17
      52);
  const PlistValue expected = PlistDictionary{{"a", std::string("x\0y", 3)}};
  EXPECT_EQ(readPlist(binary), expected);
  test::TempDir dir;
  std::ofstream(dir.file("b.plist"), std::ios::binary) << binary;
  EXPECT_EQ(readPlistFile(dir.file("b.plist")), expected);
  // Cut short, it reads as nothing.
  EXPECT_FALSE(readPlist(binary.substr(0, 51)));
}

// Files read as property lists are checked before a parser sees them, and the XML reader
// takes only the property-list form.
TEST(PropertyList, MalformedInputReadsAsNothing) {
  const std::string head = "<?xml version=\"1.0\"?><plist>";
  std::string deep = head;
  for (int i = 0; i < kMaxPlistDepth + 1; ++i) deep += "<array>";
  for (int i = 0; i < kMaxPlistDepth + 1; ++i) deep += "</array>";
  deep += "</plist>";
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not xml", "hello"},
      {"unclosed", head + "<dict><key>a</key>"},
      {"crossed", head + "<array><string>x</array></plist>"},
      {"short binary", "bplist00 broken"},
      {"nul byte", head + std::string("<string>a\0b</string></plist>", 28)},
      {"entity declaration",
       "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><plist><string>&b;</string></plist>"},
      {"unknown element", head + "<set><string>x</string></set></plist>"},
      {"key outside a dictionary", head + "<key>x</key></plist>"},
      {"dictionary without its value", head + "<dict><key>a</key></dict></plist>"},
      {"two values", head + "<true/><false/></plist>"},
      {"text in an array", head + "<array>x<true/></array></plist>"},
      {"bad integer", head + "<integer>12a</integer></plist>"},
      {"bad real", head + "<real>1,5</real></plist>"},
      {"bad date", head + "<date>2017-02-29T00:00:00Z</date></plist>"},
      {"bad data", head + "<data>!!</data></plist>"},
      {"broken utf-8", head + "<string>\xC3(</string></plist>"},
      {"too deep", deep},
      {"too large", head + "<string>" + std::string(kMaxPlistBytes, 'x') + "</string></plist>"},
  };
  for (const Case& c : cases) EXPECT_FALSE(readPlist(c.text)) << c.name;
  EXPECT_FALSE(readPlistFile("/nonexistent/file.plist"));
  // What the platform writes reads: blanks inside data, a bare value, the deepest nesting.
  EXPECT_EQ(readPlist(head + "<data>\n\tAAEC\n\t/w==\n</data></plist>"),
            PlistValue(PlistData{0, 1, 2, 255}));
  EXPECT_EQ(readPlist("<integer>18446744073709551615</integer>"), PlistValue(-1));
  std::string deepest = head;
  for (int i = 0; i < kMaxPlistDepth; ++i) deepest += "<array>";
  deepest += "<true/>";
  for (int i = 0; i < kMaxPlistDepth; ++i) deepest += "</array>";
  EXPECT_TRUE(readPlist(deepest + "</plist>"));
}

TEST(PropertyList, AtomicWriteReplacesTheFileAndLeavesNoTemporaries) {
  test::TempDir dir;
  std::string path = dir.file("p.plist");
  ASSERT_TRUE(writePlistFileAtomically(path, PlistDictionary{{"v", 1}}));
  ASSERT_TRUE(writePlistFileAtomically(path, PlistDictionary{{"v", 2}}));
  EXPECT_EQ(readPlistFile(path), PlistValue(PlistDictionary{{"v", 2}}));
  EXPECT_NE(readFile(path).find("<key>v</key>"), std::string::npos);  // XML on disk
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(writePlistFileAtomically(dir.file("missing/p.plist"), PlistValue(1)));
}

// A write that leaves the flush to a background thread (the main thread's) takes the same steps
// in the same order, and the file is in place when it returns.
TEST(PropertyList, AWriteFlushedAfterItsRenameTakesTheSameStepsAndIsInPlaceAtOnce) {
  test::TempDir dir;
  const std::string path = dir.file("p.plist");
  std::vector<std::string> steps;
  setFileStepHook([&](std::string_view what, const std::string& at, const std::string&) {
    steps.push_back(std::string(what) + " " + (at == path ? "file" : "temporary"));
  });
  for (Flush flush : {Flush::beforeRename, Flush::afterRename}) {
    ASSERT_TRUE(writePlistFileAtomically(path, PlistDictionary{{"v", int64_t(flush)}}, flush));
    EXPECT_EQ(readPlistFile(path), PlistValue(PlistDictionary{{"v", int64_t(flush)}}));
  }
  setFileStepHook(nullptr);
  waitForPendingFlushes();
  EXPECT_EQ(steps, (std::vector<std::string>{"write temporary", "move file", "write temporary",
                                             "move file"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(PropertyList, StrictAccessorsAndTries) {
  PlistValue number = 7;
  EXPECT_EQ(number.tryInt(), 7);
  EXPECT_EQ(number.tryDouble(), 7.0);  // an integer is a number
  EXPECT_EQ(number.tryBool(), std::nullopt);
  EXPECT_EQ(number.tryString(), std::nullopt);
  EXPECT_THROW(number.asString(), std::logic_error);
  EXPECT_EQ(PlistValue(2.5).tryInt(), std::nullopt);
  EXPECT_EQ(PlistValue(true).tryInt(), std::nullopt);
  PlistValue dict = PlistDictionary{{"a", "x"}};
  ASSERT_NE(dict.find("a"), nullptr);
  EXPECT_EQ(dict.find("a")->asString(), "x");
  EXPECT_EQ(dict.find("b"), nullptr);
  EXPECT_EQ(number.find("a"), nullptr);
}

TEST(PropertyList, DescriptionsAsThePlatformPrintsThem) {
  struct Case {
    PlistValue value;
    std::string text;
  } cases[] = {
      {true, "1"},
      {false, "0"},
      {-12, "-12"},
      {1.5, "1.5"},
      {3.0, "3"},
      {"plain text", "plain text"},
      {NSDate{1'800'000'000}, "2027-01-15 08:00:00 +0000"},
      {PlistData{0x0a, 0x1b, 0x2c, 0x3d, 0x4e}, "<0a1b2c3d 4e>"},
      {PlistArray{}, "(\n)"},
      {PlistArray{1, "two words", "plain"}, "(\n    1,\n    \"two words\",\n    plain\n)"},
      {PlistDictionary{{"b", PlistArray{true}}, {"a key", "x"}},
       "{\n    \"a key\" = x;\n    b = (\n        1\n    );\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.description(), c.text);
}

}  // namespace
}  // namespace platform
