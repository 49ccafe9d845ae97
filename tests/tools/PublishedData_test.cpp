// What a site serves is data: the publish form compares the data of guides, not their bytes.
// - A patch is published only when its result, applied to the guide of its FROM date that phones
//   hold (the --from given, and the one the site holds of that date), holds the published guide's
//   data; one that leaves out a change is refused, --force or not. A patch that cannot be checked
//   against such a guide is refused unless --force.
// - The same data built again (`synthetic` with the same seed, `apply` again: other bytes) is the
//   same guide: published under the date the site serves without --force, keeping the archives
//   that lead to it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr const char* kDataArchivePassword = "d4ta-Arch1ve";
constexpr const char* kFirstRename = "UPDATE restaurants SET name='La Guarida' WHERE id=1";
constexpr const char* kSecondRename = "UPDATE restaurants SET name='El Cocinero' WHERE id=2";

std::string toDate(const std::string& date) {
  return "UPDATE extras SET val='" + date + "' WHERE key='version_date'";
}

class PublishedDataTest : public testing::Test {
 protected:
  // Guides of 1, 2 and 3 January: each day renames one more place.
  void SetUp() override {
    guide::GuideDescription sample =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    const std::vector<std::pair<std::string, std::vector<std::string>>> days = {
        {"20170101", {}},
        {"20170102", {kFirstRename}},
        {"20170103", {kFirstRename, kSecondRename}}};
    for (const auto& [date, renames] : days) {
      sample.setVersionDate(date);
      sample.extraStatements = renames;
      ASSERT_TRUE(guide::buildGuide(sample, guide(date), test::kTestGuideKey));
    }
  }

  std::string path(const std::string& name) const {
    fs::create_directories(fs::path(dir_.file(name)).parent_path());
    return dir_.file(name);
  }
  std::string guide(const std::string& date) const { return path("zarbuto-" + date + ".db"); }
  // A patch of the statements (and the TO date's), in a folder of its own.
  std::string patch(const std::string& folder, const std::string& from, const std::string& to,
                    std::vector<std::string> statements) const {
    statements.push_back(toDate(to));
    const std::string out = path(folder + "/update-" + from + "-" + to + ".db");
    EXPECT_TRUE(guide::buildPatch(statements, out));
    return out;
  }

  test::ProgramResult tool(const std::vector<std::string>& args) const {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto-guide";
    run.args = args;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kDataArchivePassword},
                       {"TMPDIR", path("tmp/.")}};
    run.timeLimitSeconds = 120;
    return test::runProgram(run);
  }
  test::ProgramResult publish(const std::string& guidePath, const std::string& site,
                              const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args = {"publish", guidePath, site, "--base-url",
                                     "http://127.0.0.1:1"};
    args.insert(args.end(), more.begin(), more.end());
    return tool(args);
  }

  test::TempDir dir_;
};

// A cumulative patch from 1 to 3 January that leaves out 2 January's change: applied to the
// guide of 1 January it gives other data than the guide of 3 January. Refused, with --force too,
// whether the guide it starts from is given or is the site's own; the whole patch is published.
TEST_F(PublishedDataTest, APatchThatLeavesOutAChangeIsNeverPublished) {
  const std::string partial = patch("partial", "20170101", "20170103", {kSecondRename});
  const std::string whole = patch("whole", "20170101", "20170103", {kFirstRename, kSecondRename});
  const std::string site = path("site");
  ASSERT_EQ(publish(guide("20170101"), site).exitCode, 0);
  const std::string served = test::fileContents(site + "/ios/last.txt");
  const std::string differs =
      "it does not give the published guide's data: the table restaurants differs at its row 1 "
      "(column name)\n";
  struct Case {
    std::vector<std::string> more;
    std::string from;  // the guide it was checked on
  };
  for (const Case& c : std::vector<Case>{
           {{"--patch", partial, "--from", guide("20170101")}, guide("20170101")},
           {{"--patch", partial, "--from", guide("20170101"), "--force"}, guide("20170101")},
           {{"--patch", partial}, site + "/ios/zarbuto-20170101.db"},
           {{"--patch", partial, "--force"}, site + "/ios/zarbuto-20170101.db"}}) {
    SCOPED_TRACE(testing::PrintToString(c.more));
    const test::ProgramResult refused = publish(guide("20170103"), site, c.more);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "zarbuto-guide: the patch " + partial +
                               " does not lead to the published guide: applied to " + c.from +
                               ", " + differs + "Nothing is published.\n");
    EXPECT_EQ(test::fileContents(site + "/ios/last.txt"), served);
  }
  const test::ProgramResult published = publish(guide("20170103"), site, {"--patch", whole});
  EXPECT_EQ(published.exitCode, 0) << published.err;
  EXPECT_EQ(published.err, "");
}

