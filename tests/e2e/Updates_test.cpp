// Obtaining and updating the guide as a person does: a fresh install downloads its guide from
// an update server (python3 -m http.server serving a folder laid out by zarbuto-guide
// publish) or takes one copied into Documents; the info screen updates the sample guide by a
// patch from that server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "guide/GuideBuilder.h"
#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr const char* kArchivePassword = "t3st-Arch1ve-pw";
// Steps of the engine a slow patch may take: tens of seconds of work in this build.
constexpr int64_t kSlowPatchWork = 3'000'000'000;

class UpdatesTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};
  }

  // The sample guide dated `date`, with the extra statements, at `path`.
  static void buildSample(const std::string& date, const std::string& path,
                          std::vector<std::string> statements = {}) {
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate(date);
    description.extraStatements = std::move(statements);
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, path, std::string(test::kTestGuideKey), &error))
        << error;
  }
  void publish(const std::string& guide, const std::vector<std::string>& patches = {}) {
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(guide, site_.path(), web_.url(), patches,
                                           std::string(test::kTestGuideKey),
                                           std::string(kArchivePassword), nullptr, &error))
        << error;
  }

  // The sample guide (20170301) in use, and the server publishing the guide of 20170315, which
  // renames the first place, with the patch that leads to it.
  void useSampleWithAPatchPublished() {
    copyInSampleGuide();
    const std::string rename = "UPDATE restaurants SET name='La Guarida Nueva' WHERE id=1";
    const std::string newer = files_.file("newer.db");
    buildSample("20170315", newer, {rename});
    const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
    ASSERT_TRUE(guide::buildPatch(
        std::vector<std::string>{rename,
                                 "UPDATE extras SET val='20170315' WHERE key='version_date'"},
        patch));
    publish(newer, {patch});
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

TEST_F(UpdatesTest, AFreshInstallDownloadsItsGuideFromTheUpdateServer) {
  const std::string guide = files_.file("sample.db");
  buildSample("20170301", guide);
  publish(guide);
  const auto run = runScript(
      "tap Download the guide\n"
      "tap Start\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.launchScreen,
            "window WTPage1ViewController status bar light\n"
            "screen WTPage1ViewController\n"
            "  screen WTSelectViewController\n"
            "    label \"Zarbuto needs its guide. How do you want to get it?\"\n"
            "    button \"Download the guide\"\n"
            "    button \"Copy it in with file sharing\"\n");
  // The script waits for the transfer: the guide is in, checked and open.
  EXPECT_EQ(run.step(0).screen,
            "window WTPage1ViewController status bar light\n"
            "screen WTPage1ViewController\n"
            "  screen WTDownloadViewController\n"
            "    label \"The guide is ready\"\n"
            "    label \"\u2713\"\n"
            "    button \"Start\"\n");
  EXPECT_THAT(run.step(1).screen, StartsWith("window SideMenuContainer"));
  EXPECT_THAT(run.step(1).screen, HasSubstr("screen BuscarViewController"));
  EXPECT_TRUE(std::filesystem::exists(home() + "/Documents/zarbuto-20170301.db"));
}

// The download page appears with its indeterminate bar, whose bouncer only decorates: a person
// is answered at once with the page as it stands, nothing named as still coming (the download is
// no part of the answer). The update info is held half-way, so the page stands still. Typed
// through a pipe on the real clock, in the plain build (tests/README.md).
TEST_F(UpdatesTest, TheDownloadPageAnswersWithItsBarAndWaitsForNoAnimation) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "typed on the real clock: the plain build runs it";
#endif
  test::TestHTTPServer server;
  test::TestHTTPServer::Answer held;
  held.body = "20170301|" + server.url("/ios/zarbuto-20170301.db") + std::string(100, ' ');
  held.holdAfter = 9;
  server.route("/ios/last.txt", held);
  environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", server.hostSetting()}};
  const auto typed =
      test::splitOutput(runTyped("tap Download the guide\nscreen\ntap Cancel\nquit\n"));
  server.release();
  EXPECT_EQ(typed.result.exitCode, 0) << typed.result.out << typed.result.err;
  ASSERT_EQ(typed.steps.size(), 3u) << typed.result.out;
  const std::string page =
      "window WTPage1ViewController status bar light\n"
      "screen WTPage1ViewController\n"
      "  screen WTDownloadViewController\n"
      "    label \"Downloading the guide\"\n"
      "    progress indeterminate\n"
      "    button \"Cancel\"\n";
  EXPECT_EQ(typed.step(0).answer, "tapped button \"Download the guide\"");
  EXPECT_EQ(typed.step(0).screen, page);
  EXPECT_EQ(typed.step(1).screen, page);
  EXPECT_THAT(typed.step(2).screen, HasSubstr("screen WTSelectViewController"));
}

