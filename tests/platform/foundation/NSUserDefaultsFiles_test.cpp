// The user defaults over files that other writers made: standard binary writers (Python's
// plistlib here, as the platform's own defaults do) share equal values; an earlier version
// wrote the XML form with its own escapes. What the store reads it writes back, at the size it
// was, and every write, a removal too, is one its reader takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/PythonPlist.h"
#include "support/ScopedContainer.h"

namespace platform {
namespace {

std::string storedFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class NSUserDefaultsFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = defaults().filePath();
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  }
  static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

  test::ScopedContainer container_;
  std::string path_;
};

// The settings plistlib writes: 30 keys over two texts of 1.5 MB, a note, and a pending patch
// that is no longer there (the app forgets it at launch): 3.0 MB, every text written once.
constexpr const char* kSharedTexts =
    "{**{'key-%02d' % i: ('a' if i % 2 else 'b') * 1_500_000 for i in range(30)},"
    " 'notes_10': 'Mesa junto a la ventana',"
    " 'patch-available': '/elsewhere/zarbuto-20170301-20170315.db'}";

// A new note is stored, the stale key removed, and the file stays the size plistlib made it:
// the next launch reads every value, and so does plistlib.
TEST_F(NSUserDefaultsFilesTest, AFileOfSharedValuesIsWrittenBackAtItsSize) {
  ASSERT_TRUE(test::pythonWriting(path_, kSharedTexts));
  const uintmax_t made = std::filesystem::file_size(path_);
  ASSERT_GT(made, 3'000'000u);
  ASSERT_LT(made, 3'010'000u);
  NSUserDefaults::resetStandardUserDefaults();

  EXPECT_EQ(defaults().setString("notes_20", "Nueva"), NSUserDefaults::SetResult::stored);
  EXPECT_EQ(defaults().removeObjectForKey("patch-available"), NSUserDefaults::SetResult::stored);
  EXPECT_LT(std::filesystem::file_size(path_), made + 100);

  NSUserDefaults::resetStandardUserDefaults();  // the next launch
  LogCapture console;
  EXPECT_EQ(defaults().stringForKey("notes_10"), "Mesa junto a la ventana");
  EXPECT_EQ(defaults().stringForKey("notes_20"), "Nueva");
  EXPECT_TRUE(defaults().stringForKey("key-01") == std::string(1'500'000, 'a'));
  EXPECT_EQ(defaults().objectForKey("patch-available"), std::nullopt);
  EXPECT_EQ(defaults().persistentDomain().size(), 32u);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(test::runPythonPlist(path_,
                                 "d = plistlib.load(open(path, 'rb'))\n"
                                 "expected = " +
                                     std::string(kSharedTexts) +
                                     "\n"
                                     "del expected['patch-available']\n"
                                     "expected['notes_20'] = 'Nueva'\n"
                                     "print('same' if d == expected else 'differs')\n"),
            "same");
}

