// The zarbuto-guide program as a publisher runs it: what it refuses, it refuses before writing
// anything (every file of the working folder keeps its bytes, and nothing is left in its
// temporary folder), saying what was wrong and which file, with status 2 for arguments that make
// no form and 1 for a refusal; a file it cannot write is named with the system's reason.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "database/DateFormatters.h"
#include "database/UpdateInfo.h"
#include "guide/GuideBuilder.h"
#include "guide/ScratchFolder.h"
#include "support/BuildPaths.h"
#include "support/EndedScratch.h"
#include "support/GuideFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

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
    fs::create_directory(file("tmp"));
    std::ofstream(file("empty"));
    std::ofstream(file("key")) << test::kTestGuideKey << "\n";
    // A site serving the guide of 15 March, and another guide of that date.
    ASSERT_TRUE(guide::publishUpdateFolder(
        file("zarbuto-20170315.db"), file("served"), "http://127.0.0.1:8000", {},
        std::string(test::kTestGuideKey), std::string(kArchivePassword)));
    sample.extraStatements = {"UPDATE restaurants SET name='La Guarida' WHERE id=1"};
    ASSERT_TRUE(guide::buildGuide(sample, file("other/zarbuto-20170315.db"), test::kTestGuideKey));
  }

  std::string file(const std::string& name) const {
    fs::create_directories(fs::path(dir_.file(name)).parent_path());
    return dir_.file(name);
  }

  // The program, its temporary folder (TMPDIR) in the working folder; `prefix` runs before it
  // (a shell line that limits it, a program that runs it as another user).
  test::ProgramResult tool(const std::vector<std::string>& args,
                           const std::vector<std::string>& prefix = {}) const {
    test::ProgramRun run;
    run.path = prefix.empty() ? program() : prefix.front();
    if (!prefix.empty()) run.args.assign(prefix.begin() + 1, prefix.end());
    if (!prefix.empty()) run.args.push_back(program());
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword},
                       {"TMPDIR", dir_.file("tmp")}};
    return test::runProgram(run);
  }
  static std::string program() { return test::binaryDir() + "/bin/zarbuto-guide"; }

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
  // A patch to a far date, and the name of an archive of other dates.
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{"UPDATE extras SET val='99991231' WHERE key='version_date'"},
      file("update-20300101-99991231.db")));
  const std::string otherDates = file("served/ios/u2/update-20300101-20300201.zip");
  // A guide whose offers are a table without rowid: phones would not take it.
  guide::GuideDescription reshaped = guide::GuideDescription::fromJsonFile(description_);
  reshaped.setVersionDate("20170401");
  reshaped.extraStatements = {
      "CREATE TABLE o AS SELECT * FROM offers", "DROP TABLE offers",
      "CREATE TABLE offers(id INTEGER PRIMARY KEY, restaurant_id INTEGER, name TEXT, name_en "
      "TEXT, description TEXT, description_en TEXT, price REAL, valid_from TEXT, valid_to TEXT) "
      "WITHOUT ROWID",
      "INSERT INTO offers SELECT * FROM o", "DROP TABLE o"};
  const std::string withoutRowid = file("reshaped/zarbuto-20170401.db");
  ASSERT_TRUE(guide::buildGuide(reshaped, withoutRowid, test::kTestGuideKey));
  const std::string served = file("served");
  const std::string other = file("other/zarbuto-20170315.db");
  const std::string url = "http://127.0.0.1:8000";
  const std::string out = file("out.db");
  const std::string same = " (the same file): nothing is written";
  const std::string form = "\n(zarbuto-guide --help lists the forms)";
  auto notAPatch = [](const std::string& path, const std::string& why) {
    return path + " is not a patch (a plain SQLite file with its table of statements " +
           "updates(number, patch)): " + why;
  };
  // A description without a version date; a second guide of 1 March and a second patch of the
  // same dates.
  std::ofstream(file("undated.json")) << [&] {
    std::string json = test::fileContents(description_);
    const std::string dated = "{\"key\": \"version_date\", \"val\": \"20170301\"},";
    json.erase(json.find(dated), dated.size());
    return json;
  }();
  fs::copy_file(g, file("copy/zarbuto-20170301.db"));
  fs::copy_file(p, file("copy/update-20170301-20170315.db"));
  // Sites whose last.txt phones read as serving 1 April (with a blank before the date that the
  // app trims), that they do not read at all, that serve the guide of 15 March under another
  // name or from elsewhere, or that hold a guide of 15 March while serving another date.
  const auto site = [&](const std::string& name, const std::string& info) {
    std::ofstream(file(name + "/ios/last.txt"), std::ios::binary) << info;
    return file(name);
  };
  const std::string april = "20170401|" + url + "/ios/zarbuto-20170401.db\n";
  const std::vector<std::string> blanked = {site("nbsp", "\u00a0" + april),
                                            site("vtab", "\v" + april), site("ff", "\f" + april),
                                            site("ls", "\u2028" + april)};
  const std::string unread = site("unread", "20170401 " + url + "/ios/zarbuto-20170401.db\n");
  const std::string dashed = site("dashed", "2017-04-01|" + url + "/ios/zarbuto-20170401.db\n");
  const std::string longer = site("longer", april + std::string(4096, '\n'));
  const std::string named = site("named", "20170315|" + url + "/ios/guide-march.db\n");
  fs::copy_file(later, named + "/ios/guide-march.db");
  const std::string elsewhere = site("elsewhere", "20170315|http://192.0.2.1/guides/march.db\n");
  const std::string held = site("held", "20170301|" + url + "/ios/zarbuto-20170301.db\n");
  fs::copy_file(g, held + "/ios/zarbuto-20170301.db");
  fs::copy_file(later, held + "/ios/zarbuto-20170315.db");
  const std::string unknown =
      ": what the site serves is not known, so nothing is published (mend or remove it; --force "
      "does not change that)";
  const std::string keep =
      ": phones that took it would keep it, so a changed guide needs a new date: nothing is "
      "published (--force publishes it anyway)";

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  std::vector<Case> cases = {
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
      // Names that do not carry the patch's dates: apply, publish and phones read them.
      {{"archive", file("update-20300101-99991231.db"), otherDates},
       1,
       "the archive " + otherDates +
           " is not named update-20300101-99991231.zip, the name the app asks for the patch " +
           file("update-20300101-99991231.db") +
           " and the only one it takes its entry from: name it so, or give a folder"},
      {{"archive", p, file("p.zip")},
       1,
       "the archive " + file("p.zip") +
           " is not named update-20170301-20170315.zip, the name the app asks for the patch " + p +
           " and the only one it takes its entry from: name it so, or give a folder"},
      {{"archive", file("nodates.db"), file("update-20170301-20170315.zip")},
       1,
       "the patch name carries no dates (update-FROM-TO.db): " + file("nodates.db")},
      {{"patch", "20170301", "20170315", file("p.db")},
       1,
       "the name of " + file("p.db") +
           " does not carry the patch's dates (it must end in 20170301-20170315.db, as "
           "update-20170301-20170315.db does): apply, publish and the app read a patch's dates "
           "from its name; name it so, or give a folder"},
      {{"patch", "20170301", "20170315", file("update-20170301-20170401.db")},
       1,
       "the name of " + file("update-20170301-20170401.db") +
           " does not carry the patch's dates (it must end in 20170301-20170315.db, as "
           "update-20170301-20170315.db does): apply, publish and the app read a patch's dates "
           "from its name; name it so, or give a folder"},
      // What the site serves: not an older guide, not another guide under the served date.
      {{"publish", g, served, "--base-url", url},
       1,
       "the site " + served + " serves the guide of 20170315, and " + g +
           " is the guide of 20170301, an older one: nothing is published (--force publishes "
           "it anyway)"},
      {{"publish", other, served, "--base-url", url},
       1,
       "the site " + served + " serves another guide under 20170315 (" + served +
           "/ios/zarbuto-20170315.db is not " + other +
           "): phones that took it would keep it, so a changed guide needs a new date: nothing "
           "is published (--force publishes it anyway)"},
      // What the site serves is read as phones read it: a last.txt it does not read (not
      // update info, too long) refuses any publish. (Dates after blanks the app trims: below.)
      {{"publish", later, unread, "--base-url", url, "--force"},
       1,
       "the update-info file " + unread +
           "/ios/last.txt does not read as the app reads it (update info must have a single "
           "'|')" +
           unknown},
      {{"publish", later, dashed, "--base-url", url, "--force"},
       1,
       "the update-info file " + dashed +
           "/ios/last.txt does not read as the app reads it (its date is not a day written "
           "YYYYMMDD)" +
           unknown},
      {{"publish", later, longer, "--base-url", url, "--force"},
       1,
       "the update-info file " + longer +
           "/ios/last.txt is longer than the 4096 bytes the app reads" + unknown},
      // Another guide under a date the site serves (the file its address names, whatever its
      // name, or an address outside the site), or under a date it holds a guide of.
      {{"publish", other, named, "--base-url", url},
       1,
       "the site " + named + " serves another guide under 20170315 (" + named +
           "/ios/guide-march.db is not " + other + ")" + keep},
      {{"publish", other, elsewhere, "--base-url", url},
       1,
       "the site " + elsewhere +
           " serves the guide of 20170315 from http://192.0.2.1/guides/march.db, which " +
           elsewhere + "/ios does not hold: it cannot be compared with " + other +
           ", and phones that took it would keep it, so a changed guide needs a new date: "
           "nothing is published (--force publishes it anyway)"},
      {{"publish", other, held, "--base-url", url},
       1,
       "the site " + held + " holds another guide of 20170315 (" + held +
           "/ios/zarbuto-20170315.db is not " + other + ")" + keep},
      // Options that exclude each other, or one value given twice, make no form.
      {{"synthetic", "3", out, "--plain", "--key-file", file("key")},
       2,
       "--plain and --key-file exclude each other" + form},
      {{"build", description_, out, "--key-file", file("key"), "--plain"},
       2,
       "--plain and --key-file exclude each other" + form},
      {{"apply", g, p, out, "--plain", "--key-file", file("key")},
       2,
       "--plain and --key-file exclude each other" + form},
      {{"synthetic", "3", out, "--seed", "1", "--seed", "2"},
       2,
       "--seed is given more than once: it takes one value" + form},
      {{"patch", "20170301", "20170315", dir_.path(), "--from", g, "--from", g},
       2,
       "--from is given more than once: it takes one value" + form},
      {{"publish", later, file("site"), "--base-url", url, "--base-url", "http://127.0.0.1:9000"},
       2,
       "--base-url is given more than once: it takes one value" + form},
      {{"archive", p, dir_.path(), "--password-file", file("key"), "--password-file", file("key")},
       2,
       "--password-file is given more than once: it takes one value" + form},
      // A description gives its date; a patch starts from one guide of its date, and one
      // archive holds the patch of its dates.
      {{"build", file("undated.json"), dir_.path()},
       1,
       file("undated.json") +
           " gives no version date (the extra \"version_date\", YYYYMMDD): the app reads a "
           "guide's date from it, and its file name carries it"},
      {{"publish", later, file("site"), "--base-url", url, "--patch", p, "--from", g, "--from",
        file("copy/zarbuto-20170301.db")},
       1,
       "--from " + g + " and --from " + file("copy/zarbuto-20170301.db") +
           " are both guides of 20170301: a patch from 20170301 starts from one of them"},
      {{"publish", later, file("site"), "--base-url", url, "--patch", p, "--patch",
        file("copy/update-20170301-20170315.db")},
       1,
       "--patch " + p + " and --patch " + file("copy/update-20170301-20170315.db") +
           " are both patches from 20170301 to 20170315: one archive, "
           "update-20170301-20170315.zip, holds the one phones take"},
      // A guide the app would not take, as its own check says.
      {{"publish", withoutRowid, served, "--base-url", url},
       1,
       "the guide " + withoutRowid +
           " holds what the app cannot read as its tables (offers is a table without rowid): the "
           "app "
           "would not use it"},
      // A publish whose --from is no guide, or starts no patch, is refused; a --base-url that
      // the app would not read as an http or https address makes no form.
      {{"publish", later, served, "--base-url", url, "--patch", p, "--from", description_},
       1,
       "cannot read the version date of " + description_ + " (not a guide, or another key)"},
      {{"publish", later, served, "--base-url", url, "--from", g},
       1,
       "--from " + g + " is the guide of 20170301, which none of the patches starts from"},
      {{"publish", later, served, "--base-url", "ftp://x"},
       2,
       "--base-url must be an http or https address the app reads: ftp://x" + form},
      {{"publish", later, served, "--base-url", "http://127.0.0.1:99999"},
       2,
       "--base-url must be an http or https address the app reads: http://127.0.0.1:99999" + form},
      {{"publish", later, served, "--base-url", "https:/127.0.0.1/site"},
       2,
       "--base-url must be an http or https address the app reads: https:/127.0.0.1/site" + form},
      {{"publish", later, served, "--base-url", "http://127.0.0.1:8000/?site"},
       2,
       "--base-url must be an http or https address without a query or fragment: "
       "http://127.0.0.1:8000/?site" +
           form},
      // Numbers out of their range make no form.
      {{"synthetic", "4294967297", out},
       2,
       "N must be a whole number from 0 to 1000000: 4294967297"},
      {{"synthetic", "2147483648", out},
       2,
       "N must be a whole number from 0 to 1000000: 2147483648"},
      {{"synthetic", "-1", out}, 2, "N must be a whole number from 0 to 1000000: -1"},
      {{"synthetic", " 3", out}, 2, "N must be a whole number from 0 to 1000000:  3"},
      {{"synthetic", "3", out, "--picture-bytes", "99999999999"},
       2,
       "--picture-bytes must be a whole number from 0 to 16777216: 99999999999"},
      {{"synthetic", "1000", out, "--picture-bytes", "16777216"},
       2,
       "N × --picture-bytes must be at most 1073741824 (a synthetic guide's pictures are made "
       "in memory): 1000 × 16777216 is 16777216000"},
      {{"synthetic", "3", out, "--long-texts", "99999999999"},
       2,
       "--long-texts must be a whole number from 0 to 10000000: 99999999999"},
      {{"synthetic", "3", out, "--long-cuisines", "1e9"},
       2,
       "--long-cuisines must be a whole number from 0 to 10000000: 1e9"},
      {{"synthetic", "3", out, "--seed", "18446744073709551616"},
       2,
       "--seed must be a whole number from 0 to 18446744073709551615: 18446744073709551616"},
      {{"build", description_, out, "--bogus", "x"}, 2, "unknown option --bogus" + form},
      // An option without its value at the end: an unknown one is said as unknown.
      {{"synthetic", "3", out, "--bogus"}, 2, "unknown option --bogus" + form},
      {{"synthetic", "3", out, "--seed"}, 2, "missing value for --seed" + form},
      {{"patch", "20170301", "20170315"}, 2, "wrong number of arguments" + form},
  };
  for (const std::string& blanks : blanked) {
    cases.push_back({{"publish", later, blanks, "--base-url", url},
                     1,
                     "the site " + blanks + " serves the guide of 20170401, and " + later +
                         " is the guide of 20170315, an older one: nothing is published (--force "
                         "publishes it anyway)"});
  }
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

