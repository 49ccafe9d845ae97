// Set-aside settings files taken back: a version that cannot read the settings (an earlier one,
// which reads only the XML form) sets the file aside and starts afresh; this version takes the
// newest set-aside file it reads whole back under the current settings, which keep their newer
// values. The files looked at are bounded in number and size, and looked at once.
#include "platform/foundation/SetAsideSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/XmlPropertyList.h"
#include "support/ScopedContainer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// What a person had: language, province, My places, a note, filters, the subscription.
PlistDictionary personsSettings() {
  return {
      {"LCLCurrentLanguageKey", "en"},
      {"Province", 4},
      {"favoritos", PlistArray{10, 12}},
      {"visitados", PlistArray{10}},
      {"porVisitar", PlistArray{14}},
      {"notes_10", "Mesa junto a la ventana"},
      {"filters", PlistDictionary{{"municipalities", PlistArray{104}},
                                  {"cuisines", PlistArray{}},
                                  {"prices", PlistArray{2}}}},
      {"subscription-provinces", PlistArray{4}},
  };
}

class SetAsideSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    path_ = defaults().filePath();
    fs::create_directories(fs::path(path_).parent_path());
  }
  static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

  // Writes `bytes` under the settings file's name with `suffix`, last changed `hoursAgo`.
  std::string place(const std::string& suffix, const std::string& bytes, int hoursAgo) {
    const std::string file = path_ + suffix;
    std::ofstream(file, std::ios::binary) << bytes;
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
    return file;
  }

  test::ScopedContainer container_;
  std::string path_;
};

// The case: this version's binary file was set aside by an earlier version, which then
// kept a few settings of its own in the XML form. Every setting comes back; the earlier
// version's newer province stays; an older set-aside file and a newer unreadable one are not
// what is taken back. The next launch reads none of them again.
TEST_F(SetAsideSettingsTest, TheNewestThatReadsIsTakenBackUnderTheCurrentSettings) {
  place(".corrupt-20261201", writeBinaryPlist(PlistDictionary{{"notes_99", "older"}}), 900);
  place(".corrupt-20270110", writeBinaryPlist(personsSettings()), 120);
  place(".corrupt-20270112", "bplist00 cut short", 48);
  place("", writeXmlPlist(PlistDictionary{{"Province", 2}, {"downloader-state", "Idle"}}), 1);
  NSUserDefaults::resetStandardUserDefaults();
  {
    LogCapture console;
    EXPECT_EQ(defaults().integerForKey("Province"), 2) << "the newer change stays";
    EXPECT_EQ(console.lines(),
              std::vector<std::string>{
                  "The user defaults file com.zarbuto.guide.plist.corrupt-20270110 that was set "
                  "aside reads whole; 7 settings it held and the current file did not are taken "
                  "back"});
  }
  PlistDictionary expected = personsSettings();
  expected["Province"] = 2;
  expected["downloader-state"] = "Idle";
  expected["settings-set-aside-files-looked-at"] = true;
  EXPECT_EQ(defaults().persistentDomain(), expected);
  // Written at once, in this version's form; the set-aside files stay.
  EXPECT_EQ(readPlistFile(path_, NSUserDefaults::kMaxFileBytes), PlistValue(expected));
  EXPECT_TRUE(fs::exists(path_ + ".corrupt-20270110"));

  // Looked at once: a set-aside file found later is not read.
  place(".corrupt-20270114", writeBinaryPlist(PlistDictionary{{"notes_98", "later"}}), 0);
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults().persistentDomain(), expected);
  EXPECT_TRUE(console.lines().empty());
}

// A current file this version cannot read is set aside, and the newest earlier one that reads
// is taken back whole.
TEST_F(SetAsideSettingsTest, AfterASetAsideTheNewestEarlierOneIsTakenBack) {
  place(".corrupt-20270110", writeBinaryPlist(personsSettings()), 120);
  place("", "<plist><dict><key>cut short", 1);
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults().stringForKey("notes_10"), "Mesa junto a la ventana");
  ASSERT_EQ(console.lines().size(), 2u);
  EXPECT_EQ(console.lines()[0], "The user defaults file " + path_ +
                                    " is unreadable; it was set aside as "
                                    "com.zarbuto.guide.plist.corrupt-20270115 and the app starts "
                                    "from the registered defaults");
  EXPECT_EQ(console.lines()[1],
            "The user defaults file com.zarbuto.guide.plist.corrupt-20270110 that was set aside "
            "reads whole; 8 settings it held and the current file did not are taken back");
  PlistDictionary expected = personsSettings();
  expected["settings-set-aside-files-looked-at"] = true;
  EXPECT_EQ(defaults().persistentDomain(), expected);
  EXPECT_EQ(readPlistFile(path_, NSUserDefaults::kMaxFileBytes), PlistValue(expected));
}

// At most three set-aside files are read, newest first; names that only look alike, links,
// folders and files over the bound are not among them (a sparse file costs nothing to find).
TEST_F(SetAsideSettingsTest, TheFilesLookedAtAreBoundedInNumberAndSize) {
  const std::string readable = writeBinaryPlist(personsSettings());
  place(".corrupt-20270101", readable, 200);  // the fourth: not read
  place(".corrupt-20270102", "junk", 150);
  place(".corrupt-20270103", "junk", 140);
  place(".corrupt-20270104", "junk", 130);
  place(".corrupt-20270105.tmp-12-1", readable, 10);
  place(".corrupted", readable, 10);
  place(".corrupt-x", readable, 10);
  fs::create_symlink(path_ + ".corrupt-20270101", path_ + ".corrupt-20270106");
  fs::create_directory(path_ + ".corrupt-20270107");
  {
    std::ofstream(path_ + ".corrupt-20270108", std::ios::binary) << readable;
    fs::resize_file(path_ + ".corrupt-20270108", NSUserDefaults::kMaxReadBytes + 1);
  }
  const std::vector<std::string> looked =
      setAsideCandidates(path_, NSUserDefaults::kMaxReadBytes, 3, "");
  EXPECT_EQ(looked,
            (std::vector<std::string>{path_ + ".corrupt-20270104", path_ + ".corrupt-20270103",
                                      path_ + ".corrupt-20270102"}));
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults().objectForKey("notes_10"), std::nullopt);
  EXPECT_TRUE(console.lines().empty());
  // The mark is kept with the next change: the next launch looks no more.
  ASSERT_EQ(defaults().setInteger("Province", 3), NSUserDefaults::SetResult::stored);
  EXPECT_EQ(defaults().persistentDomain(),
            (PlistDictionary{{"Province", 3}, {"settings-set-aside-files-looked-at", true}}));
}

// What would not fit beside the current settings is not taken back, and the current file is
// left as it was.
TEST_F(SetAsideSettingsTest, WhatWouldNotFitBesideTheCurrentSettingsIsNotTakenBack) {
  const std::string half(NSUserDefaults::kMaxFileBytes / 2 + 1024, 'a');
  place(".corrupt-20270110", writeBinaryPlist(PlistDictionary{{"notes_1", half}}), 120);
  place("", writeBinaryPlist(PlistDictionary{{"notes_2", half + "b"}}), 1);
  NSUserDefaults::resetStandardUserDefaults();
  LogCapture console;
  EXPECT_EQ(defaults().objectForKey("notes_1"), std::nullopt);
  EXPECT_TRUE(defaults().stringForKey("notes_2") == half + "b");
  EXPECT_TRUE(console.lines().empty());
}

}  // namespace
}  // namespace platform
