#include "platform/foundation/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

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

TEST(PropertyList, DatesOutsideTheFileRangeCannotBeStored) {
  test::TempDir dir;
  PlistValue far = PlistDictionary{{"when", NSDate::distantFuture()}};
  EXPECT_FALSE(far.isStorable());
  EXPECT_FALSE(toXmlPlist(far));
  EXPECT_FALSE(writePlistFileAtomically(dir.file("far.plist"), far));
  EXPECT_FALSE(std::filesystem::exists(dir.file("far.plist")));
  EXPECT_TRUE(PlistValue(NSDate{978307200.0 + 2147483647.0}).isStorable());
  EXPECT_FALSE(PlistValue(NSDate{978307200.0 + 2147483648.0}).isStorable());
}

TEST(PropertyList, ReadsBinaryPropertyLists) {
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "name", plist_new_string("Zarbuto"));
  plist_dict_set_item(dict, "count", plist_new_uint(static_cast<uint64_t>(int64_t{-7})));
  plist_t list = plist_new_array();
  plist_array_append_item(list, plist_new_bool(1));
  plist_array_append_item(list, plist_new_real(1.5));
  plist_dict_set_item(dict, "list", list);
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bin, &length);
  std::string bytes(bin, length);
  plist_to_bin_free(bin);
  plist_free(dict);

  test::TempDir dir;
  std::ofstream(dir.file("b.plist"), std::ios::binary) << bytes;
  std::optional<PlistValue> read = readPlistFile(dir.file("b.plist"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, PlistValue(PlistDictionary{
                       {"name", "Zarbuto"}, {"count", -7}, {"list", PlistArray{true, 1.5}}}));
}

TEST(PropertyList, MalformedInputReadsAsNothing) {
  const char* cases[] = {
      "",
      "hello",
      "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
      "<?xml version=\"1.0\"?><plist><array><string>x</array></plist>",
      "bplist00 broken",
  };
  for (const char* text : cases) EXPECT_FALSE(readPlist(text)) << text;
  EXPECT_FALSE(readPlistFile("/nonexistent/file.plist"));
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
