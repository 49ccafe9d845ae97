/*
 * Exercises the province picker model, which builds rows from (code, name) pairs against a
 * committed set. It also covers toggling ticks, deciding when a finish button should appear or
 * disappear, and committing a pending selection. The helpers draw the rows as one compact string
 * and build a fixed list of five provinces, so each test only has to choose the committed codes.
 */
#include "app/ProvinceSelection.h"

#include <gtest/gtest.h>

namespace {

using Change = ProvinceSelection::FinishButtonChange;

// Rows as "name*" (ticked) or "name", joined with spaces.
std::string rows(const ProvinceSelection& selection) {
  std::string out;
  for (const ProvinceEntry& e : selection.entries())
    out += (out.empty() ? "" : " ") + e.name + (e.selected ? "*" : "");
  return out;
}

// The committed set is given before rebuild, because rebuild ticks its rows from that set.
ProvinceSelection withProvinces(std::set<int64_t> committed) {
  ProvinceSelection selection;
  selection.setCurrentSelection(std::move(committed));
  selection.rebuild(
      {{7, "Matanzas"}, {3, "Artemisa"}, {12, "Ávila"}, {1, "La Habana"}, {4, "Art"}});
  return selection;
}

TEST(ProvinceSelection, RowsAreSortedByCodePointsAndTickedFromTheCommittedSet) {
  // Byte order puts the prefix "Art" before "Artemisa" and puts "Ávila" last, because the first
  // UTF-8 byte of "Á" is above every ASCII letter.
  EXPECT_EQ(rows(withProvinces({3, 7})), "Art Artemisa* La Habana Matanzas* Ávila");
}

TEST(ProvinceSelection, FinishButtonShowsExactlyWhileTheTicksDiffer) {
  ProvinceSelection selection = withProvinces({3, 7});
  bool shown = false;
  // Mirrors how a screen tracks the button: each returned change is applied to shown, so the next
  // call compares against the updated state.
  auto tap = [&](std::size_t row) {
    selection.toggle(row);
    Change change = selection.finishButtonChange(shown);
    if (change == Change::show) shown = true;
    if (change == Change::hide) shown = false;
    return change;
  };
  EXPECT_EQ(selection.finishButtonChange(false), Change::none);
  EXPECT_EQ(tap(3), Change::show);  // untick Matanzas
  // Matanzas is still unticked while Art is ticked and then unticked, so the ticks differ from {3,
  // 7} the whole time and no change is reported.
  EXPECT_EQ(tap(0), Change::none);  // tick Art: still different
  EXPECT_EQ(tap(0), Change::none);
  EXPECT_EQ(tap(3), Change::hide);  // back to {3, 7}
  EXPECT_EQ(selection.ticked(), (std::set<int64_t>{3, 7}));
}

TEST(ProvinceSelection, SelectAllTicksAllThenClearsAll) {
  ProvinceSelection selection = withProvinces({3});
  selection.selectAllTouched();
  EXPECT_EQ(rows(selection), "Art* Artemisa* La Habana* Matanzas* Ávila*");
  selection.selectAllTouched();
  EXPECT_EQ(rows(selection), "Art Artemisa La Habana Matanzas Ávila");
}

TEST(ProvinceSelection, RebuildDropsUnsentTicks) {
  ProvinceSelection selection = withProvinces({3});
  selection.toggle(0);
  // The new list keeps Artemisa ticked from the committed set but loses the unsent tick on Art.
  // The ticks therefore match again, and a button that is shown must hide.
  selection.rebuild({{3, "Artemisa"}, {4, "Art"}});
  EXPECT_EQ(rows(selection), "Art Artemisa*");
  EXPECT_EQ(selection.finishButtonChange(true), Change::hide);
}

TEST(ProvinceSelection, CommitChangesOnlyWhenThePendingSelectionDiffers) {
  ProvinceSelection selection = withProvinces({3, 7});
  selection.setPendingSelection({3, 7});
  EXPECT_FALSE(selection.commitPending());
  selection.setPendingSelection({});
  EXPECT_TRUE(selection.commitPending());
  EXPECT_TRUE(selection.currentSelection().empty());
  // After a commit that succeeds the pending set equals the current one, so a second commit
  // reports no change.
  EXPECT_FALSE(selection.commitPending());
}

}  // namespace
