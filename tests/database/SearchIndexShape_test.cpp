// A side index found in Caches is used only when it is whole and of the shape the app builds:
// each file below holds the guide's version row, and each is built again at the next open
// (searches find what a fresh index finds; before, several of them made every search find
// nothing, at every launch). The same holds for what a build under way left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/Restaurants.h"
#include "database/SearchIndex.h"
#include "database/SearchIndexShape.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"

namespace {

namespace fs = std::filesystem;

// The index statements a build runs, with one of them changed.
constexpr const char* kFts =
    "CREATE VIRTUAL TABLE fts USING fts4(terms, tokenize=unicode61, prefix=\"1,2,3\", "
    "content=\"\")";

class SearchIndexShapeTest : public test::GuideTest {
 protected:
  std::string indexPath() const { return platform::cachesPath() + "/fts.db"; }

  // Runs the statements on the index file (made when missing).
  void onIndex(const std::string& statements) {
    auto index = platform::DatabaseQueue::open(indexPath(),
                                               platform::kOpenReadWrite | platform::kOpenCreate);
    ASSERT_TRUE(index);
    index->inDatabase([&](platform::Database& db) {
      ASSERT_TRUE(db.executeStatements(statements)) << db.lastErrorMessage();
    });
  }

  // The mark a test left on the index in Caches (its user_version): a build made again has none.
  int64_t indexMark() {
    auto index = platform::DatabaseQueue::open(indexPath(), platform::kOpenReadOnly);
    int64_t mark = 0;
    if (!index) return mark;
    index->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("PRAGMA user_version");
      if (rows && rows->next()) mark = rows->longLongIntForColumn(0);
    });
    return mark;
  }

  // The schema of the index in Caches is the one a build makes, with its version row alone.
  bool indexIsAsBuilt() {
    auto index = platform::DatabaseQueue::open(indexPath(), platform::kOpenReadOnly);
    return index && SearchIndex::isWhole(*index, "20170301", 4);
  }
};

// The guide's rows as an index holds them (Casa Pepe, La Bodeguita, El Aljibe and one more).
constexpr const char* kRows =
    "INSERT INTO fts(docid, terms) VALUES(100, 'Casa asa sa a Pepe epe pe e'); "
    "INSERT INTO fts(docid, terms) VALUES(101, 'La a Bodeguita odeguita deguita'); "
    "INSERT INTO fts(docid, terms) VALUES(102, 'El l Aljibe ljibe jibe ibe be e'); "
    "INSERT INTO fts(docid, terms) VALUES(103, 'Otro'); ";
constexpr const char* kVersion = "INSERT INTO extras VALUES('version_date', '20170301'); ";

TEST_F(SearchIndexShapeTest, AnIndexNotWholeOrOfAnotherShapeIsBuiltAgain) {
  guide::GuideDescription d = test::smallGuide();
  d.restaurants.push_back(test::place(103, 10, "Otro Sitio"));
  writeGuide(d);
  struct Case {
    const char* what;
    std::string statements;  // on an empty file
  };
  const std::string tables = std::string("CREATE TABLE extras(key TEXT, val TEXT); ") + kFts + "; ";
  const Case cases[] = {
      {"a plain table in place of its search table",
       std::string("CREATE TABLE extras(key TEXT, val TEXT); CREATE TABLE fts(terms TEXT); ") +
           kVersion},
      {"a version row, and no rows", tables + kVersion},
      {"a version row, and one row of four",
       tables + kVersion + "INSERT INTO fts(docid, terms) VALUES(100, 'Casa Pepe'); "},
      {"another tokenizer",
       "CREATE TABLE extras(key TEXT, val TEXT); CREATE VIRTUAL TABLE fts USING fts4(terms, "
       "tokenize=simple, prefix=\"1,2,3\", content=\"\"); " +
           std::string(kRows) + kVersion},
      {"other prefix indexes",
       "CREATE TABLE extras(key TEXT, val TEXT); CREATE VIRTUAL TABLE fts USING fts4(terms, "
       "tokenize=unicode61, prefix=\"1\", content=\"\"); " +
           std::string(kRows) + kVersion},
      {"a table more", tables + kRows + kVersion + "CREATE TABLE notes(x); "},
      {"an index of its own table", tables + kRows + kVersion + "CREATE INDEX k ON extras(key); "},
      {"a view in place of its version table",
       std::string(kFts) + "; " + kRows +
           "CREATE VIEW extras AS SELECT 'version_date' AS key, '20170301' AS val; "},
      {"a trigger", tables + kRows + kVersion +
                        "CREATE TRIGGER t AFTER INSERT ON extras BEGIN DELETE FROM extras; END; "},
      {"a row more beside its version row",
       tables + kRows + kVersion + "INSERT INTO extras VALUES('build_after', '5'); "},
      {"a table of a build under way",
       tables + kRows + kVersion + search_index_shape::kCreateBuildTable + "; "},
  };
  // The same rows of the shape a build makes are taken as they are.
  fs::remove(indexPath());
  onIndex(tables + kRows + kVersion);
  EXPECT_EQ(openGuide()->fullTextSearch("sitio"), IdSet{});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(indexPath());
    onIndex(c.statements);
    platform::LogCapture console;
    auto r = openGuide();
    EXPECT_EQ(r->fullTextSearch("caf"), IdSet{});
    EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
    EXPECT_EQ(r->fullTextSearch("sitio"), (IdSet{103}));
    EXPECT_EQ(r->fullTextSearch("odeguit"), (IdSet{101}));
    EXPECT_TRUE(console.lines().empty());
    EXPECT_TRUE(indexIsAsBuilt());
    EXPECT_FALSE(fs::exists(indexPath() + ".part"));
  }
}