// The help comes for --help or -h anywhere (after a form too), with status 0 and nothing
// written; help that cannot be written is a write failure, with the system's reason.
TEST_F(GuideToolTest, HelpIsGivenWhereverItIsAskedForAndAFailedWriteIsSaid) {
  const std::string g = file("zarbuto-20170301.db");
  const auto before = snapshot(dir_.path());
  const std::vector<std::vector<std::string>> asks = {
      {"--help"},
      {"-h"},
      {"help"},
      {"build", "--help"},
      {"publish", g, file("site"), "--base-url", "http://127.0.0.1:8000", "-h"},
      {"synthetic", "3", file("out.db"), "--help"},
  };
  for (const auto& args : asks) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const test::ProgramResult result = tool(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, testing::StartsWith("zarbuto-guide: makes guide database files"));
    EXPECT_THAT(result.out, HasSubstr("\nThe exit status is 0 when every file was written;"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(snapshot(dir_.path()), before);
  }

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to write the help into";
  const test::ProgramResult full =
      tool({"--help"}, {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err,
            "zarbuto-guide: cannot write the help to the standard output: No space left on "
            "device\n");
  // Into a pipe whose reader has gone (the program starts with SIGPIPE's default action, as from
  // a shell).
  const test::ProgramResult closed =
      tool({"--help"}, {"/usr/bin/env", "python3", "-c",
                        "import os, signal, sys\n"
                        "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
                        "reader, writer = os.pipe()\n"
                        "os.close(reader)\n"
                        "os.dup2(writer, 1)\n"
                        "os.execv(sys.argv[1], sys.argv[1:])\n"});
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_EQ(closed.err,
            "zarbuto-guide: cannot write the help to the standard output: Broken pipe\n");
}

// What a run leaves: scratch folders anywhere under `folder`, and the entries of its temporary
// folder.
std::vector<std::string> leftBehind(const std::string& folder) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const std::string parent = entry.path().parent_path().filename().string();
    if (name.starts_with(".zarbuto-guide-run-") || parent == "tmp") {
      left.push_back(entry.path().string());
    }
  }
  return left;
}

