/*
 * Tests publishUpdateFolder, which turns a keyed guide and its patch databases into a site folder:
 * the guide under ios named by its version date, each patch zipped with a password under ios/u2,
 * and ios/last.txt pointing at the guide. The fixture builds a small guide dated 20170315 and two
 * patches that both lead to that date. The tests then check the layout and the order of writes,
 * the refused inputs, and what a failure part way leaves. They also check that moves already made
 * are put back when a later file cannot take its place, and that an output which is also an input
 * is refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "guide/GuideBuilder.h"
#include "platform/foundation/FileSteps.h"
#include "platform/services/ZipArchive.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

namespace fs = std::filesystem;

// The archive password for the patches; the layout test also shows that another password cannot
// unpack them.
constexpr const char* kPassword = "publish-t3st";

class UpdateFolderTest : public testing::Test {
 protected:
  // Each patch name carries its from and to dates, and both end at 20170315, the guide's date. A
  // patch leading elsewhere is refused, as the refusal test shows.
  void SetUp() override {
    GuideDescription description = test::smallGuide();
    description.setVersionDate("20170315");
    ASSERT_TRUE(buildGuide(description, guide_, test::kTestGuideKey));
    ASSERT_TRUE(buildPatch(std::vector<std::string>{"UPDATE extras SET val='20170315'"},
                           dir_.file("update-20170301-20170315.db")));
    ASSERT_TRUE(buildPatch(std::vector<std::string>{"UPDATE extras SET val='20170315'"},
                           dir_.file("update-20170201-20170315.db")));
  }
  // Every file and folder under the folder, relative to it and sorted, so comparisons do not
  // depend on the order the directory iterator yields.
  std::vector<std::string> listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir dir_;
  const std::string guide_ = dir_.file("new.db");
  // SetUp does not create the site folder, so the refusal test can check that no failing call made
  // it.
  const std::string site_ = dir_.file("site");
};

TEST_F(UpdateFolderTest, LaysOutWhatTheAppAsksFor) {
  std::vector<std::string> written;
  std::string error;
  // The written vector receives the paths in the order they took their places.
  ASSERT_TRUE(publishUpdateFolder(
      guide_, site_, "http://127.0.0.1:8000/mirror/",
      {dir_.file("update-20170301-20170315.db"), dir_.file("update-20170201-20170315.db")},
      std::string(test::kTestGuideKey), std::string(kPassword), &written, &error))
      << error;
  EXPECT_EQ(listing(site_),
            (std::vector<std::string>{
                "ios", "ios/last.txt", "ios/u2", "ios/u2/update-20170201-20170315.zip",
                "ios/u2/update-20170301-20170315.zip", "ios/zarbuto-20170315.db"}));
  // last.txt comes after the guide and archives, so an app that reads it never finds the guide it
  // names missing.
  EXPECT_EQ(written.back(), site_ + "/ios/last.txt");  // last, once the rest is in place
  // The line is date, "|", then the base address joined with ios/zarbuto-<date>.db. The base ends
  // in a slash here and the result holds no doubled slash.
  EXPECT_EQ(test::fileContents(site_ + "/ios/last.txt"),
            "20170315|http://127.0.0.1:8000/mirror/ios/zarbuto-20170315.db\n");
  EXPECT_EQ(test::fileContents(site_ + "/ios/zarbuto-20170315.db"), test::fileContents(guide_));
  const std::string unpacked = dir_.file("unpacked.db");
  // The archive's entry unpacks to the exact bytes of the patch it was made from.
  ASSERT_TRUE(platform::ZipArchive::unzipEntry(site_ + "/ios/u2/update-20170301-20170315.zip", 1,
                                               unpacked, std::string(kPassword), 1 << 20));
  EXPECT_EQ(test::fileContents(unpacked),
            test::fileContents(dir_.file("update-20170301-20170315.db")));
  EXPECT_FALSE(platform::ZipArchive::unzipEntry(site_ + "/ios/u2/update-20170301-20170315.zip", 1,
                                                dir_.file("other.db"), std::string("wrong"),
                                                1 << 20));
}

// The four patches made here are one leading to 20170401, one with no dates in its name, one with
// month 13, and one whose from date equals its to date.
TEST_F(UpdateFolderTest, RefusesWhatTheAppWouldNeverUse) {
  ASSERT_TRUE(
      buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("update-20170301-20170401.db")));
  ASSERT_TRUE(buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("nodates.db")));
  ASSERT_TRUE(
      buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("update-20171345-20170315.db")));
  ASSERT_TRUE(
      buildPatch(std::vector<std::string>{"SELECT 1"}, dir_.file("update-20170315-20170315.db")));
  struct Case {
    std::string base;
    std::vector<std::string> patches;
    std::optional<std::string> key;
    std::string error;
  };
  // Each case breaks one thing in an otherwise valid call: a base address that is not http(s), a
  // wrong key, or a patch whose name fails one rule. The error text names that rule.
  const std::vector<Case> cases = {
      {"ftp://h/",
       {},
       test::kTestGuideKey,
       "--base-url must be an http or https address the app reads: ftp://h/"},
      {"/relative",
       {},
       test::kTestGuideKey,
       "--base-url must be an http or https address the app reads: /relative"},
      {"http://h",
       {},
       std::string("wrong-key"),
       "cannot read the version date of " + guide_ + " (not a guide, or another key)"},
      {"http://h",
       {dir_.file("nodates.db")},
       test::kTestGuideKey,
       "the patch name carries no dates: " + dir_.file("nodates.db")},
      {"http://h",
       {dir_.file("update-20170301-20170401.db")},
       test::kTestGuideKey,
       "the patch " + dir_.file("update-20170301-20170401.db") +
           " leads to 20170401, not to the published guide of 20170315"},
      {"http://h",
       {dir_.file("update-20171345-20170315.db")},
       test::kTestGuideKey,
       "the patch " + dir_.file("update-20171345-20170315.db") +
           " has no patch's dates: 20171345 is not a date (YYYYMMDD)"},
      {"http://h",
       {dir_.file("update-20170315-20170315.db")},
       test::kTestGuideKey,
       "the patch " + dir_.file("update-20170315-20170315.db") +
           " has no patch's dates: FROM 20170315 must come before TO 20170315"},
  };
  for (const Case& c : cases) {
    std::string error;
    // A null written pointer is accepted.
    EXPECT_FALSE(publishUpdateFolder(guide_, site_, c.base, c.patches, c.key,
                                     std::string(kPassword), nullptr, &error));
    EXPECT_EQ(error, c.error);
  }
  // None of the refused calls created the site folder.
  EXPECT_FALSE(fs::exists(site_));
}

// Every file is made whole before any takes its place: a publishing that fails part way (here
// an archive that cannot be made, as on a full disk) leaves the site served before as it was,
// even for a new guide of the same date, and nothing beside it. Files under the names an
// earlier version of the tool gave its temporary files stay: nothing tells them from a
// publisher's (the program names them).
TEST_F(UpdateFolderTest, AFailureLeavesTheSiteAsItWasAndNothingBeside) {
  const std::vector<std::string> patch = {dir_.file("update-20170301-20170315.db")};
  // A first publish that succeeds; served then records each of its files' bytes.
  ASSERT_TRUE(publishUpdateFolder(guide_, site_, "http://h", patch,
                                  std::string(test::kTestGuideKey), std::string(kPassword)));
  const std::map<std::string, std::string> served = [&] {
    std::map<std::string, std::string> files;
    for (const std::string& name : listing(site_))
      files[name] = test::fileContents(site_ + "/" + name);
    return files;
  }();
  // Same version date, but a 200,000-byte profile, so the guide's bytes differ from those served
  // under the same name.
  GuideDescription larger = test::smallGuide();
  larger.setVersionDate("20170315");
  larger.restaurants_profiles = {{100, Bytes(200'000, 7)}};
  const std::string largerGuide = dir_.file("larger.db");
  ASSERT_TRUE(buildGuide(larger, largerGuide, test::kTestGuideKey));
  std::string error;
  // An empty password makes the archive step fail after the new guide has been prepared. The site
  // must still serve the old guide.
  EXPECT_FALSE(publishUpdateFolder(largerGuide, site_, "http://h", patch,
                                   std::string(test::kTestGuideKey), std::string(), nullptr,
                                   &error));
  EXPECT_EQ(error, "cannot write " + site_ +
                       "/ios/u2/update-20170301-20170315.zip: no patch archive password "
                       "(deployment setting PatchArchivePassword)");
  // Every file served before has its old bytes, and the count shows nothing was added beside them.
  for (const auto& [name, bytes] : served)
    EXPECT_EQ(test::fileContents(site_ + "/" + name), bytes) << name;
  EXPECT_EQ(listing(site_).size(), served.size());

  // Files named as temporaries of an earlier version of the tool. The next publish must neither
  // remove nor reuse them.
  for (const char* left : {"/ios/zarbuto-20170315.db.tmp-999999999-1",
                           "/ios/zarbuto-20170315.db.tmp-999999999-1-journal",
                           "/ios/u2/update-20170301-20170315.zip.tmp-999999999-2.Ab12Cd",
                           "/ios/last.txt.tmp-999999999-3", "/ios/notes.txt.tmp-999999999-4"}) {
    std::ofstream(site_ + left) << "half";
  }
  std::vector<std::string> written;
  ASSERT_TRUE(publishUpdateFolder(largerGuide, site_, "http://h", patch,
                                  std::string(test::kTestGuideKey), std::string(kPassword),
                                  &written, &error))
      << error;
  // One move per output, in order: the guide, then the archive, then last.txt last.
  EXPECT_EQ(written, (std::vector<std::string>{site_ + "/ios/zarbuto-20170315.db",
                                               site_ + "/ios/u2/update-20170301-20170315.zip",
                                               site_ + "/ios/last.txt"}));
  EXPECT_EQ(test::fileContents(site_ + "/ios/zarbuto-20170315.db"),
            test::fileContents(largerGuide));
  // The listing is the files served before plus the five left files, so none was removed and none
  // was added.
  std::vector<std::string> expected;
  for (const auto& [name, bytes] : served) expected.push_back(name);
  for (const char* left : {"ios/zarbuto-20170315.db.tmp-999999999-1",
                           "ios/zarbuto-20170315.db.tmp-999999999-1-journal",
                           "ios/u2/update-20170301-20170315.zip.tmp-999999999-2.Ab12Cd",
                           "ios/last.txt.tmp-999999999-3", "ios/notes.txt.tmp-999999999-4"}) {
    expected.push_back(left);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listing(site_), expected);
}

// A file that cannot take its place after others did (here last.txt, which another program
// turns into a FIFO just before): those that did are put back, so the site serves what it served
// before, and nothing is left beside it.
TEST_F(UpdateFolderTest, AFileThatCannotTakeItsPlacePutsBackThoseThatDid) {
  const std::vector<std::string> patch = {dir_.file("update-20170301-20170315.db")};
  ASSERT_TRUE(publishUpdateFolder(guide_, site_, "http://h", patch,
                                  std::string(test::kTestGuideKey), std::string(kPassword)));
  const std::string info = site_ + "/ios/last.txt";
  const std::string guide = test::fileContents(site_ + "/ios/zarbuto-20170315.db");
  const std::string archive = test::fileContents(site_ + "/ios/u2/update-20170301-20170315.zip");
  GuideDescription larger = test::smallGuide();
  larger.setVersionDate("20170315");
  // A 50,000-byte profile makes this guide differ from the one served.
  larger.restaurants_profiles = {{100, Bytes(50'000, 7)}};
  const std::string largerGuide = dir_.file("larger.db");
  ASSERT_TRUE(buildGuide(larger, largerGuide, test::kTestGuideKey));
  std::vector<std::string> moves;
  // The hook records each move step. When last.txt is the target and still a regular file, it
  // swaps in a FIFO, so the move of last.txt meets a FIFO. The regular-file check makes the swap
  // happen once.
  platform::setFileStepHook(
      [&](std::string_view what, const std::string& path, const std::string& from) {
        if (what != "move") return;
        moves.push_back(path + " from " + fs::path(from).filename().string());
        if (path == info && fs::is_regular_file(info)) {
          fs::remove(info);
          ASSERT_EQ(::mkfifo(info.c_str(), 0644), 0);
        }
      });
  std::string error;
  EXPECT_FALSE(publishUpdateFolder(largerGuide, site_, "http://h", patch,
                                   std::string(test::kTestGuideKey), std::string(kPassword),
                                   nullptr, &error));
  // Clears the hook, so it applies to no later call.
  platform::setFileStepHook(nullptr);
  EXPECT_EQ(error, "the output " + info + " is a FIFO, not a regular file: nothing is written");
  // The archive that led to the guide served taken away first (the guide changes), three into
  // place, and the three that moved put back.
  EXPECT_EQ(moves.size(), 7u) << testing::PrintToString(moves);
  // The guide and archive that had moved into place were put back with their old bytes.
  EXPECT_EQ(test::fileContents(site_ + "/ios/zarbuto-20170315.db"), guide);
  EXPECT_EQ(test::fileContents(site_ + "/ios/u2/update-20170301-20170315.zip"), archive);
  // No temporary or set-aside file is left; last.txt remains, now the FIFO.
  EXPECT_EQ(listing(site_), (std::vector<std::string>{"ios", "ios/last.txt", "ios/u2",
                                                      "ios/u2/update-20170301-20170315.zip",
                                                      "ios/zarbuto-20170315.db"}));
}

// No output may be an input: publishing the guide the site serves, or a patch that is the file
// the guide would be written to, is refused and changes nothing.
TEST_F(UpdateFolderTest, AnOutputThatIsAnInputIsRefused) {
  // A first publish with no patches.
  ASSERT_TRUE(publishUpdateFolder(guide_, site_, "http://h", {}, std::string(test::kTestGuideKey),
                                  std::string(kPassword)));
  const std::string served = site_ + "/ios/zarbuto-20170315.db";
  const std::string bytes = test::fileContents(served);
  std::string error;
  // The guide given is the very file the site serves, so the output would overwrite the input.
  EXPECT_FALSE(publishUpdateFolder(served, site_, "http://h", {}, std::string(test::kTestGuideKey),
                                   std::string(kPassword), nullptr, &error));
  EXPECT_EQ(error, "the output " + served + " is the input " + served +
                       " (the same file): nothing is published");
  // The refused call left the served guide's bytes as they were.
  EXPECT_EQ(test::fileContents(served), bytes);
}

}  // namespace
}  // namespace guide
