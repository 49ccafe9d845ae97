// Whether two guides hold the same data: the same tables, columns and rows in their order, value
// for value and type for type, whatever their bytes, pages and indexes.
#include <gtest/gtest.h>

#include "guide/GuideBuilder.h"
#include "guide/GuideData.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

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
  const std::string other = dir.file("other.db");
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
    EXPECT_EQ(compared.same() ? "same" : compared.difference, c.says);
  }
  // A file that is no guide cannot be compared.
  const DataComparison unread = compareGuideFiles(first, dir.file("missing.db"), std::string());
  EXPECT_EQ(unread.kind, DataComparison::Kind::unread);
}

}  // namespace
}  // namespace guide
