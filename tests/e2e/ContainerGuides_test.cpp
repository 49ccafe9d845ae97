// What the app finds in Documents under the name of the guide a site serves, as a person meets it
// through `zarbuto` with the site served by python3 -m http.server: half a guide (what a copy-in
// cut short leaves, or a file truncated) under the served name gives way to the guide the
// walkthrough's download, a copy-in or the info screen's Update brings, and no screen is left
// without a way on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kGuidesArchivePassword = "t3st-Arch1ve-pw";
constexpr const char* kGuidesServedName = "zarbuto-20170315.db";
constexpr const char* kGuidesUpdate = "tap [menu]\ntap Information\ntap Update\n";

std::string guidesUpToDate(const std::string& date) {
  return "row [0,1] \"Zarbuto App v1.0\" \"The guide is up to date\\n(version 1.0." + date +
         ")\" \"\u2713\"\n";
}

class ContainerGuidesTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kGuidesArchivePassword}};
    served_ = files_.file(kGuidesServedName);
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate("20170315");
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, served_, std::string(test::kTestGuideKey), &error))
        << error;
  }

  // The site serves the guide of 20170315, with the patch from the sample guide's 20170301 when
  // `withPatch`.
  void publish(bool withPatch) {
    std::vector<std::string> patches;
    if (withPatch) {
      const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
      ASSERT_TRUE(guide::buildPatch(
          std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
          patch));
      patches.push_back(patch);
    }
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(served_, site_.path(), web_.url(), patches,
                                           std::string(test::kTestGuideKey),
                                           std::string(kGuidesArchivePassword), nullptr, &error))
        << error;
  }

  // The first half of the served guide (whole pages) under its name in Documents, as a copy-in
  // cut short leaves it.
  void putHalfAGuide() {
    fs::create_directories(home() + "/Documents");
    const std::string half = home() + "/Documents/" + kGuidesServedName;
    fs::copy_file(served_, half);
    fs::resize_file(half, fs::file_size(served_) / 2 / 1024 * 1024);
  }

  bool servedGuideIsInDocuments() const {
    return test::fileContents(home() + "/Documents/" + kGuidesServedName) ==
           test::fileContents(served_);
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
  std::string served_;
};

// The walkthrough's download: it used to end with "file zarbuto-20170315.db already exists" and
// a disabled cancel, at every launch.
TEST_F(ContainerGuidesTest, TheWalkthroughsDownloadTakesThePlaceOfHalfAGuide) {
  publish(false);
  putHalfAGuide();
  const auto run = runScript("tap Download the guide\ntap Start\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.launchScreen, HasSubstr("screen WTSelectViewController"));
  EXPECT_THAT(run.step(0).screen, HasSubstr("The guide is ready"));
  EXPECT_THAT(run.step(0).screen, Not(HasSubstr("Error")));
  EXPECT_THAT(run.step(1).screen, HasSubstr("screen BuscarViewController"));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{kGuidesServedName});
  EXPECT_TRUE(servedGuideIsInDocuments());
}

// The info screen's Update, by the patch and by the whole guide: it used to end with "Installing
// the guide (it can no longer be cancelled)" and the same error, at every update.
TEST_F(ContainerGuidesTest, AnUpdateTakesThePlaceOfHalfANewerGuide) {
  for (const bool withPatch : {true, false}) {
    SCOPED_TRACE(withPatch ? "by the patch" : "by the whole guide");
    fs::remove_all(home());
    fs::remove_all(site_.path() + "/ios");
    copyInSampleGuide();
    publish(withPatch);
    putHalfAGuide();
    const auto run = runScript(kGuidesUpdate);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    EXPECT_THAT(run.step(2).screen, HasSubstr(guidesUpToDate("20170315")));
    EXPECT_THAT(run.step(2).screen, Not(HasSubstr("Error")));
    EXPECT_EQ(documentsListing(), std::vector<std::string>{kGuidesServedName});
    // The patch's result is the served guide's data, not its bytes.
    if (!withPatch) {
      EXPECT_TRUE(servedGuideIsInDocuments());
    }
  }
}

// A copy-in beside half a newer guide opens the guide copied in; the half guide stays no
// obstacle to the update that follows.
TEST_F(ContainerGuidesTest, ACopyInBesideHalfAGuideThenAnUpdate) {
  publish(false);
  putHalfAGuide();
  const auto run = runScript("tap Copy it in with file sharing\ncopy-in " + sampleGuide() +
                             "\nwait 3\ntap Start\n" + kGuidesUpdate);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.step(2).screen, HasSubstr("button \"Start\""));
  EXPECT_THAT(run.step(3).screen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(run.step(6).screen, HasSubstr(guidesUpToDate("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{kGuidesServedName});
  EXPECT_TRUE(servedGuideIsInDocuments());
}

}  // namespace