// A file that cannot be written (no such folder, a file-size limit, no permission) is named as the
// publisher gave it, with the system's reason; the status is 1, and nothing is left beside it or
// in the temporary folder.
TEST_F(GuideToolTest, AWriteFailureNamesTheFileAndTheSystemsReason) {
  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string later = file("zarbuto-20170315.db");
  const std::string url = "http://127.0.0.1:8000";
  const std::string missing = dir_.path() + "/missing";
  std::ofstream(file("notafolder")) << "a file";
  // sh's ulimit -f counts blocks of 512 bytes: 32 KiB, less than a guide.
  const std::vector<std::string> limited = {"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$@\""};
  // A folder the program may not write into: as root, it runs as nobody.
  fs::create_directory(file("locked"));
  fs::permissions(file("locked"), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
  fs::permissions(dir_.path(),
                  fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  fs::perm_options::add);
  const std::vector<std::string> other =
      ::geteuid() == 0 ? std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534",
                                                  "--regid=65534", "--clear-groups", "--"}
                       : std::vector<std::string>{};
  if (::geteuid() != 0)
    fs::permissions(file("locked"), fs::perms::owner_write, fs::perm_options::remove);
  const std::string locked = file("locked");
  const std::string absent = ": No such file or directory\n";
  const std::string tooLarge = ": File too large\n";
  const std::string denied = ": Permission denied\n";
  // A name longer than a file system takes (255 bytes), as a file and as a folder of OUT.
  const std::string tooLong = ": File name too long\n";
  const std::string longName = dir_.path() + "/" + std::string(300, 'n');
  // A patch larger than the file-size limit, made in the temporary folder before it is checked.
  const std::string largeStatement =
      "UPDATE restaurants SET name='" + std::string(40'000, 'x') + "' WHERE id=1";

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> prefix;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"build", description_, missing + "/g.db"},
       {},
       "cannot write " + missing + "/g.db" + absent},
      {{"synthetic", "3", missing + "/s.db"}, {}, "cannot write " + missing + "/s.db" + absent},
      {{"patch", "20170301", "20170315", missing + "/update-20170301-20170315.db"},
       {},
       "cannot write " + missing + "/update-20170301-20170315.db" + absent},
      {{"apply", g, p, missing + "/new.db"}, {}, "cannot write " + missing + "/new.db" + absent},
      {{"archive", p, missing + "/update-20170301-20170315.zip"},
       {},
       "cannot write " + missing + "/update-20170301-20170315.zip" + absent},
      {{"publish", later, file("notafolder") + "/site", "--base-url", url},
       {},
       "cannot make the folder " + file("notafolder") + "/site: Not a directory\n"},
      {{"build", description_, file("big.db")},
       limited,
       "cannot write " + file("big.db") + tooLarge},
      {{"synthetic", "300", file("big.db")}, limited, "cannot write " + file("big.db") + tooLarge},
      {{"apply", g, p, file("big.db")}, limited, "cannot write " + file("big.db") + tooLarge},
      {{"publish", later, file("site"), "--base-url", url},
       limited,
       "cannot write " + file("site") + "/ios/zarbuto-20170315.db" + tooLarge},
      // The copy that a check runs on, in the temporary folder: no reason to force anything.
      {{"patch", "20170301", "20170315", dir_.path(), "--from", g},
       limited,
       "the patch " + dir_.path() + "/update-20170301-20170315.db cannot be checked: cannot copy " +
           g + " to " + file("tmp") + "/zarbuto-guide-run-"},
      {{"build", description_, locked + "/g.db"},
       other,
       "cannot write " + locked + "/g.db" + denied},
      {{"apply", g, p, locked + "/new.db"}, other, "cannot write " + locked + "/new.db" + denied},
      {{"archive", p, locked},
       other,
       "cannot write " + locked + "/update-20170301-20170315.zip" + denied},
      {{"publish", later, locked + "/site", "--base-url", url},
       other,
       "cannot make the folder " + locked + "/site" + denied},
      {{"patch", "20170301", "20170315", dir_.path(), "--statement", largeStatement},
       limited,
       "cannot write " + dir_.path() +
           "/update-20170301-20170315.db: File too large (in the "
           "temporary folder " +
           file("tmp") + ", where it is made and checked first)\n"},
      {{"synthetic", "3", longName}, {}, "cannot write " + longName + tooLong},
      {{"build", description_, longName + "/g.db"},
       {},
       "cannot write " + longName + "/g.db" + tooLong},
      {{"patch", "20170301", "20170315", longName + "/update-20170301-20170315.db"},
       {},
       "cannot write " + longName + "/update-20170301-20170315.db" + tooLong},
      {{"apply", g, p, longName}, {}, "cannot write " + longName + tooLong},
      {{"archive", p, longName + "/update-20170301-20170315.zip"},
       {},
       "cannot write " + longName + "/update-20170301-20170315.zip" + tooLong},
      {{"publish", later, longName, "--base-url", url},
       {},
       "cannot make the folder " + longName + tooLong},
      {{"apply", longName, p, dir_.path()}, {}, "cannot read the guide " + longName + tooLong},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    SCOPED_TRACE(command);
    const test::ProgramResult result = tool(c.args, c.prefix);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_THAT(result.err, HasSubstr("zarbuto-guide: " + c.says));
    EXPECT_THAT(result.err, Not(HasSubstr("--force")));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(file("big.db")));
    EXPECT_EQ(leftBehind(dir_.path()), std::vector<std::string>{});
    // A failed first publish leaves no folder of the site either.
    EXPECT_FALSE(fs::exists(dir_.path() + "/site"));
    fs::remove_all(dir_.path() + "/site");
  }
}

