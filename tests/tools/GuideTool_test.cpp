// The zarbuto-guide program as a publisher runs it: what it refuses, it refuses before writing
// anything (every file of the working folder keeps its bytes), saying what was wrong and which
// file, with a status that is not 0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr const char* kArchivePassword = "t00l-Arch1ve";

// Every entry under `folder`: "folder", or the file's size and a hash of its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      entries[name] = "folder";
      continue;
    }
    const std::string bytes = test::fileContents(entry.path().string());
    entries[name] =
        std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return entries;
}

class GuideToolTest : public testing::Test {
 protected:
  void SetUp() override {
    description_ = dir_.file("guide.json");
    fs::copy_file(test::sourceDir() + "/resources/sample-guide.json", description_);
    guide::GuideDescription sample = guide::GuideDescription::fromJsonFile(description_);
    ASSERT_TRUE(guide::buildGuide(sample, file("zarbuto-20170301.db"), test::kTestGuideKey));
    sample.setVersionDate("20170315");
    ASSERT_TRUE(guide::buildGuide(sample, file("zarbuto-20170315.db"), test::kTestGuideKey));
    ASSERT_TRUE(guide::buildPatch(
        std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
        file("update-20170301-20170315.db")));
    fs::create_directory(file("folder"));
    std::ofstream(file("empty"));
    std::ofstream(file("key")) << test::kTestGuideKey << "\n";
  }

  std::string file(const std::string& name) const { return dir_.file(name); }

  test::ProgramResult tool(const std::vector<std::string>& args) const {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto-guide";
    run.args = args;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};
    run.timeLimitSeconds = 120;
    return test::runProgram(run);
  }

  test::TempDir dir_;
  std::string description_;
};

// Each refusal: the status, what it says (the files it names), and no file of the working folder
// written, made or removed.
TEST_F(GuideToolTest, RefusesBeforeWritingAnything) {
  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string later = file("zarbuto-20170315.db");
  fs::create_hard_link(description_, file("linked.json"));
  fs::create_symlink(g, file("symlink.db"));
  // Not patches, under patch names: a text, an encrypted guide, a plain file without statements.
  std::ofstream(file("update-20170301-20170320.db")) << "UPDATE restaurants SET name='x'\n";
  fs::copy_file(g, file("update-20170301-20170321.db"));
  ASSERT_TRUE(guide::buildGuide(test::smallGuide(), file("update-20170301-20170322.db"), ""));
  std::ofstream(file("unreal.json")) << [&] {
    std::string json = test::fileContents(description_);
    json.replace(json.find("\"20170301\""), 10, "\"20171345\"");
    return json;
  }();
  ASSERT_TRUE(
      guide::buildPatch(std::vector<std::string>{"DELETE FROM offers"}, file("nodates.db")));
  const std::string out = file("out.db");
  const std::string same = " (the same file): nothing is written";
  auto notAPatch = [](const std::string& path, const std::string& why) {
    return path + " is not a patch (a plain SQLite file with its table of statements " +
           "updates(number, patch)): " + why;
  };

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      // An output that is one of the inputs.
      {{"apply", g, p, g}, 1, "the output " + g + " is the input " + g + same},
      {{"apply", g, p, p}, 1, "the output " + p + " is the input " + p + same},
      {{"patch", "20170301", "20170315", g, "--from", g},
       1,
       "the output " + g + " is the input " + g + same},
      {{"build", description_, description_},
       1,
       "the output " + description_ + " is the input " + description_ + same},
      {{"build", description_, file("linked.json")},
       1,
       "the output " + file("linked.json") + " is the input " + description_ + same},
      {{"apply", g, p, file("symlink.db")},
       1,
       "the output " + file("symlink.db") + " is the input " + g + same},
      {{"archive", p, p}, 1, "the output " + p + " is the input " + p + same},
      {{"synthetic", "3", file("key"), "--key-file", file("key")},
       1,
       "the output " + file("key") + " is the input " + file("key") + same},
      // Dates: days of the calendar, FROM before TO.
      {{"patch", "20170315", "20170301", dir_.path()},
       2,
       "FROM 20170315 must come before TO 20170301"},
      {{"patch", "20170301", "20170301", dir_.path()},
       2,
       "FROM 20170301 must come before TO 20170301"},
      {{"patch", "20171345", "20171401", dir_.path()}, 2, "20171345 is not a date (YYYYMMDD)"},
      {{"patch", "20170229", "20170301", dir_.path()}, 2, "20170229 is not a date (YYYYMMDD)"},
      {{"synthetic", "3", dir_.path(), "--version-date", "20171345"},
       2,
       "--version-date 20171345 is not a date (YYYYMMDD)"},
      {{"build", file("unreal.json"), dir_.path()},
       1,
       "the version date 20171345 of " + file("unreal.json") + " is not a date (YYYYMMDD)"},
      // The guide a patch starts from is the guide of its FROM date.
      {{"apply", later, p, out},
       1,
       "the patch " + p + " starts from the guide of 20170301, and " + later +
           " is the guide of 20170315"},
      {{"patch", "20170301", "20170315", out, "--from", later},
       1,
       "the patch " + out + " starts from the guide of 20170301, and " + later +
           " is the guide of 20170315"},
      {{"apply", g, file("nodates.db"), out},
       1,
       "the patch name carries no dates (update-FROM-TO.db): " + file("nodates.db")},
      // Secrets that are empty, folders where a file is needed, inputs that are missing.
      {{"build", description_, out, "--key-file", file("empty")},
       1,
       "the key file " + file("empty") + " is empty: its first line is read"},
      {{"archive", p, dir_.path(), "--password-file", file("empty")},
       1,
       "the password file " + file("empty") + " is empty: its first line is read"},
      {{"build", description_, out, "--key-file", file("folder")},
       1,
       "the key file " + file("folder") + " is a folder, not a file"},
      {{"patch", "20170301", "20170315", out, "--file", file("folder")},
       1,
       "the statement file " + file("folder") + " is a folder, not a file"},
      {{"apply", file("folder"), p, out},
       1,
       "the guide " + file("folder") + " is a folder, not a file"},
      {{"publish", g, file("site"), "--base-url", "http://127.0.0.1:8000", "--patch",
        file("folder")},
       1,
       "the patch file " + file("folder") + " is a folder, not a file"},
      {{"archive", file("missing.db"), dir_.path()}, 1, "no patch file at " + file("missing.db")},
      // Archives of what is not a patch.
      {{"archive", file("update-20170301-20170320.db"), dir_.path()},
       1,
       notAPatch(file("update-20170301-20170320.db"), "it is not a plain SQLite file")},
      {{"archive", file("update-20170301-20170321.db"), dir_.path()},
       1,
       notAPatch(file("update-20170301-20170321.db"), "it is not a plain SQLite file")},
      {{"archive", file("update-20170301-20170322.db"), dir_.path()},
       1,
       notAPatch(file("update-20170301-20170322.db"), "it has no table updates")},
  };
  const auto before = snapshot(dir_.path());
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    SCOPED_TRACE(command);
    const test::ProgramResult result = tool(c.args);
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_THAT(result.err, HasSubstr("zarbuto-guide: " + c.says + "\n"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(snapshot(dir_.path()), before);
  }
}

