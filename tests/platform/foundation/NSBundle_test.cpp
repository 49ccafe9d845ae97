/*
 * Tests parseStringsFile and NSBundle. NSBundle finds resources in a bundle folder, reads
 * Info.plist and other property lists, and looks up localized text in <language>.lproj string
 * tables. Parser cases feed text straight to the parser and flatten the result with show. Bundle
 * cases use a folder built in SetUp that holds good, malformed and missing tables, and query it
 * through a fresh NSBundle. The main bundle can be pointed at another folder and restored by
 * passing an empty path; the last test reads the real app bundle.
 */
#include "platform/foundation/NSBundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/StringsFile.h"
#include "support/TempDir.h"

namespace platform {
namespace {

void writeBundleFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Flattens a result into one string, either the pairs as [key=value] or the error line, so a whole
// parse compares in one EXPECT.
std::string show(const StringsParseResult& r) {
  if (!r.table) return "error at line " + std::to_string(r.errorLine);
  std::string out;
  for (const auto& [k, v] : *r.table) out += "[" + k + "=" + v + "]";
  return out;
}

TEST(StringsFile, ParsesTheClassicFormat) {
  struct Case {
    std::string text, parsed;
  } cases[] = {
      {"", ""},
      {"\"a\" = \"b\";", "[a=b]"},
      {"  \"a\"\t=\n\"b\" ;  \"c\"=\"d\";\n", "[a=b][c=d]"},
      {"/* comment \"x\" = \"y\"; */\n\"a\" = \"b\"; // trailing\n// \"z\" = \"w\";\n", "[a=b]"},
      {"\xEF\xBB\xBF\"bom\" = \"ok\";", "[bom=ok]"},
      {"\"q\" = \"say \\\"hi\\\" \\\\ o'k \\' \";", "[q=say \"hi\" \\ o'k ' ]"},
      {"\"nl\" = \"a\\nb\\tc\";", "[nl=a\nb\tc]"},
      {"\"u\" = \"\\U00f1\\u00E9\";", "[u=ñé]"},
      {"\"pair\" = \"\\uD83C\\uDF72\";", "[pair=🍲]"},
      {"\"oct\" = \"\\101\\0\";", std::string("[oct=A") + '\0' + "]"},
      {"\"utf8\" = \"¿Qué tal? — ñandú\";", "[utf8=¿Qué tal? — ñandú]"},
      {"bare_key.1 = bare-value/2;", "[bare_key.1=bare-value/2]"},
      {"\"alone\";", "[alone=alone]"},
      {"\"dup\" = \"1\"; \"dup\" = \"2\";", "[dup=2]"},
      {"\"multi\" = \"line one\nline two\";", "[multi=line one\nline two]"},
      {"\"a\" = \"b\"", "error at line 1"},
      {"\"a\" = \"b\";\n\"c\" \"d\";", "error at line 2"},
      {"\"a\" = \"unterminated;\n", "error at line 2"},
      {"\"a\" = \"b\";\n/* open comment", "error at line 2"},
      {"\"bad\" = \"\\u12\";", "error at line 1"},
      {"= \"b\";", "error at line 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(parseStringsFile(c.text)), c.parsed) << c.text;
}

TEST(StringsFile, ReadsAPropertyListTable) {
  std::string xml = *toXmlPlist(PlistDictionary{{"k", "v"}, {"ñ", "é"}});
  EXPECT_EQ(show(parseStringsFile(xml)), "[k=v][ñ=é]");
  std::string notTexts = *toXmlPlist(PlistDictionary{{"k", 1}});
  EXPECT_EQ(show(parseStringsFile(notTexts)), "error at line 1");
}

class NSBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    writeBundleFile(dir.file("Info.plist"),
              *toXmlPlist(PlistDictionary{{"CFBundleShortVersionString", "2.3"},
                                          {"CFBundleIdentifier", "com.example.test"}}));
    writeBundleFile(dir.file("es.lproj/Localizable.strings"), "\"hello\" = \"hola\";\n");
    writeBundleFile(dir.file("en.lproj/Localizable.strings"), "\"hello\" = \"hello\";\n");
    writeBundleFile(dir.file("en.lproj/Other.strings"), "\"hello\" = \"hi there\";\n");
    writeBundleFile(dir.file("Base.lproj/Localizable.strings"), "\"hello\" = \"base\";\n");
    // The fr table lacks its semicolon, so lookups in it fail as a malformed table rather than as
    // a missing one.
    writeBundleFile(dir.file("fr.lproj/Localizable.strings"), "\"hello\" = \"bonjour\"\n");  // no ';'
    writeBundleFile(dir.file("Defaults.plist"), *toXmlPlist(PlistDictionary{{"Province", 1}}));
    writeBundleFile(dir.file("Broken.plist"), "<plist><dict>");
    writeBundleFile(dir.file("images/logo.png"), "png");
  }

  test::TempDir dir;
};

TEST_F(NSBundleTest, FindsResourcesByNameAndType) {
  NSBundle bundle(dir.path());
  EXPECT_EQ(bundle.bundlePath(), dir.path());
  // The type is appended as an extension and may name a folder or a nested path; an empty type
  // uses the name as given, and a name that climbs out with .. yields nullopt.
  EXPECT_EQ(bundle.pathForResource("Defaults", "plist"), dir.file("Defaults.plist"));
  EXPECT_EQ(bundle.pathForResource("es", "lproj"), dir.file("es.lproj"));
  EXPECT_EQ(bundle.pathForResource("images/logo", "png"), dir.file("images/logo.png"));
  EXPECT_EQ(bundle.pathForResource("Defaults.plist", ""), dir.file("Defaults.plist"));
  EXPECT_EQ(bundle.pathForResource("de", "lproj"), std::nullopt);
  EXPECT_EQ(bundle.pathForResource("../etc/passwd", ""), std::nullopt);
  EXPECT_EQ(bundle.plistNamed("Defaults"), PlistValue(PlistDictionary{{"Province", 1}}));
  EXPECT_EQ(bundle.plistNamed("Broken"), std::nullopt);
  EXPECT_EQ(bundle.plistNamed("Missing"), std::nullopt);
}

TEST_F(NSBundleTest, LooksUpLocalizedStrings) {
  NSBundle bundle(dir.path());
  LogCapture console;
  struct Case {
    std::string key, language, table, text;
  } cases[] = {
      {"hello", "es", "Localizable", "hola"},
      {"hello", "en", "Localizable", "hello"},
      {"hello", "en", "Other", "hi there"},
      {"missing", "es", "Localizable", "missing"},
      {"hello", "de", "Localizable", "hello"},  // no such language: the key
      {"hello", "es", "Nope", "hello"},         // no such table: the key
      {"hello", "fr", "Localizable", "hello"},  // malformed table: the key
      {"hello", "../es.lproj/..", "Localizable", "hello"},
  };
  // Every failure (missing key, language, table, a malformed table or a language containing ..)
  // returns the key itself.
  for (const Case& c : cases) {
    EXPECT_EQ(bundle.localizedString(c.key, c.language, c.table), c.text)
        << c.key << " " << c.language << " " << c.table;
  }
  // Unlike localizedString, this variant reports a missing key as nullopt instead of returning the
  // key.
  EXPECT_EQ(bundle.localizedStringIfPresent("missing", "es"), std::nullopt);
  // The malformed table is reported once, however often it is asked for.
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"Cannot read the string table " +
                                     dir.file("fr.lproj/Localizable.strings") + " (line 2)"});
  // Every .lproj folder except Base is listed, including the malformed fr.
  EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"en", "es", "fr"}));
}