// The tool removes only what it made: the scratch folder that a killed run left (with its lock
// file), in a site, beside an output and in the temporary folder, saying so. A publisher's files
// and folders under names like the tool's stay, whatever their names; those that an earlier
// version of the tool may have left are named.
TEST_F(GuideToolTest, OnlyItsOwnFilesAreRemovedAndEachRemovalIsSaid) {
  const std::string served = file("served");
  const std::string ios = served + "/ios";
  const std::string out = file("out/guide.db");
  const std::vector<std::string> publishers = {
      ios + "/last.txt.tmp-backup",
      ios + "/zarbuto-20170315.db.tmp-keep",
      ios + "/last.txt.tmp-4242-1",
      ios + "/.zarbuto-guide-run-mine/notes.txt",
      ios + "/.zarbuto-guide-run-Ab12Cd/notes.txt",
      out + ".tmp-notes",
      out + ".tmp-4242-1",
      file("tmp/zarbuto-guide-run-keep/notes.txt"),
  };
  for (const std::string& path : publishers) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "mine";
  }
  const fs::path inSite = test::endedScratchFolder(ios, guide::kOutputScratchPrefix);
  const fs::path besideOut = test::endedScratchFolder(file("out"), guide::kOutputScratchPrefix);
  const fs::path temporary = test::endedScratchFolder(file("tmp"), guide::kTemporaryScratchPrefix);
  for (const fs::path& ended : {inSite, besideOut, temporary}) ASSERT_FALSE(ended.empty());
  const std::string killed =
      ": the scratch folder of a zarbuto-guide run that ended before it could remove it "
      "(killed)\n";

  const test::ProgramResult published =
      tool({"publish", file("zarbuto-20170315.db"), served, "--base-url", "http://127.0.0.1:8000"});
  EXPECT_EQ(published.exitCode, 0) << published.err;
  EXPECT_EQ(published.out,
            "removed " + temporary.string() + killed + "removed " + inSite.string() + killed +
                "wrote " + ios + "/zarbuto-20170315.db\nwrote " + ios + "/last.txt\nleft in " +
                served +
                " as they were, not made by publish: ios/.zarbuto-guide-run-Ab12Cd/ "
                "ios/.zarbuto-guide-run-mine/ ios/last.txt.tmp-4242-1 ios/last.txt.tmp-backup "
                "ios/zarbuto-20170315.db.tmp-keep\n");
  const test::ProgramResult made = tool({"synthetic", "3", out});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.out, "removed " + besideOut.string() + killed + "wrote " + out + "\nleft beside " +
                          out +
                          " as they were, not made by this run (an earlier zarbuto-guide killed "
                          "while it wrote there leaves such names): guide.db.tmp-4242-1\n");
  for (const std::string& path : publishers) EXPECT_EQ(test::fileContents(path), "mine") << path;
  for (const fs::path& ended : {inSite, besideOut, temporary}) {
    EXPECT_FALSE(fs::exists(ended)) << ended;
    EXPECT_FALSE(fs::exists(ended.string() + ".lock")) << ended;
  }
}