// publish leaves the files of the folder that it did not make as they are and names them;
// re-publishing over a site of its own is the normal case and names nothing.
TEST_F(GuideToolTest, PublishNamesWhatItLeavesInTheFolder) {
  const std::string site = file("site");
  fs::create_directories(site + "/ios/old");
  std::ofstream(site + "/index.html") << "<p>Guides</p>";
  std::ofstream(site + "/ios/notes.txt") << "notes";
  const std::vector<std::string> publish = {
      "publish", file("zarbuto-20170315.db"),        site, "--base-url", "http://127.0.0.1:8000",
      "--patch", file("update-20170301-20170315.db")};
  const test::ProgramResult first = tool(publish);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out,
            "wrote " + site + "/ios/zarbuto-20170315.db\nwrote " + site +
                "/ios/u2/update-20170301-20170315.zip\nwrote " + site + "/ios/last.txt\nleft in " +
                site + " as they were, not made by publish: index.html ios/notes.txt ios/old/\n");
  EXPECT_EQ(test::fileContents(site + "/index.html"), "<p>Guides</p>");
  EXPECT_EQ(test::fileContents(site + "/ios/notes.txt"), "notes");

  fs::remove_all(site + "/ios/old");
  fs::remove(site + "/ios/notes.txt");
  fs::remove(site + "/index.html");
  // An earlier guide stays beside the new one, as phones may still be fetching it.
  fs::copy_file(file("zarbuto-20170301.db"), site + "/ios/zarbuto-20170301.db");
  const test::ProgramResult again = tool(publish);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_THAT(again.out, testing::EndsWith("/ios/last.txt\n"));
  EXPECT_EQ(test::fileContents(site + "/ios/zarbuto-20170315.db"),
            test::fileContents(file("zarbuto-20170315.db")));
}

}  // namespace