TEST_F(NSBundleTest, ReadsInfoPlist) {
  NSBundle bundle(dir.path());
  EXPECT_EQ(bundle.shortVersionString(), "2.3");
  EXPECT_EQ(bundle.bundleIdentifier(), "com.example.test");
  EXPECT_EQ(bundle.objectForInfoDictionaryKey("Nope"), std::nullopt);
  // A bundle at a folder that does not exist still answers, with an empty version string.
  NSBundle empty(dir.file("nowhere"));
  EXPECT_EQ(empty.shortVersionString(), "");
}

TEST_F(NSBundleTest, MainBundleCanBeRedirectedAndIsRestoredByTheReset) {
  std::string original = NSBundle::mainBundle().bundlePath();
  EXPECT_EQ(original, defaultBundlePath());
  NSBundle::setMainBundlePath(dir.path());
  EXPECT_EQ(NSBundle::mainBundle().localizedString("hello", "es"), "hola");
  // An empty path undoes the redirection and brings back defaultBundlePath.
  NSBundle::setMainBundlePath("");
  EXPECT_EQ(NSBundle::mainBundle().bundlePath(), original);
}

// Depends on the real app bundle being installed at the default path.
TEST(NSBundleMain, TheAppBundleHasItsVersionAndIdentifier) {
  NSBundle& bundle = NSBundle::mainBundle();
  EXPECT_EQ(bundle.shortVersionString(), "1.0");
  EXPECT_EQ(bundle.bundleIdentifier(), "com.zarbuto.guide");
  EXPECT_TRUE(bundle.plistNamed("Deployment"));
}

}  // namespace
}  // namespace platform