// What a build under way left beside the index ("fts.db.part") is gone on with only when it is
// of the shape a build makes: one that holds the build's own rows for this guide and version
// but a plain table, or a trigger, is removed and the build starts afresh.
TEST_F(SearchIndexShapeTest, WhatABuildLeftIsGoneOnWithOnlyWhenOfItsShape) {
  guide::GuideDescription d = test::smallGuide();
  d.restaurants.push_back(test::place(103, 10, "Otro Sitio"));
  const std::string guidePath = writeGuide(d);
  auto guide = platform::DatabaseQueue::open(guidePath, platform::kOpenReadOnly);
  guide->inDatabase([](platform::Database& db) { ASSERT_TRUE(db.setKey(test::kTestGuideKey)); });
  const std::string identity =
      guidePath + "|" +
      platform::NSFileManager::defaultManager().fileIdentity(guidePath)->toString();
  // The rows of a build that had set aside nothing and read no place yet.
  const std::string progress =
      "INSERT INTO extras VALUES('build_guide', '" + identity +
      "'); INSERT INTO extras VALUES('build_version', '20170301'); "
      "INSERT INTO extras VALUES('build_phase', '1'); INSERT INTO extras VALUES('build_after', "
      "''); INSERT INTO extras VALUES('build_done', '0'); INSERT INTO extras "
      "VALUES('build_deferred', '0'); INSERT INTO extras VALUES('build_cut', ''); ";
  const std::string tables = "CREATE TABLE extras(key TEXT, val TEXT); ";
  const std::string built = std::string(kFts) + "; " + search_index_shape::kCreateBuildTable + "; ";
  const std::string part = indexPath() + ".part";
  struct Case {
    const char* what;
    std::string statements;
    bool goneOn;
  };
  const Case cases[] = {
      {"of its shape", tables + built + progress, true},
      {"a plain table in place of the search table",
       tables + "CREATE TABLE fts(terms TEXT); " + search_index_shape::kCreateBuildTable + "; " +
           progress,
       false},
      {"a trigger on its table of places set aside",
       tables + built + progress +
           "CREATE TRIGGER t AFTER INSERT ON build_deferred BEGIN INSERT INTO extras "
           "VALUES('x', 'y'); END; ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(part);
    {
      auto file =
          platform::DatabaseQueue::open(part, platform::kOpenReadWrite | platform::kOpenCreate);
      file->inDatabase([&](platform::Database& db) {
        ASSERT_TRUE(db.executeStatements(c.statements)) << db.lastErrorMessage();
        // A row of its own, which a build going on with the file keeps.
        ASSERT_TRUE(db.executeUpdate("INSERT INTO fts(docid, terms) VALUES(7, 'mark')") ||
                    !c.goneOn);
      });
    }
    ASSERT_TRUE(SearchIndex::build(*guide, indexPath(), "20170301"));
    auto index = platform::DatabaseQueue::open(indexPath(), platform::kOpenReadOnly);
    EXPECT_EQ(SearchIndex::isWhole(*index, "20170301", c.goneOn ? 5 : 4), true);
    std::vector<int64_t> marked;
    index->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("SELECT docid FROM fts WHERE terms MATCH 'mark'");
      while (rows && rows->next()) marked.push_back(rows->longLongIntForColumn(0));
    });
    EXPECT_EQ(marked, c.goneOn ? std::vector<int64_t>{7} : std::vector<int64_t>{});
  }
}

