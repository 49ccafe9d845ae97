// Whether two guides hold the same data: the same tables, columns and rows in their order, value
// for value and type for type, whatever their bytes, pages and indexes.
#include <gtest/gtest.h>

#include "guide/GuideBuilder.h"
#include "guide/GuideData.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

// The first guide is built once and every case compares against it; only the second file is
// rebuilt, from the same description plus that case's statements.
TEST(GuideDataTest, TheSameDataWhateverTheBytesAndTheFirstDifferenceOtherwise) {
  const test::TempDir dir;
  const GuideDescription base = test::smallGuide();
  const std::string first = dir.file("first.db");
  ASSERT_TRUE(buildGuide(base, first, std::string()));
  struct Case {
    std::string how;
    std::vector<std::string> statements;  // run after the guide is built
    std::string says;                     // "same", or the first difference
  };
  // One path serves every case, so each case removes the previous case's file before building into
  // it.
  const std::string other = dir.file("other.db");
  // The cases show what counts as data: an extra index compares the same, while a blob of a text's
  // bytes differs from that text. The "row fewer" message names 4 rows after one delete, so the
  // small guide's price_ranks starts with five. A table only in the second file names `other`
  // first, while a column mismatch names `first` first.
  for (const Case& c : std::vector<Case>{
           {"built again", {}, "same"},
           {"an index more", {"CREATE INDEX extra_names ON restaurants(name)"}, "same"},
           {"a name changed",
            {"UPDATE restaurants SET name = 'La Guarida' WHERE id = 100"},
            "the table restaurants differs at its row 1 (column name)"},
           {"the same bytes as a blob",
            {"UPDATE restaurants SET name = CAST(name AS BLOB) WHERE id = 100"},
            "the table restaurants differs at its row 1 (column name)"},
           {"a row fewer",
            {"DELETE FROM price_ranks WHERE rowid = (SELECT max(rowid) FROM price_ranks)"},
            "the table price_ranks has 4 rows in " + other + ", more in " + first},
           {"a table more",
            {"CREATE TABLE backup(x)"},
            "the table backup is in " + other + ", not in " + first},
           {"a column more",
            {"ALTER TABLE extras ADD COLUMN note TEXT"},
            "the table extras has other columns (or another order of them) in " + first +
                " than in " + other},
       }) {
    SCOPED_TRACE(c.how);
    GuideDescription changed = base;
    changed.extraStatements = c.statements;
    std::filesystem::remove(other);
    ASSERT_TRUE(buildGuide(changed, other, std::string()));
    const DataComparison compared = compareGuideFiles(first, other, std::string());
    // Folding same() into the string "same" lets one expectation cover both outcomes; when it is
    // false, `difference` holds the text to check.
    EXPECT_EQ(compared.same() ? "same" : compared.difference, c.says);
  }
  // A file that is no guide cannot be compared.
  const DataComparison unread = compareGuideFiles(first, dir.file("missing.db"), std::string());
  // A path with no file behind it is reported as unread rather than as a difference.
  EXPECT_EQ(unread.kind, DataComparison::Kind::unread);
}

// The digest of a guide file's data (plain files).
DataDigest digestOf(const std::string& path) {
  // Opened read-only, so taking the digest cannot change the file it describes; the digest is kept
  // in a local value and the queue is closed before it is returned.
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  const DataDigest digest = digestGuideData(*queue);
  queue->close();
  return digest;
}

// Each case builds two guides from the small fixture with different extra statements and checks
// that their digests agree exactly when the data is the same. Rowids are not data, but a value's
// type, the sign of a zero, NULL against an empty text, where bytes fall between columns, row
// order, a duplicated row, column order and table names all are.
TEST(GuideDataTest, TwoDigestsAgreeExactlyWhereTheDataIsTheSame) {
  const test::TempDir dir;
  struct Case {
    std::string how;
    std::vector<std::string> one;  // run on the small guide, then `other` on another
    std::vector<std::string> other;
    bool same;
  };
  const std::string table = "CREATE TABLE t(a, b)";
  for (const Case& c : std::vector<Case>{
           {"the same rows",
            {table, "INSERT INTO t VALUES (1, 'x')"},
            {table, "INSERT INTO t VALUES (1, 'x')"},
            true},
           {"other rowids",
            {table, "INSERT INTO t(rowid, a, b) VALUES (5, 1, 'x')"},
            {table, "INSERT INTO t(rowid, a, b) VALUES (9, 1, 'x')"},
            true},
           {"an integer and its text",
            {table, "INSERT INTO t VALUES (1, 'x')"},
            {table, "INSERT INTO t VALUES ('1', 'x')"},
            false},
           {"a text and a blob of its bytes",
            {table, "INSERT INTO t VALUES (1, 'x')"},
            {table, "INSERT INTO t VALUES (1, X'78')"},
            false},
           {"zero and minus zero",
            {table, "INSERT INTO t VALUES (0.0, 'x')"},
            {table, "INSERT INTO t VALUES (-0.0, 'x')"},
            false},
           {"no value and an empty text",
            {table, "INSERT INTO t VALUES (NULL, 'x')"},
            {table, "INSERT INTO t VALUES ('', 'x')"},
            false},
           {"bytes moved to the next value",
            {table, "INSERT INTO t VALUES ('ab', 'c')"},
            {table, "INSERT INTO t VALUES ('a', 'bc')"},
            false},
           {"two rows in the other order",
            {table, "INSERT INTO t VALUES (1, 'x')", "INSERT INTO t VALUES (2, 'y')"},
            {table, "INSERT INTO t VALUES (2, 'y')", "INSERT INTO t VALUES (1, 'x')"},
            false},
           {"a row more",
            {table, "INSERT INTO t VALUES (1, 'x')"},
            {table, "INSERT INTO t VALUES (1, 'x')", "INSERT INTO t VALUES (1, 'x')"},
            false},
           {"the columns in another order", {table}, {"CREATE TABLE t(b, a)"}, false},
           {"a table of another name", {table}, {"CREATE TABLE u(a, b)"}, false},
       }) {
    SCOPED_TRACE(c.how);
    // The file names come from the case's description, so every case writes its own pair of files
    // and none needs removing.
    const std::string one = dir.file(c.how + "-one.db");
    const std::string other = dir.file(c.how + "-other.db");
    GuideDescription description = test::smallGuide();
    description.extraStatements = c.one;
    ASSERT_TRUE(buildGuide(description, one, std::string()));
    // The same description is built twice; only its extra statements change between the two
    // builds.
    description.extraStatements = c.other;
    ASSERT_TRUE(buildGuide(description, other, std::string()));
    const DataDigest a = digestOf(one);
    const DataDigest b = digestOf(other);
    // Both digests must be whole before their tables are compared; otherwise the comparison below
    // could not be relied on.
    ASSERT_TRUE(a.whole && b.whole);
    EXPECT_EQ(a.tables == b.tables, c.same);
    // The comparison says the same, read in step where the digests differ.
    EXPECT_EQ(compareGuideFiles(one, other, std::string()).same(), c.same);
  }
}

}  // namespace
}  // namespace guide
