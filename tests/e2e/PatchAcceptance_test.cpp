// What the app takes as a patch, updating from a real static server (python3 -m http.server
// serving a folder laid out by the guide builder): only the patch it asked for, only a result
// whose tables are tables, and a patch that could not be installed is not fetched again. Each
// case reproduces an update that, taken as it came, stopped updates or disabled the app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "platform/services/ZipArchive.h"
#include "support/BuildPaths.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kArchivePassword = "t3st-Arch1ve-pw";
constexpr const char* kUpdate = "tap [menu]\ntap Information\ntap Update\n";

std::string upToDate(const std::string& date) {
  return "row [0,1] \"Zarbuto App v1.0\" \"The guide is up to date\\n(version 1.0." + date +
         ")\" \"\u2713\"\n";
}

std::string setDate(const std::string& date) {
  return "UPDATE extras SET val='" + date + "' WHERE key='version_date'";
}

class PatchAcceptanceTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};
  }

  // The sample guide dated `date` at `path`, with or without its table of offers.
  static void buildSample(const std::string& date, const std::string& path, bool offers = true) {
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate(date);
    description.hasOffersTable = offers;
    if (!offers) description.offers.clear();
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, path, std::string(test::kTestGuideKey), &error))
        << error;
  }

  // The site serves the guide of `date` (the sample's), with these patches ("…FROM-TO.db").
  void publish(const std::string& date, const std::vector<std::string>& patches = {}) {
    const std::string guide = files_.file("guide-" + date + ".db");
    if (!std::filesystem::exists(guide)) {
      ASSERT_NO_FATAL_FAILURE(buildSample(date, guide));
    }
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(guide, site_.path(), web_.url(), patches,
                                           std::string(test::kTestGuideKey),
                                           std::string(kArchivePassword), nullptr, &error))
        << error;
  }

  // A patch file of the statements, named for FROM and TO, in the test's files.
  std::string patch(const std::string& from, const std::string& to,
                    const std::vector<std::string>& statements) {
    const std::string path = files_.file(guide::patchFileName(from, to));
    std::filesystem::remove(path);
    EXPECT_TRUE(guide::buildPatch(statements, path));
    return path;
  }

  // Serves `patchPath` under its own entry name in the archive the app asks for to go from FROM
  // to TO, whatever the entry's dates (the publisher's tool would refuse to).
  void serveArchive(const std::string& from, const std::string& to, const std::string& patchPath) {
    const std::string archive = site_.path() + "/ios/u2/" + guide::patchArchiveName(from, to);
    std::filesystem::create_directories(site_.path() + "/ios/u2");
    platform::NSError error;
    ASSERT_TRUE(platform::ZipArchive::createArchive(
        archive, {{std::filesystem::path(patchPath).filename().string(), patchPath, std::nullopt}},
        std::string(kArchivePassword), &error))
        << error.localizedDescription;
  }

  // Takes the whole guide of `date` off the site (a 404), or puts it back.
  void holdBackGuide(const std::string& date) {
    std::filesystem::rename(site_.path() + "/ios/" + guide::guideFileName(date),
                            files_.file("held-back.db"));
  }
  void restoreGuide(const std::string& date) {
    std::filesystem::rename(files_.file("held-back.db"),
                            site_.path() + "/ios/" + guide::guideFileName(date));
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

// The archive the app asks for holds a patch of other dates. Taken as it came, a later TO was
// installed under its date and no later guide was ever offered; a TO equal to FROM failed to
// install at every update, fetching the same archive again. It is no patch: the whole guide is
// taken, and the archive is not fetched again; a later guide then comes by its patch as usual.
struct OtherPatch {
  const char* name;
  const char* entryTo;  // the TO date of the entry's name (its FROM is the guide in use's)
  const char* resultDate;
};

class OtherPatchTest : public PatchAcceptanceTest,
                       public testing::WithParamInterface<OtherPatch> {};

TEST_P(OtherPatchTest, AnArchiveHoldingAnotherPatchIsNoPatch) {
  copyInSampleGuide();
  publish("20170315");
  serveArchive("20170301", "20170315",
               patch("20170301", GetParam().entryTo,
                     {"UPDATE restaurants SET name='Not Asked For' WHERE id=1",
                      setDate(GetParam().resultDate)}));
  holdBackGuide("20170315");

  const auto first = runScript(kUpdate);
  EXPECT_FALSE(first.result.timedOut);
  EXPECT_THAT(first.result.err,
              HasSubstr("The archive of the patch from 20170301 to 20170315 holds no patch "
                        "update-20170301-20170315.db: the whole guide is downloaded instead\n"));
  EXPECT_THAT(first.step(2).screen, HasSubstr("download finished with code 404"));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170301.db"});
  EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
            test::fileContents(sampleGuide()));

  // The next update takes the whole guide without fetching the archive again.
  restoreGuide("20170315");
  const auto second = runScript(kUpdate);
  EXPECT_EQ(second.result.exitCode, 0) << second.result.out << second.result.err;
  EXPECT_THAT(second.result.err,
              HasSubstr("The patch from 20170301 to 20170315 was given up: the whole guide is "
                        "downloaded instead\n"));
  EXPECT_THAT(second.result.err, Not(HasSubstr("holds no patch")));
  EXPECT_THAT(second.step(2).screen, HasSubstr(upToDate("20170315")));

  // A later guide is published: once six hours have passed, finding the network checks again,
  // the guide is offered and comes by its patch.
  publish("20170401", {patch("20170315", "20170401", {setDate("20170401")})});
  const auto third = runScript(std::string("wait 21700\nnetwork off\nnetwork on\n") + kUpdate);
  EXPECT_EQ(third.result.exitCode, 0) << third.result.out << third.result.err;
  EXPECT_THAT(third.step(4).screen, HasSubstr("A newer guide is available"));
  EXPECT_THAT(third.step(5).screen, HasSubstr(upToDate("20170401")));
  EXPECT_THAT(third.result.err, Not(HasSubstr("whole guide")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170401.db"});
}

INSTANTIATE_TEST_SUITE_P(
    Updates, OtherPatchTest,
    testing::Values(OtherPatch{"a_far_later_guide", "99991231", "99991231"},
                    OtherPatch{"the_guide_in_use_again", "20170301", "20170301"},
                    OtherPatch{"a_later_guide_than_asked", "20170401", "20170401"}),
    [](const testing::TestParamInfo<OtherPatch>& info) { return std::string(info.param.name); });

// The patch asked for is given up (its archive holds another patch), and the whole guide served
// in its place is of another date than the update asked for: an earlier one that is still newer
// than the guide in use (a server taking phones back), or a far later one (taking them forward,
// so that no later guide would ever be offered). It is not installed, now or at the next update;
// the guide in use stays, and the console and the Information screen say why. Once the guide of
// the date asked for is served, it is taken.
TEST_F(PatchAcceptanceTest, TheWholeGuideInPlaceOfAPatchMustBeOfTheDateAskedFor) {
  for (const std::string served : {"20170310", "99991231"}) {
    SCOPED_TRACE(served);
    for (const auto& entry : std::filesystem::directory_iterator(home()))
      std::filesystem::remove_all(entry.path());
    copyInSampleGuide();
    std::filesystem::remove_all(site_.path() + "/ios");
    publish("20170315");
    serveArchive("20170301", "20170315", patch("20170301", "20170310", {setDate("20170310")}));
    const std::string other = files_.file("guide-" + served + ".db");
    if (!std::filesystem::exists(other)) {
      ASSERT_NO_FATAL_FAILURE(buildSample(served, other));
    }
    holdBackGuide("20170315");
    std::filesystem::copy_file(other, site_.path() + "/ios/" + guide::guideFileName("20170315"));
    const std::string refused = "The whole guide downloaded in place of the guide in use is of " +
                                served +
                                ", not of 20170315 as the update asked: it is not installed, and "
                                "the guide in use stays\n";
    const std::string error = "\"Error: new DB is of " + served + ", not of 20170315 as asked\"";

    const auto first = runScript(kUpdate);
    EXPECT_EQ(first.result.exitCode, 0) << first.result.out << first.result.err;
    EXPECT_THAT(first.result.err, HasSubstr("holds no patch update-20170301-20170315.db"));
    EXPECT_THAT(first.result.err, HasSubstr(refused));
    EXPECT_THAT(first.step(2).screen, HasSubstr(error));
    EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170301.db"});
    EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
              test::fileContents(sampleGuide()));

    // The patch stays given up; the whole guide of the other date is refused again.
    const auto second = runScript(kUpdate);
    EXPECT_THAT(second.result.err, HasSubstr("was given up: the whole guide is downloaded"));
    EXPECT_THAT(second.result.err, HasSubstr(refused));
    EXPECT_THAT(second.step(2).screen, HasSubstr(error));
    EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170301.db"});

    // The guide asked for is served: it is taken.
    std::filesystem::remove(site_.path() + "/ios/" + guide::guideFileName("20170315"));
    restoreGuide("20170315");
    const auto third = runScript(kUpdate);
    EXPECT_EQ(third.result.exitCode, 0) << third.result.out << third.result.err;
    EXPECT_THAT(third.result.err, Not(HasSubstr("not installed")));
    EXPECT_THAT(third.step(2).screen, HasSubstr(upToDate("20170315")));
    EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
  }
}

// The patch asked for applies, but its result cannot be installed: the name of the guide it
// makes is taken in Documents by a folder (a file there would give way). The person hears why;
// the patch is given up as a refused one is, so the next update takes the whole guide (which
// names the folder in its way) instead of fetching and applying the same patch again, and once
// that folder is gone the whole guide comes in.
TEST_F(PatchAcceptanceTest, APatchThatCannotBeInstalledIsNotFetchedAgain) {
  copyInSampleGuide();
  publish("20170315", {patch("20170301", "20170315", {setDate("20170315")})});
  const std::string taken = home() + "/Documents/zarbuto-20170315.db";
  std::filesystem::create_directory(taken);

  const auto first = runScript(kUpdate);
  EXPECT_EQ(first.result.exitCode, 0) << first.result.out << first.result.err;
  EXPECT_THAT(first.step(2).screen, HasSubstr("Couldn't move new db to Documents"));
  EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170301.db"),
            test::fileContents(sampleGuide()));
  EXPECT_TRUE(std::filesystem::is_empty(home() + "/Library/Application Support"));

  const auto second = runScript(kUpdate);
  EXPECT_THAT(second.result.err,
              HasSubstr("The patch from 20170301 to 20170315 was given up: the whole guide is "
                        "downloaded instead\n"));
  EXPECT_THAT(second.step(2).screen, Not(HasSubstr("Couldn't move new db to Documents")));
  EXPECT_THAT(second.step(2).screen, HasSubstr("file zarbuto-20170315.db already exists"));

  std::filesystem::remove(taken);
  const auto third = runScript(kUpdate);
  EXPECT_EQ(third.result.exitCode, 0) << third.result.out << third.result.err;
  EXPECT_THAT(third.step(2).screen, HasSubstr(upToDate("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
}

// A guide without offers (an optional table); the patch makes `offers` a view over a cross join
// of a table it fills afterwards. Installed, every read of the offers ran that join: quitting
// took over a minute and every launch tens of seconds. It is refused whole, and the whole guide
// is taken.
TEST_F(PatchAcceptanceTest, APatchThatPutsAViewWhereTheAppReadsATableIsRefused) {
  std::filesystem::create_directories(home() + "/Documents");
  const std::string inUse = home() + "/Documents/zarbuto-20170301.db";
  ASSERT_NO_FATAL_FAILURE(buildSample("20170301", inUse, false));
  const std::string before = test::fileContents(inUse);
  std::string fill = "INSERT INTO big VALUES (0)";
  for (int i = 1; i < 2000; ++i) fill += ",(" + std::to_string(i) + ")";
  publish("20170315",
          {patch("20170301", "20170315",
                 {"CREATE TABLE big(x)",
                  "CREATE VIEW offers AS SELECT r.id AS restaurant_id, r.name AS name, r.name AS "
                  "name_en, '' AS description, '' AS description_en, (SELECT count(*) FROM big a, "
                  "big b, big c) AS price, '2000-01-01' AS valid_from, '2999-12-31' AS valid_to "
                  "FROM restaurants r",
                  fill, setDate("20170315")})});

  const auto run = runScript(kUpdate);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_THAT(run.result.err, HasSubstr("The patch's result is refused (offers is a view, not a "
                                        "table): the patch is not applied\n"));
  // The whole guide followed at once.
  EXPECT_THAT(run.step(2).screen, HasSubstr(upToDate("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
  EXPECT_EQ(test::fileContents(home() + "/Documents/zarbuto-20170315.db"),
            test::fileContents(files_.file("guide-20170315.db")));
  EXPECT_NE(test::fileContents(home() + "/Documents/zarbuto-20170315.db"), before);
}

// A patch of one statement makes the first place's name of the descriptions of every place,
// joined with themselves over a cross join (the statement that made one name of 117 MB on a
// guide of 50,000 places, and every later launch take 11 to 22 s and 751 MB; with the price
// ranks joined as well for the sample's 42 places: 0.7 MB). A name longer than any real guide's
// is refused whole and the whole guide is taken: the place keeps its name.
// The engine's own work on the long text is most of its time: the plain build runs it (the
// refusal itself runs in process in both builds, PatchRunTest).
TEST_F(PatchAcceptanceTest, APatchThatMakesANameLongerThanAnyGuidesIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the engine's work on a long text: the plain build runs it";
#endif
  copyInSampleGuide();
  publish("20170315",
          {patch("20170301", "20170315",
                 {"UPDATE restaurants SET name=(SELECT replace(group_concat(a.description,''),"
                  "' ','') FROM (SELECT description FROM restaurants LIMIT 20000) a,(SELECT id "
                  "FROM restaurants LIMIT 125) b,(SELECT id FROM price_ranks) c) WHERE "
                  "id=(SELECT min(id) FROM restaurants)",
                  setDate("20170315")})});

  const auto run = runScript(std::string(kUpdate) +
                             "tap [menu]\ntap Search\ntap Places\ntap [search]\ntype rincon\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_THAT(run.result.err,
              HasSubstr("The patch's result is refused (restaurants.name holds a text of "));
  EXPECT_THAT(run.result.err, HasSubstr(" bytes, more than 262144): the patch is not applied\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr(upToDate("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
  EXPECT_TRUE(test::fileContents(home() + "/Documents/zarbuto-20170315.db") ==
              test::fileContents(files_.file("guide-20170315.db")))
      << "the guide in use is not the site's whole guide";
  EXPECT_THAT(run.step(7).screen, HasSubstr("row [0,0] \"El Rinc\u00f3n de \u00c1ngela\""));
}

// A patch recreates `offers` as a table without rowid, with the same columns and rows. The
// publisher's tool took it and the app installed it: the offers tab was empty although the guide
// held its offers (the app reads them in the order of their rows). The tool refuses it now, as
// the app does; served anyway, it is refused whole, the whole guide is taken, and its offers show.
TEST_F(PatchAcceptanceTest, APatchThatRecreatesTheOffersWithoutRowidIsRefused) {
  copyInSampleGuide();
  const std::vector<std::string> statements = {
      "CREATE TABLE offers_before AS SELECT * FROM offers",
      "DROP TABLE offers",
      "CREATE TABLE offers(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, name TEXT, "
      "name_en TEXT, description TEXT, description_en TEXT, price REAL, valid_from TEXT, valid_to "
      "TEXT) WITHOUT ROWID",
      "INSERT INTO offers SELECT * FROM offers_before",
      "DROP TABLE offers_before",
      setDate("20170315")};
  const std::string patchPath = patch("20170301", "20170315", statements);

  // The publisher's tool runs the app's own check on the guide the patch starts from.
  test::ProgramRun tool;
  tool.path = test::binaryDir() + "/bin/zarbuto-guide";
  tool.args = {"patch", "20170301", "20170315", files_.file("checked"), "--from", sampleGuide()};
  for (const std::string& statement : statements) {
    if (statement.starts_with("UPDATE extras")) continue;  // the tool adds the date itself
    tool.args.insert(tool.args.end(), {"--statement", statement});
  }
  tool.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey}};
  std::filesystem::create_directories(files_.file("checked"));
  const test::ProgramResult checked = test::runProgram(tool);
  EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
  EXPECT_THAT(checked.err, HasSubstr("result is refused (offers is a table without rowid)"));
  EXPECT_TRUE(std::filesystem::is_empty(files_.file("checked")));

  publish("20170315", {patchPath});
  const auto run =
      runScript(std::string("tap Offers\n") + kUpdate + "tap [menu]\ntap Search\ntap Offers\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_THAT(run.result.err,
              HasSubstr("The patch's result is refused (offers is a table without rowid): the "
                        "patch is not applied\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr(upToDate("20170315")));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
  // The offers tab shows what it showed before the update (the guide of 20170315 holds the same
  // offers).
  const std::string firstOffer =
      "row [0,0] \"Half-price fried plantains / Monday to Thursday, at lunchtime.\" \"4.\" \"00\"";
  EXPECT_THAT(run.step(0).screen, HasSubstr(firstOffer));
  EXPECT_THAT(run.step(6).screen, HasSubstr(firstOffer));
}

}  // namespace