// A patch whose FROM guide is neither given nor in the site cannot be checked: refused, and
// published with --force only, saying so.
TEST_F(PublishedDataTest, APatchThatCannotBeCheckedNeedsForce) {
  const std::string whole = patch("whole", "20170102", "20170103", {kSecondRename});
  const std::string site = path("site");
  const std::string cannot = "the patch " + whole +
                             " cannot be checked against the guide of 20170102 that phones hold: "
                             "give that guide as --from GUIDE (or keep it in the site, "
                             "ios/zarbuto-20170102.db)";
  const test::ProgramResult refused = publish(guide("20170103"), site, {"--patch", whole});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            "zarbuto-guide: " + cannot + "\nNothing is published (--force publishes it anyway).\n");
  EXPECT_FALSE(fs::exists(site));
  const test::ProgramResult forced =
      publish(guide("20170103"), site, {"--patch", whole, "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.err, "zarbuto-guide: warning: " + cannot +
                            " (--force: phones at that date may end with other data than the "
                            "guide's)\n");
  EXPECT_TRUE(fs::exists(site + "/ios/u2/update-20170102-20170103.zip"));
}

// The guide of the date the site serves, built again with other bytes and the same data, is the
// same guide: published without --force, and the archives that lead to it stay.
TEST_F(PublishedDataTest, TheSameDataBuiltAgainIsTheSameGuide) {
  const std::string whole = patch("whole", "20170102", "20170103", {kSecondRename});
  struct Case {
    std::string how;
    std::vector<std::string> first;  // makes the guide first published
    std::vector<std::string> again;  // makes it again
    std::string made;                // where both are made
  };
  const std::string synthetic = path("synthetic/zarbuto-20170103.db");
  const std::string applied = path("applied/zarbuto-20170103.db");
  const std::vector<std::string> seeded = {"synthetic",      "30",      synthetic, "--seed", "7",
                                           "--version-date", "20170103"};
  const std::vector<std::string> apply = {"apply", guide("20170102"), whole, applied};
  for (const Case& c : std::vector<Case>{{"synthetic, the same seed", seeded, seeded, synthetic},
                                         {"apply, again", apply, apply, applied}}) {
    SCOPED_TRACE(c.how);
    ASSERT_EQ(tool(c.first).exitCode, 0);
    const std::string site = path("site-" + std::to_string(c.how.size()));
    const std::vector<std::string> archives =
        c.made == applied ? std::vector<std::string>{"--patch", whole, "--from", guide("20170102")}
                          : std::vector<std::string>{};
    const test::ProgramResult first = publish(c.made, site, archives);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string bytes = test::fileContents(c.made);
    ASSERT_EQ(tool(c.again).exitCode, 0);
    ASSERT_NE(test::fileContents(c.made), bytes) << "the same bytes: nothing is tried";
    const test::ProgramResult again = publish(c.made, site);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_THAT(again.out, testing::Not(HasSubstr("removed")));
    EXPECT_EQ(test::fileContents(site + "/ios/zarbuto-20170103.db"), test::fileContents(c.made));
    EXPECT_EQ(fs::exists(site + "/ios/u2/update-20170102-20170103.zip"), !archives.empty());
  }
  // The guide of 3 January built from its description holds that data too; other data under
  // the served date is another guide.
  const std::string site = path("site-" + std::to_string(std::string("apply, again").size()));
  EXPECT_EQ(publish(guide("20170103"), site).exitCode, 0);
  const test::ProgramResult other = publish(synthetic, site);
  EXPECT_EQ(other.exitCode, 1);
  EXPECT_THAT(other.err, HasSubstr("serves another guide under 20170103"));
}

}  // namespace
