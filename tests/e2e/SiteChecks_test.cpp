// What the app learns from a site, and what it needs to store to update from it, as a person
// meets it at the terminal with a real static server (python3 -m http.server serving a folder
// laid out by the guide builder): a date the site withdraws is forgotten at the next check (a
// typo in last.txt mended), the app's own checks go on every six hours until the newer guide is
// installed, and a settings file that a person filled leaves the update the room it needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/BuildPaths.h"
#include "support/SettingsFill.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kSitePassword = "t3st-Arch1ve-pw";
const std::string kInformation = "tap [menu]\ntap Information\n";

std::string infoRow(const std::string& status, const std::string& version,
                    const std::string& rest) {
  return "row [0,1] \"Zarbuto App v1.0\" \"" + status + "\\n(version 1.0." + version + ")\"" +
         rest + "\n";
}
std::string newerRow(const std::string& version) {
  return infoRow("A newer guide is available", version, " button \"Update\"");
}
std::string currentRow(const std::string& version) {
  return infoRow("The guide is up to date", version, " \"\u2713\"");
}

class SiteChecksTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kSitePassword}};
    copyInSampleGuide();  // of 1 March 2017
  }

  // The site serves the sample guide dated `date`, with patches of these statements from the
  // guide before it (FROM, statements).
  void publish(const std::string& date,
               const std::vector<std::pair<std::string, std::vector<std::string>>>& patches = {}) {
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate(date);
    const std::string guide = files_.file("guide-" + date + ".db");
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, guide, std::string(test::kTestGuideKey), &error))
        << error;
    std::vector<std::string> patchFiles;
    for (const auto& [from, statements] : patches) {
      patchFiles.push_back(files_.file(guide::patchFileName(from, date)));
      ASSERT_TRUE(guide::buildPatch(statements, patchFiles.back()));
    }
    ASSERT_TRUE(guide::publishUpdateFolder(guide, site_.path(), web_.url(), patchFiles,
                                           std::string(test::kTestGuideKey),
                                           std::string(kSitePassword), nullptr, &error))
        << error;
  }
  // The site's update info says `date` for the guide of `fileDate` (a typo when they differ).
  void announce(const std::string& date, const std::string& fileDate) {
    std::ofstream(site_.path() + "/ios/last.txt")
        << date << "|" << web_.url() << "/ios/" << guide::guideFileName(fileDate) << "\n";
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

// A typo in last.txt names a far later guide; the whole guide served under it is the one in use,
// so the update refuses it (error 10). Once the site is mended, the next check forgets the far
// date: here the update the person asks for, which finds the guide up to date, and the
// Information screen says so too, now and at the next launch.
TEST_F(SiteChecksTest, AnUpdateThatFindsTheGuideUpToDateForgetsAWithdrawnDate) {
  publish("20170301");
  announce("99991231", "20170301");
  const auto typo = runScript(kInformation + "tap Update\n");
  EXPECT_EQ(typo.result.exitCode, 0) << typo.result.out << typo.result.err;
  EXPECT_THAT(typo.step(1).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(typo.step(2).screen, HasSubstr("new DB is of 20170301, not of 99991231 as asked"));

  announce("20170301", "20170301");  // mended
  const auto mended = runScript(kInformation + "tap Update\ntap Cancel\n");
  EXPECT_EQ(mended.result.exitCode, 0) << mended.result.out << mended.result.err;
  // No check since the typo (within six hours of it): what it learned stands until the next.
  EXPECT_THAT(mended.step(1).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(mended.step(2).screen, HasSubstr("The guide is up to date"));
  EXPECT_THAT(mended.step(3).screen, HasSubstr(currentRow("20170301")));
  EXPECT_THAT(mended.step(3).screen, Not(HasSubstr("A newer guide is available")));

  const auto later = runScript(kInformation);
  EXPECT_THAT(later.step(1).screen, HasSubstr(currentRow("20170301")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170301.db"});
}

// The app checks by itself every six hours while the network is there, also while a newer guide
// is known: a withdrawn date is forgotten and a real newer guide learned without a tap.
TEST_F(SiteChecksTest, TheAppsOwnChecksForgetAWithdrawnDateAndLearnARealOne) {
  publish("20170301");
  announce("99991231", "20170301");
  const auto typo = runScript(kInformation);
  EXPECT_THAT(typo.step(1).screen, HasSubstr(newerRow("20170301")));

  announce("20170301", "20170301");  // mended; no tap from here on
  const auto mended = runScript(kInformation + "wait 21700\n");
  EXPECT_EQ(mended.result.exitCode, 0) << mended.result.out << mended.result.err;
  EXPECT_THAT(mended.step(1).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(mended.step(2).screen, HasSubstr(currentRow("20170301")));

  // A real newer guide: the check at launch learns it (the last check, six hours into the run
  // before, lies ahead of this run's clock), and the checks go on while it is not installed.
  publish("20170315",
          {{"20170301", {"UPDATE extras SET val='20170315' WHERE key='version_date'"}}});
  const auto real = runScript(kInformation + "wait 21700\ntap Update\n");
  EXPECT_EQ(real.result.exitCode, 0) << real.result.out << real.result.err;
  EXPECT_THAT(real.step(1).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(real.step(2).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(real.step(3).screen, HasSubstr(currentRow("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
}

// The settings a person keeps fill their whole room (notes and lists of places, as far as the
// app lets them). Choosing every cuisine does not fit any more and is said; an update with a
// good patch still stores what it needs, in the app's own room, and installs the newer guide.
TEST_F(SiteChecksTest, SettingsAPersonFilledLeaveTheUpdateItsRoom) {
  publish("20170315",
          {{"20170301", {"UPDATE extras SET val='20170315' WHERE key='version_date'"}}});
  {
    std::filesystem::create_directories(home() + "/Library/Preferences");
    platform::NSUserDefaults settings(home() + "/Library/Preferences/com.zarbuto.guide.plist");
    ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(settings, "notes_1000", 16));
  }
  const auto run = runScript(
      "tap Places\n"
      "tap [search]\n"
      "tap [filters]\n"
      "tap Cuisines\n"
      "row 0 0\n"  // 4: All
      "alert OK\n"
      "tap Filter\n"
      "tap [back]\n" +
      kInformation + "tap Update\n");  // 10
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.step(4).screen,
              HasSubstr("alert \"The change was not saved\" \"The app's settings are full, so "
                        "this change was not kept. Shorten or empty some notes to make room, then "
                        "try again.\"\n"));
  EXPECT_THAT(run.step(9).screen, HasSubstr(newerRow("20170301")));
  EXPECT_THAT(run.step(10).screen, HasSubstr(currentRow("20170315")));
  EXPECT_THAT(run.result.err, Not(HasSubstr("The update stops")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
}

}  // namespace