namespace {

// A whole index of the guide in use is taken as it is, launch after launch, whatever the number
// of its places (the search table keeps it in a varint of one to three bytes here).
TEST_F(SearchIndexShapeTest, AWholeIndexIsTakenAsItIs) {
  for (int places : {5, 200, 20000}) {
    SCOPED_TRACE(places);
    guide::GuideDescription d = test::smallGuide();
    for (int i = 3; i < places; ++i)
      d.restaurants.push_back(test::place(1000 + i, 10, "Sitio " + std::to_string(i)));
    fs::remove(indexPath());
    writeGuide(d);
    EXPECT_EQ(openGuide()->fullTextSearch("pepe"), (IdSet{100}));
    onIndex("PRAGMA user_version = 7");
    auto r = openGuide();
    EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
    EXPECT_EQ(indexMark(), 7) << "the index was built again";
  }
}

// What a build left beside an index that is whole (a part file and its journal, foreign or of
// another build) goes at the next open, and the index is kept as it is.
TEST_F(SearchIndexShapeTest, WhatABuildLeftBesideAWholeIndexGoes) {
  writeGuide(test::smallGuide());
  EXPECT_EQ(openGuide()->fullTextSearch("pepe"), (IdSet{100}));
  onIndex("PRAGMA user_version = 7");
  const std::string part = indexPath() + ".part";
  for (const std::string& leftover : {part, part + "-journal"}) {
    std::ofstream(leftover, std::ios::binary) << std::string(4096, 'x');
  }
  auto r = openGuide();
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(part + "-journal"));
  EXPECT_EQ(indexMark(), 7) << "the index was built again";
}

}  // namespace

// An index is only ever replaced whole, so what the engine keeps beside its file is none of its
// own: a foreign file stays no longer, and another database's journal, left hot by a commit cut
// short, is not played back into the index (its pages would replace the index's).
TEST_F(SearchIndexShapeTest, AJournalBesideTheIndexIsNoneOfItsOwn) {
  // Another database's journal as a commit cut short leaves it: taken while its transaction is
  // open, the journal holding the pages it changed.
  const std::string other = platform::cachesPath() + "/../other.db";
  std::string hotJournal;
  {
    auto db =
        platform::DatabaseQueue::open(other, platform::kOpenReadWrite | platform::kOpenCreate);
    ASSERT_TRUE(db);
    db->inDatabase([&](platform::Database& d) {
      ASSERT_TRUE(
          d.executeStatements("CREATE TABLE t(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                              "ALL SELECT i + 1 FROM n WHERE i < 400) INSERT INTO t "
                              "SELECT randomblob(300) FROM n;"));
      ASSERT_TRUE(d.beginTransaction());
      ASSERT_TRUE(d.executeStatements("UPDATE t SET x = randomblob(300);"));
      std::ifstream in(other + "-journal", std::ios::binary);
      hotJournal.assign(std::istreambuf_iterator<char>(in), {});
      d.rollback();
    });
  }
  ASSERT_GT(hotJournal.size(), 4096u);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"foreign bytes", std::string(512, '\0') + "x"},
               {"another database's hot journal", hotJournal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeGuide(test::smallGuide());
    EXPECT_EQ(openGuide()->fullTextSearch("pepe"), (IdSet{100}));
    onIndex("PRAGMA user_version = 7");
    std::ofstream(indexPath() + "-journal", std::ios::binary) << c.bytes;
    auto r = openGuide();
    EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
    EXPECT_FALSE(fs::exists(indexPath() + "-journal"));
    EXPECT_EQ(indexMark(), 7) << "the index was built again";
  }
}

}  // namespace