TEST_F(UpdatesTest, ADownloadThatFindsNoUpdateInfoNamesTheAddressItTried) {
  // Nothing published: the server answers 404; then no server at all at the address.
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort());
  const std::pair<std::string, std::string> cases[] = {
      {web_.url(), "the server answered with code 404"},
      {closed, "Could not connect to the server."},
  };
  for (const auto& [host, reason] : cases) {
    SCOPED_TRACE(host);
    environment_[0].second = host;
    std::filesystem::remove_all(home());
    const auto run = runScript("tap Download the guide\n");
    const std::string failure =
        "The update information at " + host + "/ios/last.txt could not be read: " + reason;
    EXPECT_THAT(run.step(0).screen, HasSubstr("    label \"Error: " + failure + "\"\n"));
    // The console says it too, with the setting that names the update server.
    EXPECT_THAT(run.result.err, HasSubstr("Downloading the guide failed: " + failure +
                                          " (ZARBUTO_UPDATE_SERVER_HOST names the update server"));
  }
}

TEST_F(UpdatesTest, AGuideCopiedIntoDocumentsIsTakenOnceItIsWhole) {
  const std::string guide = files_.file("zarbuto-20170301.db");
  buildSample("20170301", guide);
  const auto run = runScript(
      "tap Copy it in with file sharing\n"
      "copy-in " +
      guide +
      "\n"
      "wait 3\n"
      "tap Start\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const std::string instructions =
      "window WTPage1ViewController status bar light\n"
      "screen WTPage1ViewController\n"
      "  screen WTiTunesViewController\n"
      "    label \"1. Connect your iPhone to your computer and open file sharing\"\n"
      "    label \"2. Go to the apps on the device\"\n"
      "    label \"3. In the shared files, choose the app Zarbuto\"\n"
      "    label \"4. Add the guide file (zarbuto-\u2026.db) to its documents\"\n";
  EXPECT_EQ(run.step(0).screen, instructions +
                                    "    spinner spinning\n"
                                    "    button \"Cancel\"\n");
  // The app saw half the file: it waits for the copy to end.
  EXPECT_EQ(run.step(1).answer, "copied zarbuto-20170301.db into Documents (" +
                                    std::to_string(std::filesystem::file_size(guide)) + " bytes)");
  EXPECT_EQ(run.step(1).screen, instructions +
                                    "    spinner spinning\n"
                                    "    label \"zarbuto-20170301.db is still arriving\u2026\"\n"
                                    "    button \"Cancel\"\n");
  // Whole and unchanged for a second: opened, and announced a second later.
  EXPECT_EQ(run.step(2).screen, instructions +
                                    "    label \"\u2713\"\n"
                                    "    button \"Start\"\n");
  EXPECT_THAT(run.step(3).screen, StartsWith("window SideMenuContainer"));
}

TEST_F(UpdatesTest, CopyInSaysWhyAFileIsNotTaken) {
  const std::string whole = files_.file("guide.db");
  buildSample("20170301", whole);
  // The same guide without its last 4 KB, under a name the app takes.
  const std::string cut = files_.file("zarbuto-20170301.db");
  std::filesystem::copy_file(whole, cut);
  std::filesystem::resize_file(cut, std::filesystem::file_size(whole) - 4096);
  std::filesystem::create_directory(files_.file("a folder"));
  const auto run = runScript(
      "tap Copy it in with file sharing\n"
      "copy-in " +
      files_.file("a folder") +
      "\n"
      "copy-in " +
      whole +
      "\n"
      "wait 2\n"
      "copy-in " +
      cut +
      "\n"
      "wait 3\n");
  // A folder is refused with its reason (a refused command fails the script, which goes on).
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
  EXPECT_EQ(run.step(1).answer,
            "copy-in refused: \"" + files_.file("a folder") + "\" is a folder, not a file");
  // A guide under a name the app does not take: the names it takes.
  EXPECT_THAT(run.step(3).screen,
              HasSubstr("    spinner spinning\n"
                        "    label \"guide.db is not taken: the app takes files whose name begins "
                        "with \u201czarbuto\u201d and ends in \u201c.db\u201d, or ends in "
                        "\u201c.zbq\u201d\"\n"));
  // A guide cut short is incomplete, not another key.
  EXPECT_THAT(run.step(5).screen,
              HasSubstr("    spinner spinning\n"
                        "    label \"zarbuto-20170301.db is incomplete or damaged\"\n"));
  EXPECT_THAT(run.result.out, Not(HasSubstr("another key")));
}

TEST_F(UpdatesTest, TheInfoScreenUpdatesTheSampleGuideByPatch) {
  ASSERT_NO_FATAL_FAILURE(useSampleWithAPatchPublished());
  const auto run = runScript(
      "tap [menu]\n"
      "tap Information\n"
      "tap Update\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  // The update checker asked the server at launch (it was reachable): a newer guide is known.
  EXPECT_THAT(run.step(1).screen,
              HasSubstr("row [0,1] \"Zarbuto App v1.0\" \"A newer guide is available\\n(version "
                        "1.0.20170301)\" button \"Update\"\n"));
  // The patch is fetched, unpacked and applied: the update row comes back with the new version.
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("row [0,1] \"Zarbuto App v1.0\" \"The guide is up to date\\n(version "
                        "1.0.20170315)\" \"\u2713\"\n"));
  EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/zarbuto-20170301.db"));
  EXPECT_TRUE(std::filesystem::exists(home() + "/Documents/zarbuto-20170315.db"));
}

// A script taps Update while the patch it fetches runs far longer than the script's work limit
// (a statement of heavy work; the script's clock stands still, so only the step bound would end
// it, and that bound is set to keep a run short even when an answer waits for the patch to the
// end). The answer waits no longer than the limit and says the work goes on; the answers after
// it do not wait for the patch again (were they to wait out the limit each, the patch would end
// by its bound within them, its refusal and no more "still coming", or the run would outlast its
// time); ending the script ends the app, and the patch stays pending. The limit leaves the
// commands before the tap time for their own work even in the sanitizer build.
TEST_F(UpdatesTest, AScriptsAnswerWaitsNoLongerThanItsLimitForASlowPatch) {
  copyInSampleGuide();
  std::string tables = "price_ranks t0";
  for (int i = 1; i < 16; ++i) tables += ", price_ranks t" + std::to_string(i);
  const std::string heavy = "UPDATE restaurants SET phone = (SELECT count(*) FROM " + tables + ")";
  const std::string newer = files_.file("newer.db");
  buildSample("20170315", newer);
  const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{heavy, "UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  publish(newer, {patch});
  std::filesystem::create_directories(home() + "/Library/Preferences");
  std::ofstream(home() + "/Library/Preferences/com.zarbuto.guide.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>max-patch-work</key><integer>"
      << kSlowPatchWork << "</integer></dict></plist>\n";

  constexpr int kLaterAnswers = 40;
  std::string script = "tap [menu]\ntap Information\ntap Update\n";
  for (int i = 0; i < kLaterAnswers; ++i) script += i % 2 == 0 ? "screen\n" : "wait 1\n";
  const auto run = runScript(script, {"--work-limit", "5"});
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  const std::string stillComing =
      "still coming: the app's work in the background (screen or wait 1 shows it)\n";
  ASSERT_EQ(run.steps.size(), size_t(3 + kLaterAnswers)) << run.result.out;
  for (size_t i = 2; i < run.steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THAT(run.step(i).screen, testing::EndsWith(stillComing));
    EXPECT_THAT(run.step(i).screen, Not(HasSubstr("up to date")));
  }
  EXPECT_THAT(run.result.err, Not(HasSubstr("The patch's")));
  EXPECT_THAT(run.result.err, HasSubstr("The app ended while the patch was applied: it is "
                                        "applied at the next launch\n"));
  EXPECT_TRUE(test::fileContents(home() + "/Documents/zarbuto-20170301.db") ==
              test::fileContents(sampleGuide()))
      << "the guide in use changed";
  EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/zarbuto-20170315.db"));
}

// A run ended after its patch transfer had finished and before it heard of it: the platform's
// transfer service kept the file, and at the next launch the system hands its events to the
// app. The patch comes in on the main interface, with no screen of the updates opened.
TEST_F(UpdatesTest, APatchThatArrivedAfterTheRunEndedIsAppliedAtTheNextLaunch) {
  ASSERT_NO_FATAL_FAILURE(useSampleWithAPatchPublished());
  const std::string archiveName = guide::patchArchiveName("20170301", "20170315");
  std::string archive;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(site_.path())) {
    if (entry.path().filename() == archiveName) archive = entry.path().string();
  }
  ASSERT_FALSE(archive.empty());
  const std::string address = web_.url() + archive.substr(site_.path().size());
  // What the transfer service keeps of a finished transfer the app has not heard of.
  const std::string session = home() + "/Library/URLSessions/com.zarbuto.Zarbuto.download_db";
  std::filesystem::create_directories(session);
  std::filesystem::copy_file(archive, session + "/1.download");
  const std::string size = std::to_string(std::filesystem::file_size(archive));
  std::ofstream(session + "/tasks.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>nextIdentifier</key><integer>2</integer>"
         "<key>sessionIdentifier</key><string>com.zarbuto.Zarbuto.download_db</string>"
         "<key>tasks</key><array><dict>"
         "<key>description</key><string>DownloadingPatch</string>"
         "<key>fileDelivered</key><false/>"
         "<key>identifier</key><integer>1</integer>"
         "<key>response</key><dict>"
         "<key>expectedContentLength</key><integer>"
      << size << "</integer><key>headers</key><array><string>Content-Length: " << size
      << "</string></array><key>status</key><integer>200</integer>"
         "<key>url</key><string>"
      << address
      << "</string></dict>"
         "<key>state</key><string>completed</string>"
         "<key>timeout</key><real>60</real>"
         "<key>url</key><string>"
      << address << "</string></dict></array></dict></plist>\n";

  const auto run = runScript("tap [menu]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/zarbuto-20170301.db"));
  EXPECT_TRUE(std::filesystem::exists(home() + "/Documents/zarbuto-20170315.db"));
  EXPECT_TRUE(std::filesystem::is_empty(session) ||
              !std::filesystem::exists(session + "/1.download"));
}

// A patch over the bounds of a patch arrives by update from a real static server: it is refused
// with its reason, the app stays on its guide and goes for the whole guide (here not served at
// first). A later update takes the whole guide without fetching that patch again.
struct BoundedPatch {
  const char* name;
  // Makes the patch file (…20170301-20170315.db) at the path.
  std::function<void(const std::string&)> make;
  // The user defaults of the container (none when empty).
  std::string defaults;
  const char* refusal;
};

class BoundedPatchTest : public UpdatesTest, public testing::WithParamInterface<BoundedPatch> {};

TEST_P(BoundedPatchTest, APatchOverItsBoundsIsRefusedAndNotFetchedAgain) {
  copyInSampleGuide();
  const std::string newer = files_.file("newer.db");
  buildSample("20170315", newer, {"UPDATE restaurants SET name='La Guarida Nueva' WHERE id=1"});
  const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
  GetParam().make(patch);
  publish(newer, {patch});
  // The whole guide cannot be had yet.
  const std::string served = site_.path() + "/ios/zarbuto-20170315.db";
  std::filesystem::rename(served, files_.file("held-back.db"));
  if (!GetParam().defaults.empty()) {
    std::filesystem::create_directories(home() + "/Library/Preferences");
    std::ofstream(home() + "/Library/Preferences/com.zarbuto.guide.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << GetParam().defaults << "</dict></plist>\n";
  }
  const std::string update = "tap [menu]\ntap Information\ntap Update\n";

  const auto first = runScript(update);
  EXPECT_FALSE(first.result.timedOut);
  EXPECT_THAT(first.result.err, HasSubstr(std::string("The patch's ") + GetParam().refusal +
                                          ": the patch is not applied\n"));
  EXPECT_THAT(first.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(first.step(2).screen, HasSubstr("download finished with code 404"));
  EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/zarbuto-20170315.db"));
  // Nothing of the patch is left: the guide in use is the one before it, byte for byte, and
  // Application Support holds no working copy.
  EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
            test::fileContents(sampleGuide()));
  EXPECT_TRUE(std::filesystem::is_empty(home() + "/Library/Application Support"));

  std::filesystem::rename(files_.file("held-back.db"), served);
  const auto second = runScript(update);
  EXPECT_EQ(second.result.exitCode, 0) << second.result.out << second.result.err;
  EXPECT_THAT(second.result.err,
              HasSubstr("The patch from 20170301 to 20170315 was given up: the whole guide is "
                        "downloaded instead\n"));
  EXPECT_THAT(second.result.err, Not(HasSubstr("The patch's")));
  EXPECT_THAT(second.step(2).screen,
              HasSubstr("row [0,1] \"Zarbuto App v1.0\" \"The guide is up to date\\n(version "
                        "1.0.20170315)\" \"\u2713\"\n"));
  EXPECT_TRUE(std::filesystem::exists(home() + "/Documents/zarbuto-20170315.db"));
}

// A patch file whose `updates` is made by the statements (on a plain file).
std::function<void(const std::string&)> patchFileOf(std::string schema) {
  return [schema](const std::string& path) {
    auto db = platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    ASSERT_TRUE(db);
    db->inDatabase([&](platform::Database& d) { ASSERT_TRUE(d.executeStatements(schema)); });
    db->close();
  };
}

// A patch of the statements, then the new version date.
std::function<void(const std::string&)> patchOf(std::vector<std::string> statements) {
  return [statements](const std::string& path) {
    std::vector<std::string> all = statements;
    all.push_back("UPDATE extras SET val='20170315' WHERE key='version_date'");
    ASSERT_TRUE(guide::buildPatch(all, path));
  };
}

// A patch of the statements `make` writes when the case runs: some are megabytes long, and every
// case of this program (each a process of its own) would otherwise make them at its start.
std::function<void(const std::string&)> patchOf(std::vector<std::string> (*make)()) {
  return [make](const std::string& path) { patchOf(make())(path); };
}

// A patch of the statements alone: the result's version date is theirs.
std::function<void(const std::string&)> patchWithoutNewDate(std::vector<std::string> statements) {
  return
      [statements](const std::string& path) { ASSERT_TRUE(guide::buildPatch(statements, path)); };
}

// SQL for a text of 2^levels characters, made by the patch (each hex doubles it).
std::string doubledText(int levels) {
  std::string text = "'x'";
  for (int i = 0; i < levels; ++i) text = "hex(" + text + ")";
  return text;
}

const std::string kHugeText =
    "UPDATE restaurants SET description = " + doubledText(24) + " WHERE id = 1";

// Views of long literals: what a patch leaves in the schema is read at every launch.
std::vector<std::string> viewsOfLongLiterals() {
  const std::string literal(2 << 20, 'x');
  std::vector<std::string> views;
  for (int i = 0; i < 4; ++i)
    views.push_back("CREATE VIEW v" + std::to_string(i) + " AS SELECT '" + literal + "' AS x");
  return views;
}

// One statement of 300,000 branches: minutes to prepare in this engine.
std::string caseOfManyBranches() {
  std::string text = "UPDATE restaurants SET phone = CASE id";
  for (int i = 0; i < 300'000; ++i)
    text += " WHEN " + std::to_string(i) + " THEN '" + std::to_string(i) + "'";
  return text + " END";
}

// A value of a megabyte doubled into new rows, in one row of the patch.
std::string doublingRows() {
  std::string row = "CREATE TABLE t(v); INSERT INTO t VALUES (" + doubledText(20) + ")";
  for (int i = 0; i < 10; ++i) row += "; INSERT INTO t SELECT v FROM t";
  return row;
}

constexpr const char* kSetDate = "UPDATE extras SET val = ";
constexpr const char* kWhereDate = " WHERE key = 'version_date'";

INSTANTIATE_TEST_SUITE_P(
    Updates, BoundedPatchTest,
    testing::Values(
        BoundedPatch{"endless_view",
                     patchFileOf("CREATE VIEW updates AS WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                                 "ALL SELECT x + 1 FROM c) SELECT x AS number, 'UPDATE "
                                 "restaurants SET phone = 1' AS patch FROM c"),
                     "", "table of statements is refused (updates is a view, not a table)"},
        BoundedPatch{"value_size", patchOf({kHugeText}),
                     "<key>max-patch-value-bytes</key><integer>1000000</integer>",
                     "statement 1 is refused (string or blob too big)"},
        BoundedPatch{"memory", patchOf({kHugeText}),
                     "<key>max-patch-memory</key><integer>4000000</integer>",
                     "statement 1 is refused (it needs more memory than a patch may)"},
        BoundedPatch{"schema_growth", patchOf(viewsOfLongLiterals), "",
                     "statement 2 is refused (it makes the schema larger than a patch may)"},
        BoundedPatch{"view_function", patchOf({"CREATE VIEW v AS SELECT hex(randomblob(8)) AS x"}),
                     "", "statement 1 is refused (not authorized to use function: randomblob)"},
        BoundedPatch{"case_of_300000_branches",
                     patchOf([] { return std::vector<std::string>{caseOfManyBranches()}; }),
                     "<key>max-patch-seconds</key><integer>10</integer>",
                     "statement 1 is refused (it has more terms than a patch statement may)"},
        BoundedPatch{"doubling_rows", patchOf({doublingRows()}), "",
                     "statement 1 is refused (it makes the guide larger than a patch may)"},
        BoundedPatch{"cross_join_table",
                     patchOf({"CREATE TABLE x AS SELECT a.id || " + doubledText(18) +
                              " AS v FROM restaurants a, restaurants b, restaurants c"}),
                     "", "statement 1 is refused (it makes the guide larger than a patch may)"},
        BoundedPatch{"date_far_later",
                     patchWithoutNewDate({kSetDate + std::string("'99991231'") + kWhereDate}), "",
                     "result has version date 99991231, not 20170315 as its name says"},
        BoundedPatch{"date_earlier",
                     patchWithoutNewDate({kSetDate + std::string("'20000101'") + kWhereDate}), "",
                     "result has version date 20000101, not 20170315 as its name says"},
        BoundedPatch{"date_kept",
                     patchWithoutNewDate({"UPDATE restaurants SET name = 'La Guarida Nueva' "
                                          "WHERE id = 1"}),
                     "", "result has version date 20170301, not 20170315 as its name says"},
        BoundedPatch{"date_after_a_nul",
                     patchWithoutNewDate({kSetDate +
                                          std::string("'20170315' || char(0) || "
                                                      "'99991231'") +
                                          kWhereDate}),
                     "",
                     "result has version date 20170315\\x0099991231, not 20170315 as its name "
                     "says"}),
    [](const testing::TestParamInfo<BoundedPatch>& info) { return std::string(info.param.name); });

// A patch left pending (a run ended while applying it) whose statements would crash the engine
// or never end: every launch starts on the guide in use, refuses the patch once with the
// statement's number and forgets it. Without the refusal the child dies or runs out its time.
struct EnginePatch {
  const char* name;
  std::vector<std::string> statements;
  const char* line;
};

class EnginePatchTest : public test::ZarbutoProgramTest,
                        public testing::WithParamInterface<EnginePatch> {};

TEST_P(EnginePatchTest, APendingPatchThatWouldStopTheEngineIsRefusedAndTheAppStarts) {
  copyInSampleGuide();
  const std::string support = home() + "/Library/Application Support";
  std::filesystem::create_directories(support);
  const std::string patch = support + "/" + guide::patchFileName("20170301", "20170315");
  std::vector<std::string> statements = GetParam().statements;
  statements.push_back("UPDATE extras SET val='20170315' WHERE key='version_date'");
  ASSERT_TRUE(guide::buildPatch(statements, patch));
  std::filesystem::create_directories(home() + "/Library/Preferences");
  std::ofstream(home() + "/Library/Preferences/com.zarbuto.guide.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>patch-available</key><string>"
      << patch << "</string></dict></plist>\n";

  const auto first = runScript("");
  EXPECT_EQ(first.result.exitCode, 0) << first.result.out << first.result.err;
  EXPECT_FALSE(first.result.timedOut);
  EXPECT_THAT(first.result.err, HasSubstr(std::string("The patch's ") + GetParam().line +
                                          ": the patch is not applied\n"));
  EXPECT_THAT(first.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_TRUE(std::filesystem::is_empty(support));
  EXPECT_TRUE(std::filesystem::exists(home() + "/Documents/zarbuto-20170301.db"));

  const auto second = runScript("");
  EXPECT_EQ(second.result.exitCode, 0) << second.result.err;
  EXPECT_THAT(second.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(second.result.err, Not(HasSubstr("patch")));
}

INSTANTIATE_TEST_SUITE_P(
    Updates, EnginePatchTest,
    testing::Values(
        EnginePatch{
            "rtreenode",
            {"UPDATE restaurants SET name = name WHERE id = 1", "SELECT rtreenode(2, x'0000FFFF')"},
            "statement 2 is refused (not authorized to use function: rtreenode)"},
        EnginePatch{"fts3_tokenizer",
                    {"UPDATE restaurants SET name = hex(fts3_tokenizer('simple')) WHERE id = 1"},
                    "statement 1 is refused (not authorized to use function: fts3_tokenizer)"},
        EnginePatch{"endless_read",
                    {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                     "SELECT count(*) FROM c"},
                    "statement 1 is refused (not authorized)"},
        EnginePatch{"endless_write",
                    {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                     "INSERT INTO extras SELECT 'k', x FROM c"},
                    "statement 1 is refused (not authorized)"}),
    [](const testing::TestParamInfo<EnginePatch>& info) { return std::string(info.param.name); });

// Quitting while a patch is applied ends the app at once (a patch within its bounds may run for
// minutes): the patch stops where it stands and stays pending, the guide in use is untouched and
// nothing else is left. Cut short a second time, the patch is given up at the next launch, as one
// whose run was killed twice is.
using QuitDuringAPatchTest = test::ZarbutoProgramTest;

TEST_F(QuitDuringAPatchTest, QuittingEndsTheAppAndTheNextLaunchFindsItsGuide) {
  copyInSampleGuide();
  const std::string support = home() + "/Library/Application Support";
  std::filesystem::create_directories(support);
  const std::string patch = support + "/" + guide::patchFileName("20170301", "20170315");
  std::string tables = "price_ranks t0";
  for (int i = 1; i < 16; ++i) tables += ", price_ranks t" + std::to_string(i);
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{
          "UPDATE restaurants SET phone = (SELECT count(*) FROM " + tables + ")",
          "UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  std::filesystem::create_directories(home() + "/Library/Preferences");
  std::ofstream(home() + "/Library/Preferences/com.zarbuto.guide.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>patch-available</key><string>"
      << patch
      << "</string><key>max-patch-work</key><integer>1000000000000000000</integer>"
         "<key>max-patch-seconds</key><integer>1000000</integer></dict></plist>\n";

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // The patch is applied once the guide in use is shown; a person quits while it runs.
    const test::ProgramResult quit = runTyped("wait 2\nquit\n");
    EXPECT_FALSE(quit.timedOut);
    EXPECT_EQ(quit.exitCode, 0) << quit.err;
    EXPECT_THAT(test::splitOutput(quit).launchScreen, HasSubstr("screen BuscarViewController"));
    EXPECT_THAT(quit.err, HasSubstr("The app ended while the patch was applied: it is applied at "
                                    "the next launch\n"));
    EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
              test::fileContents(sampleGuide()));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(support))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"update-20170301-20170315.db"});
  }
  const auto next = runScript("");
  EXPECT_EQ(next.result.exitCode, 0) << next.result.err;
  EXPECT_THAT(next.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(next.result.err, HasSubstr("The patch was being applied when the app ended, twice: "
                                         "it is given up\n"));
  EXPECT_TRUE(std::filesystem::is_empty(support));
  EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
            test::fileContents(sampleGuide()));
}

}  // namespace