// A site goes forward: the guide it serves may be published again, but an older guide, or
// another guide under the date it serves, only with --force, which says what it does.
TEST_F(GuideToolTest, ASiteGoesBackOrChangesUnderItsDateOnlyWithForce) {
  const std::string served = file("served");
  const std::string url = "http://127.0.0.1:8000";
  const std::string other = file("other/zarbuto-20170315.db");
  const test::ProgramResult again =
      tool({"publish", file("zarbuto-20170315.db"), served, "--base-url", url});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");

  const test::ProgramResult changed =
      tool({"publish", other, served, "--base-url", url, "--force"});
  EXPECT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_EQ(changed.err, "zarbuto-guide: warning: the site " + served +
                             " serves another guide under 20170315 (" + served +
                             "/ios/zarbuto-20170315.db is not " + other +
                             "): phones that took it would keep it, so a changed guide needs a "
                             "new date (--force)\n");
  EXPECT_EQ(test::fileContents(served + "/ios/zarbuto-20170315.db"), test::fileContents(other));

  const std::string older = file("zarbuto-20170301.db");
  const test::ProgramResult back = tool({"publish", older, served, "--base-url", url, "--force"});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.err, "zarbuto-guide: warning: the site " + served +
                          " serves the guide of 20170315, and " + older +
                          " is the guide of 20170301, an older one (--force)\n");
  EXPECT_EQ(test::fileContents(served + "/ios/last.txt"),
            "20170301|" + url + "/ios/zarbuto-20170301.db\n");
  EXPECT_EQ(leftBehind(dir_.path()), std::vector<std::string>{});
}