// A file of 39 texts, each under 23 keys (the standard writers' form): the texts are held once in
// memory, reading costs about the file's size, and the file is written back at its size.
TEST_F(NSUserDefaultsFilesTest, TextsUnderManyKeysAreHeldOnce) {
  ASSERT_TRUE(test::pythonWriting(
      path_,
      "{'k%02d-%02d' % (i, j): chr(65 + i) * 20_000 for i in range(39) for j in range(23)}"));
  const std::string made = storedFileBytes(path_);
  size_t cost = 0;
  ASSERT_TRUE(readBinaryPlist(made, &cost));
  EXPECT_LT(cost, made.size() + made.size() / 4) << "of a file of " << made.size();
  NSUserDefaults::resetStandardUserDefaults();

  const std::optional<PlistValue> first = defaults().objectForKey("k07-00");
  const std::optional<PlistValue> last = defaults().objectForKey("k07-22");
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->asString(), std::string(20'000, 'H'));
  EXPECT_EQ(&first->asString(), &last->asString()) << "one text in memory";
  EXPECT_EQ(defaults().setInteger("Province", 3), NSUserDefaults::SetResult::stored);
  EXPECT_LT(std::filesystem::file_size(path_), made.size() + 100);
}

// A removal is checked as every write: removing the one large text of a file whose other values
// are many references to one small value would leave a file its reader refuses, so the removal
// is refused and said, and the next launch reads the file whole.
TEST_F(NSUserDefaultsFilesTest, ARemovalWhoseFileWouldNotReadBackIsRefused) {
  // Such values alone are refused as they are set.
  EXPECT_EQ(defaults().setObject("seen", PlistArray(400'000, PlistValue(true))),
            NSUserDefaults::SetResult::noRoom);
  const std::string large(4'000'000, 'n');
  ASSERT_EQ(defaults().setString("notes_1", large), NSUserDefaults::SetResult::stored);
  ASSERT_EQ(defaults().setObject("seen", PlistArray(400'000, PlistValue(true))),
            NSUserDefaults::SetResult::stored);
  const uintmax_t before = std::filesystem::file_size(path_);
  {
    LogCapture console;
    EXPECT_EQ(defaults().removeObjectForKey("notes_1"), NSUserDefaults::SetResult::noRoom);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.lines().front().starts_with(
        "The key notes_1 is not removed: the user defaults file would not read back"))
        << console.lines().front();
  }
  EXPECT_EQ(std::filesystem::file_size(path_), before);
  EXPECT_TRUE(defaults().stringForKey("notes_1") == large);

  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_TRUE(defaults().stringForKey("notes_1") == large);
  EXPECT_EQ(defaults().arrayForKey("seen")->size(), 400'000u);
  EXPECT_TRUE(console.lines().empty());
}

// An earlier version's XML file with escapes it never wrote: of characters XML holds (taken as
// those characters) and of no character (left out, and said); everything else is kept, and the
// next change writes the binary form.
TEST_F(NSUserDefaultsFilesTest, AnEarlierXmlFileKeepsWhatItsEscapesCanSay) {
  std::ofstream(path_, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>Province</key>\n\t<integer>3</integer>\n"
         "\t<key>notes_1</key>\n\t<string>a<chars>1F642</chars>b</string>\n"
         "\t<key>notes_2</key>\n\t<string><chars>9</chars></string>\n"
         "\t<key>notes_3</key>\n\t<string>x<chars>D800</chars>y</string>\n"
         "\t<key>notes_4</key>\n\t<string><chars>B 110000</chars>z</string>\n"
         "\t<key>notes_5</key>\n\t<string>ab<chars>B</chars>cd</string>\n"
         "</dict>\n</plist>\n";
  NSUserDefaults::resetStandardUserDefaults();
  {
    LogCapture console;
    EXPECT_EQ(defaults().stringForKey("notes_1"),
              "a\xF0\x9F\x99\x82"
              "b");
    EXPECT_EQ(defaults().stringForKey("notes_2"), "\t");
    EXPECT_EQ(defaults().stringForKey("notes_3"), "xy");
    EXPECT_EQ(defaults().stringForKey("notes_4"), "\vz");
    EXPECT_EQ(defaults().stringForKey("notes_5"), "ab\vcd");
    EXPECT_EQ(defaults().integerForKey("Province"), 3);
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{"The user defaults file " + path_ +
                                       " held 2 escaped characters that are no characters (in "
                                       "notes_3, notes_4); they were left out, the rest is kept"});
  }
  EXPECT_EQ(defaults().setInteger("Province", 4), NSUserDefaults::SetResult::stored);
  EXPECT_TRUE(storedFileBytes(path_).starts_with("bplist00"));
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults().stringForKey("notes_1"),
            "a\xF0\x9F\x99\x82"
            "b");
  EXPECT_EQ(defaults().stringForKey("notes_4"), "\vz");
  EXPECT_TRUE(console.lines().empty());
}

}  // namespace
}  // namespace platform
