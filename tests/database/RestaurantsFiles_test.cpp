#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Database.h"
#include "support/CostlyPatches.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;

std::string day(const std::optional<platform::NSDate>& date) {
  return date ? dateFormatterA().stringFromDate(*date) : "<none>";
}

std::string name(const std::string& path) {
  return std::filesystem::path(path).filename();
}

class RestaurantsFilesTest : public GuideTest {
 protected:
  // The names of the candidates, newest first, as "name@date".
  std::vector<std::string> candidates(Restaurants& r) {
    std::vector<std::string> out;
    for (const auto& c : r.findDatabaseFiles()) out.push_back(name(c.path) + "@" + day(c.date));
    return out;
  }
  void writeText(const std::string& name, const std::string& text) {
    std::ofstream(documentsFile(name)) << text;
  }
};

TEST_F(RestaurantsFilesTest, NewestCandidateOpensAndOlderOnesGo) {
  auto d = test::smallGuide();
  writeGuideDated(d, "20170101");
  writeGuideDated(d, "20170301");
  d.setVersionDate("20170201");
  writeGuide(d, "copied-in.zbq");
  auto r = openGuide();
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170301.db");
  EXPECT_EQ(day(r->databaseVersionDate()), "20170301");
  EXPECT_FALSE(inDocuments("zarbuto-20170101.db"));
  EXPECT_FALSE(inDocuments("copied-in.zbq"));
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));
}

TEST_F(RestaurantsFilesTest, KeepOldDatabasesKeepsThem) {
  platform::NSUserDefaults::standardUserDefaults().setBool("dev-keep-old-dbs", true);
  auto d = test::smallGuide();
  writeGuideDated(d, "20170101");
  writeGuideDated(d, "20170301");
  auto r = openGuide();
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170301.db");
  EXPECT_TRUE(inDocuments("zarbuto-20170101.db"));
}

TEST_F(RestaurantsFilesTest, CandidatesByName) {
  auto d = test::smallGuide();
  const char* names[] = {"ZARBUTO-X.DB", "zarbutoguide.db", "Guide.zbq",     "x.ZBQ",
                         "guide.db",     "zarbuto.txt",     "zarbuto.db.bak"};
  for (const char* n : names) writeGuide(d, n);
  auto r = openGuide();
  // Equal dates keep the (sorted) listing order: the first one opened, the others went.
  EXPECT_EQ(candidates(*r), (std::vector<std::string>{"Guide.zbq@20170301"}));
  for (const char* n : names) writeGuide(d, n);
  EXPECT_EQ(candidates(*r),
            (std::vector<std::string>{"Guide.zbq@20170301", "ZARBUTO-X.DB@20170301",
                                      "x.ZBQ@20170301", "zarbutoguide.db@20170301"}));
}

TEST_F(RestaurantsFilesTest, SameDateTheFirstListedOpensAndTheOtherGoes) {
  auto d = test::smallGuide();
  writeGuide(d, "zarbuto-a.db");
  writeGuide(d, "zarbuto-b.db");
  auto r = openGuide();
  EXPECT_EQ(name(r->databasePath()), "zarbuto-a.db");
  EXPECT_FALSE(inDocuments("zarbuto-b.db"));
}

TEST_F(RestaurantsFilesTest, UnverifiableCandidatesAreSkippedAndKept) {
  auto d = test::smallGuide();
  writeGuideDated(d, "20170101");
  writeGuide(d, "zarbuto-otherkey.db", "other,key!");
  auto noDate = d;
  noDate.extras = {{"db_version", "1"}};
  writeGuide(noDate, "zarbuto-nodate.db");
  auto nullDate = d;
  nullDate.extras = {{"version_date", std::nullopt}};
  writeGuide(nullDate, "zarbuto-nulldate.db");
  auto hyphens = d;
  hyphens.setVersionDate("2017-03-01");
  writeGuide(hyphens, "zarbuto-hyphens.db");
  writeText("zarbuto-text.db", "not a database");
  auto r = openGuide();
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
  for (const char* kept : {"zarbuto-otherkey.db", "zarbuto-nodate.db", "zarbuto-nulldate.db",
                           "zarbuto-hyphens.db", "zarbuto-text.db"}) {
    EXPECT_TRUE(inDocuments(kept)) << kept;
  }
}

