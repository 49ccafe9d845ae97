// The decisions of the province selection screen: its rows with their ticks, the committed
// subscription as the screen knows it, the selection of the message being composed, and whether
// the finish button must appear or go.
//
// Rows are every province of the guide, sorted by name in code-point order (identifier breaks
// ties); a row is ticked when its identifier is in the committed selection at the time the rows
// are built, so rebuilding drops ticks that were changed but not sent.
// Thread contract: main thread only (a plain value owned by the screen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ProvinceEntry {
  int64_t id = 0;
  std::string name;
  bool selected = false;
};

class ProvinceSelection {
 public:
  enum class FinishButtonChange { none, show, hide };

  // Rebuilds the rows from (identifier, name) pairs, ticked from the committed selection.
  void rebuild(std::vector<std::pair<int64_t, std::string>> provinces);

  const std::vector<ProvinceEntry>& entries() const { return entries_; }
  const std::set<int64_t>& currentSelection() const { return currentSelection_; }
  void setCurrentSelection(std::set<int64_t> selection) {
    currentSelection_ = std::move(selection);
  }
  const std::set<int64_t>& pendingSelection() const { return pendingSelection_; }
  void setPendingSelection(std::set<int64_t> selection) {
    pendingSelection_ = std::move(selection);
  }

  // The identifiers of the ticked rows.
  std::set<int64_t> ticked() const;

  // REQUIRES: row < entries().size(). Flips the row's tick.
  void toggle(std::size_t row);
  // Ticks every row unless all are ticked already, in which case clears them all.
  void selectAllTouched();

  // What the finish button must do, given whether it is shown now: it shows exactly while the
  // ticked set differs from the committed one.
  FinishButtonChange finishButtonChange(bool shownNow) const;

  // After the message was sent: when the pending selection differs from the committed one, it
  // becomes the committed one and the answer is true (the caller stores and announces it).
  bool commitPending();

 private:
  std::vector<ProvinceEntry> entries_;
  std::set<int64_t> currentSelection_;
  std::set<int64_t> pendingSelection_;
};