// publish leaves the files of the folder that it did not make as they are and names them;
// re-publishing over a site of its own is the normal case and names nothing.
TEST_F(GuideToolTest, PublishNamesWhatItLeavesInTheFolder) {
  const std::string site = file("site");
  fs::create_directories(site + "/ios/old");
  std::ofstream(site + "/index.html") << "<p>Guides</p>";
  std::ofstream(site + "/ios/notes.txt") << "notes";
  const std::vector<std::string> publish = {"publish",
                                            file("zarbuto-20170315.db"),
                                            site,
                                            "--base-url",
                                            "http://127.0.0.1:8000",
                                            "--patch",
                                            file("update-20170301-20170315.db"),
                                            "--from",
                                            file("zarbuto-20170301.db")};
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

// The base URL is read as the app reads the address under it (an upper-case scheme it reads),
// and the last.txt written reads back, with the app's own reader, as the guide's date and
// address.
TEST_F(GuideToolTest, ABaseURLIsTakenAsTheAppReadsIt) {
  const std::string site = file("site");
  const test::ProgramResult result = tool(
      {"publish", file("zarbuto-20170315.db"), site, "--base-url", "HTTP://127.0.0.1:8000/g/"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string info = test::fileContents(site + "/ios/last.txt");
  EXPECT_EQ(info, "20170315|HTTP://127.0.0.1:8000/g/ios/zarbuto-20170315.db\n");
  std::string message;
  const std::optional<UpdateInfo> read = readUpdateInfo(info, message);
  ASSERT_TRUE(read) << message;
  EXPECT_EQ(dateFormatterA().stringFromDate(read->versionDate), "20170315");
  EXPECT_EQ(read->url.absoluteString(), "HTTP://127.0.0.1:8000/g/ios/zarbuto-20170315.db");
}

// A guide is checked as the app checks one it downloaded. One that does not read whole (a page
// damaged, a file that ends inside a page, or damage in the guide a patch starts from) is never
// published, --force or not; one the app would refuse (no row answers its probe) only with
// --force, which says so.
TEST_F(GuideToolTest, OnlyAGuideThatReadsWholeIsPublished) {
  const std::string later = file("zarbuto-20170315.db");
  const std::string url = "http://127.0.0.1:8000";
  const std::string site = file("site");
  const auto damaged = [&](const std::string& from, const std::string& to) {
    std::string bytes = test::fileContents(from);
    bytes.replace(50200, 8, std::string(8, '\0'));
    std::ofstream(file(to), std::ios::binary) << bytes;
    return file(to);
  };
  const std::string zeroed = damaged(later, "zeroed/zarbuto-20170315.db");
  const std::string zeroedFrom = damaged(file("zarbuto-20170301.db"), "zeroed/zarbuto-20170301.db");
  std::ofstream(file("cut/zarbuto-20170315.db"), std::ios::binary)
      << test::fileContents(later) << "tail";
  const std::string cut = file("cut/zarbuto-20170315.db");
  const std::string p = file("update-20170301-20170315.db");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"publish", zeroed, site, "--base-url", url, "--force"},
       "zarbuto-guide: the guide " + zeroed + " does not read whole: "},
      {{"publish", cut, site, "--base-url", url, "--force"},
       "zarbuto-guide: the guide " + cut + " does not read whole: it ends inside a page (" +
           std::to_string(fs::file_size(cut)) + " bytes)\n"},
      {{"publish", later, site, "--base-url", url, "--patch", p, "--from", zeroedFrom, "--force"},
       "does not read whole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const test::ProgramResult result = tool(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, HasSubstr(c.says));
    EXPECT_THAT(result.err, Not(HasSubstr("(--force)")));
    EXPECT_THAT(result.err, testing::EndsWith("\nNothing is published.\n"));
    EXPECT_FALSE(fs::exists(site));
  }

  guide::GuideDescription sample = guide::GuideDescription::fromJsonFile(description_);
  sample.setVersionDate("20170315");
  sample.price_ranks.clear();
  ASSERT_TRUE(
      guide::buildGuide(sample, file("probeless/zarbuto-20170315.db"), test::kTestGuideKey));
  const std::string probeless = file("probeless/zarbuto-20170315.db");
  const std::string refusal = "the guide " + probeless +
                              " answers no probe (no row in price_ranks): the app would not use it";
  const test::ProgramResult refused = tool({"publish", probeless, site, "--base-url", url});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "zarbuto-guide: " + refusal +
                             "\nNothing is published (--force publishes it anyway).\n");
  EXPECT_FALSE(fs::exists(site));
  const test::ProgramResult forced =
      tool({"publish", probeless, site, "--base-url", url, "--force"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.err, "zarbuto-guide: warning: " + refusal + " (--force)\n");
  EXPECT_EQ(test::fileContents(site + "/ios/zarbuto-20170315.db"), test::fileContents(probeless));
  // The guide is checked while its patches are: what its check finds is still said first.
  fs::remove_all(site);
  const test::ProgramResult both = tool({"publish", probeless, site, "--base-url", url, "--patch",
                                         p, "--from", file("zarbuto-20170301.db")});
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_THAT(both.err,
              testing::StartsWith("zarbuto-guide: " + refusal + "\nzarbuto-guide: the patch " + p +
                                  " does not lead to the published guide: "));
  EXPECT_FALSE(fs::exists(site));

  // A guide that holds more than any guide may (a name longer than any place's) is one the app
  // would refuse too.
  guide::GuideDescription swollen = guide::GuideDescription::fromJsonFile(description_);
  swollen.setVersionDate("20170401");
  swollen.restaurants.at(0).name = std::string(300 * 1024, 'a');
  const std::string big = file("swollen/zarbuto-20170401.db");
  ASSERT_TRUE(guide::buildGuide(swollen, big, test::kTestGuideKey));
  const test::ProgramResult over = tool({"publish", big, site, "--base-url", url});
  EXPECT_EQ(over.exitCode, 1);
  EXPECT_THAT(over.err, HasSubstr("restaurants.name holds a text of 307200 bytes"));
  EXPECT_THAT(over.err,
              testing::EndsWith("\nNothing is published (--force publishes it anyway).\n"));
}

// A failure of this machine while the app's checks run (here too few files may be open: ulimit
// -n) is named as such, never as the app's refusal, and what could not be checked is neither
// published nor written, --force or not; what is written was checked whole.
TEST_F(GuideToolTest, AFailureOfThisMachineIsNeverTakenForTheAppsRefusal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own checks need open files (UndefinedBehaviorSanitizer's "
                  "check of a dynamic type opens a pipe), which the limit takes away; the e2e "
                  "case of a temporary folder that fills up runs under them";
#endif
  const std::string p = file("update-20170301-20170315.db");
  const std::string g = file("zarbuto-20170301.db");
  const std::string site = file("site");
  const std::string made = file("made");
  fs::create_directory(made);
  const auto fewFiles = [](int most) {
    return std::vector<std::string>{"/bin/sh", "-c",
                                    "ulimit -n " + std::to_string(most) + " && exec \"$0\" \"$@\""};
  };
  // Each form under limits from too few to start to enough for everything: the limit that meets
  // the app's checks differs with the form and with what the run keeps open.
  struct Case {
    std::vector<std::string> args;
    std::string output;  // what it writes when it can
  };
  const std::vector<Case> cases = {
      {{"publish", file("zarbuto-20170315.db"), site, "--base-url", "http://127.0.0.1:8000",
        "--patch", p, "--from", g, "--force"},
       site},
      {{"patch", "20170301", "20170315", made, "--from", g, "--statement",
        "UPDATE restaurants SET name='La Guarida' WHERE id=1", "--force"},
       made + "/update-20170301-20170315.db"},
  };
  for (const Case& c : cases) {
    bool checkFailed = false;  // some limit was met while the app's checks ran
    for (int most = 5; most <= 16; ++most) {
      SCOPED_TRACE(c.args.front() + " with ulimit -n " + std::to_string(most));
      const test::ProgramResult result = tool(c.args, fewFiles(most));
      EXPECT_EQ(leftBehind(dir_.path()), std::vector<std::string>{});
      if (result.exitCode == 0) {
        // Checked whole: nothing to warn of.
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(fs::exists(c.output));
        fs::remove_all(c.output);
        continue;
      }
      EXPECT_EQ(result.exitCode, 1);
      EXPECT_THAT(result.err, Not(HasSubstr("would refuse")));
      EXPECT_THAT(result.err, Not(HasSubstr("--force")));
      EXPECT_FALSE(fs::exists(c.output));
      checkFailed = checkFailed || result.err.find(" on this machine") != std::string::npos;
    }
    EXPECT_TRUE(checkFailed) << c.args.front();
  }
}

}  // namespace