TEST_F(RestaurantsFilesTest, VerifyTakesTheFirstVersionRow) {
  auto d = test::smallGuide();
  d.extras.push_back({"version_date", "20170505"});
  const std::string path = writeGuide(d);
  auto r = openGuide();
  EXPECT_EQ(day(r->verify(path)), "20170301");
  EXPECT_EQ(day(r->verify(documentsFile("missing.db"))), "<none>");
}

TEST_F(RestaurantsFilesTest, NoCandidateLeavesTheObjectNotReady) {
  writeText("zarbuto-text.db", "not a database");
  auto r = openGuide();
  EXPECT_FALSE(r->ready());
}

// A newest file that is damaged must not cost the older good guide.
TEST_F(RestaurantsFilesTest, DamagedNewestFallsBackToTheOlderGuide) {
  struct Case {
    const char* name;
    std::vector<std::string> damage;
  };
  const Case cases[] = {
      {"empty price ranks", {"DELETE FROM price_ranks"}},
      {"no price ranks table", {"DROP TABLE price_ranks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedContainer container;
    auto good = test::smallGuide();
    writeGuideDated(good, "20170101");
    auto bad = test::smallGuide();
    bad.extraStatements = c.damage;
    writeGuideDated(bad, "20170301");
    auto r = openGuide();
    EXPECT_TRUE(r->ready());
    EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
    EXPECT_EQ(day(r->databaseVersionDate()), "20170101");
    EXPECT_TRUE(inDocuments("zarbuto-20170101.db"));
    EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // kept: it may still be arriving
    EXPECT_EQ(r->brief(100)->name, "Casa Pepe");
  }
}

// A newest guide damaged inside (bytes overwritten in its middle, among the pictures) still
// passes the probe and loads; it must not cost the older good guide.
TEST_F(RestaurantsFilesTest, ANewestGuideDamagedInsideNeverCostsTheOlderOne) {
  guide::SyntheticOptions options;
  options.places = 40;
  options.pictureBytes = 20'000;
  options.versionDate = "20170101";
  ASSERT_TRUE(guide::buildSyntheticGuide(options, documentsFile("zarbuto-20170101.db"),
                                         test::kTestGuideKey));
  options.versionDate = "20170301";
  const std::string newest = documentsFile("zarbuto-20170301.db");
  ASSERT_TRUE(guide::buildSyntheticGuide(options, newest, test::kTestGuideKey));
  {
    std::fstream file(newest, std::ios::in | std::ios::out | std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size(newest));
    file.seekp(size / 2 / 1024 * 1024);
    const std::string zeros(4096, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  auto r = openGuide();
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
  EXPECT_TRUE(inDocuments("zarbuto-20170101.db"));
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // passed over, kept
  // Alone, the damaged guide is opened without the full check (what the probe sees is sound).
  platform::NSFileManager::defaultManager().removeItem(documentsFile("zarbuto-20170101.db"));
  EXPECT_TRUE(openGuide()->ready());
}

// Under the name of every table the app reads, a guide holds a real table or nothing: a guide
// with a view there (which would run its own query at every read of the offers) is passed over
// and kept, as a damaged one is, and a downloaded one is not taken. A guide without the optional
// tables, or with views of other names, is a guide as before.
TEST_F(RestaurantsFilesTest, AGuideWithAViewWhereTheAppReadsATableIsNotUsed) {
  writeGuideDated(test::smallGuide(), "20170101");
  auto withView = test::smallGuide();
  withView.hasOffersTable = false;
  withView.extraStatements = {
      "CREATE VIEW offers AS SELECT id AS restaurant_id, name, name AS name_en FROM restaurants"};
  writeGuideDated(withView, "20170301");
  {
    platform::LogCapture console;
    auto r = openGuide();
    EXPECT_TRUE(r->ready());
    EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
    EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // passed over, kept
    EXPECT_EQ(console.text(),
              "A guide file of Documents is not used: offers is a view, not a table");
    console.clear();
    EXPECT_EQ(r->verifyDownloaded(documentsFile("zarbuto-20170301.db")).toString(), "openError");
    EXPECT_EQ(console.text(), "The downloaded guide is not used: offers is a view, not a table");
  }
  std::filesystem::remove(documentsFile("zarbuto-20170301.db"));
  auto plain = test::smallGuide();
  plain.hasOffersTable = false;
  plain.hasPromotionsTable = false;
  plain.extraStatements = {"CREATE VIEW offers_today AS SELECT * FROM restaurants"};
  writeGuideDated(plain, "20170301");
  auto r = openGuide();
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170301.db");
}

// The same holds for a table of another shape than the app's statements read: a guide whose
// offers are a table without rowid (the offers tab showed nothing of them), or whose places'
// ids are of a text type, is passed over and kept, and a downloaded one is not taken.
TEST_F(RestaurantsFilesTest, AGuideWithATableOfAnotherShapeThanTheAppReadsIsNotUsed) {
  const struct {
    const char* table;
    const char* definition;
    const char* reason;
  } cases[] = {
      {"offers",
       "(id INTEGER PRIMARY KEY, restaurant_id INTEGER, name TEXT, name_en TEXT, description "
       "TEXT, description_en TEXT, price REAL, valid_from TEXT, valid_to TEXT) WITHOUT ROWID",
       "offers is a table without rowid"},
      {"restaurants",
       "(id TEXT PRIMARY KEY, county_id INTEGER, name, search_name, address, phone, "
       "price_rank_id, oof, oof_reason, oof_reason_en, has_menu, has_gallery, latitud, longitud, "
       "horario, horario_en, description, description_en, email, rest_group_id, profile_url)",
       "restaurants.id is of a text type"},
  };
  writeGuideDated(test::smallGuide(), "20170101");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    auto other = test::smallGuide();
    other.extraStatements = {std::string("CREATE TABLE shape_copy AS SELECT * FROM ") + c.table,
                             std::string("DROP TABLE ") + c.table,
                             std::string("CREATE TABLE ") + c.table + c.definition,
                             std::string("INSERT INTO ") + c.table + " SELECT * FROM shape_copy",
                             "DROP TABLE shape_copy"};
    writeGuideDated(other, "20170301");
    platform::LogCapture console;
    auto r = openGuide();
    EXPECT_TRUE(r->ready());
    EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
    EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // passed over, kept
    EXPECT_EQ(console.text(), std::string("A guide file of Documents is not used: ") + c.reason);
    console.clear();
    EXPECT_EQ(r->verifyDownloaded(documentsFile("zarbuto-20170301.db")).toString(), "openError");
    EXPECT_EQ(console.text(), std::string("The downloaded guide is not used: ") + c.reason);
    std::filesystem::remove(documentsFile("zarbuto-20170301.db"));
  }
}

// A guide that holds or costs more than any guide may (a name of 512 KiB; 300 campaigns of one
// identifier, whose join with their 300 pictures yields 90,000 rows at every launch and card) is
// not taken where a guide is accepted: beside an older guide it is passed over and kept, the
// older one opened; a download is not taken; copied in alone (checked throughout) it is not
// opened.
TEST_F(RestaurantsFilesTest, AGuideOverTheBoundsOfAGuideIsNotTaken) {
  auto longName = test::smallGuide();
  longName.restaurants[0].name = std::string(512 * 1024, 'a');
  const struct {
    const char* name;
    guide::GuideDescription costly;
    std::vector<std::string> statements;  // run on it once written
    std::string reason;
  } cases[] = {
      {"a long name",
       longName,
       {},
       "holds more than any guide may (restaurants.name holds a text of 524288 bytes, more than "
       "262144)"},
      {"campaigns of one identifier", test::smallGuide(),
       costly_patches::campaignsOfOneIdentifier(300),
       "costs more than any guide may (app_campaigns.id is no unique key (Discover's campaigns "
       "join their pictures on it))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeGuideDated(test::smallGuide(), "20170101");
    const std::string costly = writeGuideDated(c.costly, "20170301");
    auto queue = platform::DatabaseQueue::open(costly, platform::kOpenReadWrite);
    queue->inDatabase([&](platform::Database& db) {
      ASSERT_TRUE(db.setKey(test::kTestGuideKey));
      for (const std::string& statement : c.statements)
        ASSERT_TRUE(db.executeStatements(statement)) << db.lastErrorMessage();
    });
    queue->close();
    {
      platform::LogCapture console;
      auto r = openGuide();
      EXPECT_TRUE(r->ready());
      EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
      EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));  // passed over, kept
      EXPECT_EQ(console.text(), "A guide file of Documents is not used: " + c.reason);
      console.clear();
      EXPECT_EQ(r->verifyDownloaded(documentsFile("zarbuto-20170301.db")).toString(), "openError");
      EXPECT_EQ(console.text(), "The downloaded guide is not used: " + c.reason);
    }
    std::filesystem::remove(documentsFile("zarbuto-20170101.db"));
    {
      platform::LogCapture console;
      auto r = std::make_shared<Restaurants>(Restaurants::Private{});
      r->openCheckedThroughout();
      EXPECT_FALSE(r->ready());
      EXPECT_EQ(console.text(), "A guide file of Documents is not used: " + c.reason);
    }
    std::filesystem::remove(documentsFile("zarbuto-20170301.db"));
    platform::NSUserDefaults::standardUserDefaults().removeObjectForKey("checked-guides");
  }
}

// A probe that yields no row is a failure: the object stays not ready.
TEST_F(RestaurantsFilesTest, ProbeWithoutARowLeavesTheObjectNotReady) {
  auto d = test::smallGuide();
  d.price_ranks.clear();
  auto r = openGuide(d);
  EXPECT_FALSE(r->ready());
  EXPECT_EQ(r->databasePath(), "");
  EXPECT_FALSE(r->brief(100));
}

// The path and version date describe the guide in use, also after a reload that failed.
TEST_F(RestaurantsFilesTest, AFailedReloadKeepsTheGuideInUse) {
  auto d = test::smallGuide();
  writeGuideDated(d, "20170101");
  auto r = openGuide();
  auto bad = d;
  bad.price_ranks.clear();
  writeGuideDated(bad, "20170301");
  std::filesystem::remove(documentsFile("zarbuto-20170101.db"));
  r->reload();
  EXPECT_FALSE(r->ready());
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170101.db");
  EXPECT_EQ(day(r->databaseVersionDate()), "20170101");
  EXPECT_EQ(r->brief(100)->name, "Casa Pepe");  // the open connection still answers
  auto feb = d;
  feb.setVersionDate("20170201");
  const std::string download = documentsFile("download.tmp");
  ASSERT_TRUE(guide::buildGuide(feb, download, test::kTestGuideKey));
  EXPECT_EQ(r->verifyDownloaded(download).toString(), "ok(20170201)");
}

TEST_F(RestaurantsFilesTest, VerifyDownloaded) {
  auto base = test::smallGuide();
  writeGuide(base);
  auto r = openGuide();
  struct Case {
    const char* name;
    std::function<void(guide::GuideDescription&)> change;
    std::string key;
    const char* result;
  };
  const Case cases[] = {
      {"same day", [](auto&) {}, test::kTestGuideKey, "outdated(20170301)"},
      {"older", [](auto& d) { d.setVersionDate("20170228"); }, test::kTestGuideKey,
       "outdated(20170228)"},
      {"one day later", [](auto& d) { d.setVersionDate("20170302"); }, test::kTestGuideKey,
       "ok(20170302)"},
      {"no version date",
       [](auto& d) {
         d.extras = {{"db_version", "3"}};
       },
       test::kTestGuideKey, "noVersionDate"},
      {"NULL version date",
       [](auto& d) {
         d.extras = {{"version_date", std::nullopt}};
       },
       test::kTestGuideKey, "noVersionDate"},
      {"hyphens", [](auto& d) { d.setVersionDate("2017-03-02"); }, test::kTestGuideKey,
       "noVersionDate"},
      {"the last row decides",
       [](auto& d) {
         d.setVersionDate("20170302");
         d.extras.push_back({"version_date", "x"});
       },
       test::kTestGuideKey, "noVersionDate"},
      {"other key", [](auto& d) { d.setVersionDate("20170302"); }, "other,key!", "cipherError"},
      {"empty price ranks", [](auto& d) { d.price_ranks.clear(); }, test::kTestGuideKey,
       "cipherError"},
      {"no extras table", [](auto& d) { d.extraStatements = {"DROP TABLE extras"}; },
       test::kTestGuideKey, "noVersionDate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = base;
    c.change(d);
    const std::string path = documentsFile("download.tmp");
    ASSERT_TRUE(guide::buildGuide(d, path, c.key));
    EXPECT_EQ(r->verifyDownloaded(path).toString(), c.result);
  }
  EXPECT_EQ(r->verifyDownloaded(documents() + "/no/such/dir/file.db").toString(), "openError");
}

// A file cut (or grown) away from a page boundary is no guide, and is refused as such before
// its key is derived; a whole newer guide beside it still opens.
TEST_F(RestaurantsFilesTest, AGuideCutMidPageIsRefusedBeforeItsKeyIsTried) {
  writeGuide(test::smallGuide());
  const std::string newer = writeGuideDated(test::smallGuide(), "20170302");
  const auto whole = std::filesystem::file_size(newer);
  ASSERT_EQ(whole % 512, 0u);
  const std::string cut = documentsFile("zarbuto-20170303.db");
  auto r = openGuide();
  for (const uintmax_t size : {uintmax_t(1), uintmax_t(100), whole / 2 + 7, whole - 1, whole + 3}) {
    SCOPED_TRACE(size);
    std::filesystem::copy_file(newer, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, size);
    EXPECT_EQ(r->verifyDownloaded(cut).toString(), "cipherError");
    EXPECT_FALSE(r->verify(cut));
    r->reload();
    EXPECT_TRUE(r->ready());
    EXPECT_EQ(r->databasePath(), newer);
  }
}

TEST_F(RestaurantsFilesTest, VerifyDownloadedWithoutAGuideIsOk) {
  auto r = openGuide();
  const std::string path = documents() + "/../download.tmp";
  ASSERT_TRUE(guide::buildGuide(test::smallGuide(), path, test::kTestGuideKey));
  EXPECT_EQ(r->verifyDownloaded(path).toString(), "ok(20170301)");
}

TEST_F(RestaurantsFilesTest, DatabaseVersion) {
  struct Case {
    std::vector<guide::Extra> extras;
    const char* version;
  };
  const Case cases[] = {
      {{{"version_date", "20170301"}, {"db_version", "2.1"}}, "2.1.20170301"},
      {{{"version_date", "20170301"}}, ".20170301"},
      {{{"version_date", "20170301"}, {"db_version", std::nullopt}}, ".20170301"},
      {{{"version_date", "20170301"}, {"db_version", "1"}, {"db_version", "2"}}, "2.20170301"},
  };
  for (const Case& c : cases) {
    test::ScopedContainer container;
    auto d = test::smallGuide();
    d.extras = c.extras;
    EXPECT_EQ(openGuide(d)->databaseVersion(), c.version);
  }
}

TEST_F(RestaurantsFilesTest, HasExpiredOnOrAfterTheExpiryDay) {
  // The manual clock stands at 2027-01-15 08:00 UTC.
  struct Case {
    std::optional<std::string> expiry;
    bool expired;
  };
  const Case cases[] = {
      {"20270116", false},  {"20270115", true},   {"20270114", true},
      {std::nullopt, true}, {"2027-01-16", true}, {"20300101", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expiry.value_or("<none>"));
    test::ScopedContainer container;
    auto d = test::smallGuide();
    if (c.expiry) d.extras.push_back({"expire_date", *c.expiry});
    EXPECT_EQ(openGuide(d)->hasExpired(), c.expired);
  }
}

TEST_F(RestaurantsFilesTest, DatabaseFileName) {
  auto r = openGuide();
  auto date = dateFormatterA().dateFromString("20170315");
  EXPECT_EQ(r->databaseFileName(*date), documents() + "/zarbuto-20170315.db");
}

TEST_F(RestaurantsFilesTest, RemoveDatabaseDeletesOnlyTheFile) {
  auto r = openGuide(test::smallGuide());
  r->removeDatabase();
  EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(r->brief(101)->name, "La Bodeguita");
}

class DidReload {
 public:
  DidReload()
      : token_(platform::NSNotificationCenter::defaultCenter().addObserver(
            "RestaurantsDidReload", nullptr, [this](const platform::NSNotification&) {
              ++count_;
              onMain_ = onMain_ && platform::isMainThread();
            })) {}
  int count() const { return count_; }
  bool onMain() const { return onMain_; }

 private:
  std::atomic<int> count_{0};
  std::atomic<bool> onMain_{true};
  platform::ObserverToken token_;
};

TEST_F(RestaurantsFilesTest, ReloadAnnouncesItselfOnTheMainQueue) {
  auto r = openGuide(test::smallGuide());
  DidReload observer;
  r->reload();
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(observer.count(), 0);  // posted through the main queue
  platform::runUntilIdle();
  EXPECT_EQ(observer.count(), 1);

  std::thread worker([&] { r->reload(); });
  worker.join();
  platform::runUntilIdle();
  EXPECT_EQ(observer.count(), 2);
  EXPECT_TRUE(observer.onMain());
}

TEST_F(RestaurantsFilesTest, ReloadWithoutAGuidePostsNothing) {
  auto r = openGuide();
  DidReload observer;
  r->reload();
  platform::runUntilIdle();
  EXPECT_EQ(observer.count(), 0);
  EXPECT_FALSE(r->ready());
}

// A reload starts from fresh maps and clears every data cache.
TEST_F(RestaurantsFilesTest, ReloadReplacesMapsAndClearsEveryCache) {
  auto d = test::smallGuide();
  d.restaurants_profiles = {{100, guide::Bytes{1}}};
  d.gallery = {{1, 100, "Sala", "Room", guide::Bytes{2}}};
  writeGuide(d);
  auto r = openGuide();
  r->brief(100);
  r->profileImage(100);
  r->galleryImage(1);
  r->searchByName({100, 101}, "");
  EXPECT_EQ(r->cacheSizes(), (Restaurants::CacheSizes{1, 1, 1, 0, 0, 2, 2}));

  auto next = d;
  next.states.erase(next.states.begin() + 1);  // Matanzas, Varadero and El Aljibe go
  next.counties.erase(next.counties.begin() + 2);
  next.restaurants.pop_back();
  next.restaurants[0].name = "Casa Pepe Nueva";
  next.restaurants_profiles = {{100, guide::Bytes{9}}};
  writeGuideDated(next, "20170315");
  r->reload();
  EXPECT_EQ(name(r->databasePath()), "zarbuto-20170315.db");
  EXPECT_EQ(r->cacheSizes(), (Restaurants::CacheSizes{}));
  // What the guide before leaves (its file too) goes off the main thread.
  r->waitForBackgroundWork();
  EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
  EXPECT_EQ(r->brief(100)->name, "Casa Pepe Nueva");
  EXPECT_EQ(r->profileImage(100), (PictureData{9}));
  EXPECT_EQ(r->province(2), nullptr);
  EXPECT_FALSE(r->provinceOfMunicipality(20));
  EXPECT_FALSE(r->provinceOfRestaurant(102));
}

}  // namespace
