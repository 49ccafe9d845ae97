// Row and section updates of a table view, checked against the data source as the platform
// checks them.
#include <algorithm>
#include <map>
#include <set>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITableView.h"

namespace platform {

namespace {

// The two overloads let the refusal messages below format both container sizes and int counts with
// std::to_string.
std::string n(size_t v) {
  return std::to_string(v);
}
std::string n(int v) {
  return std::to_string(v);
}

// Names an update kind for toString; the empty string is reached only for a value outside the
// enum.
const char* kindName(RecordedTableUpdate::Kind kind) {
  switch (kind) {
    case RecordedTableUpdate::Kind::reloadData:
      return "reloadData";
    case RecordedTableUpdate::Kind::insertRows:
      return "insertRows";
    case RecordedTableUpdate::Kind::deleteRows:
      return "deleteRows";
    case RecordedTableUpdate::Kind::reloadRows:
      return "reloadRows";
    case RecordedTableUpdate::Kind::moveRow:
      return "moveRow";
    case RecordedTableUpdate::Kind::insertSections:
      return "insertSections";
    case RecordedTableUpdate::Kind::deleteSections:
      return "deleteSections";
    case RecordedTableUpdate::Kind::reloadSections:
      return "reloadSections";
  }
  return "";
}

}  // namespace

// Example: a batched insertRows with two paths gives "insertRows", each path's own text,
// "animation" with the enum's integer value, then "(batch)". reloadData stops after its name, and
// moveRow prints its two paths with no animation.
std::string RecordedTableUpdate::toString() const {
  std::string out = kindName(kind);
  if (kind == Kind::reloadData) return out;
  for (auto& p : indexPaths) out += " " + p.toString();
  for (int s : sections) out += " " + std::to_string(s);
  if (kind != Kind::moveRow) out += " animation " + std::to_string(static_cast<int>(animation));
  if (batched) out += " (batch)";
  return out;
}

// Each row and section call here only records the request through addUpdate, which either queues
// it inside beginUpdates/endUpdates or applies and checks it at once.
void UITableView::insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::insertRows, paths, {}, a});
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::deleteRows, paths, {}, a});
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths,
                                         UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::reloadRows, paths, {}, a});
}

void UITableView::moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to) {
  // indexPaths holds exactly two entries, from and then to; collectChanges reads them by position.
  addUpdate({RecordedTableUpdate::Kind::moveRow, {from, to}, {}, UITableViewRowAnimation::none});
}

void UITableView::insertSections(const std::vector<int>& sections, UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::insertSections, {}, sections, a});
}

void UITableView::deleteSections(const std::vector<int>& sections, UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::deleteSections, {}, sections, a});
}

void UITableView::reloadSections(const std::vector<int>& sections, UITableViewRowAnimation a) {
  addUpdate({RecordedTableUpdate::Kind::reloadSections, {}, sections, a});
}

// Calls nest: each beginUpdates pairs with one endUpdates, and only the outermost endUpdates
// applies the queued requests.
void UITableView::beginUpdates() {
  requireMainThread("UITableView::beginUpdates");
  ++updateDepth_;
}

void UITableView::endUpdates() {
  requireMainThread("UITableView::endUpdates");
  // Depth zero means an endUpdates with no matching beginUpdates, which is refused before the
  // counter is lowered.
  if (updateDepth_ == 0) {
    raiseException(kNSInternalInconsistencyException, "endUpdates called without beginUpdates");
  }
  // With nesting, for example depth 2, the inner endUpdates only lowers the depth to 1 and
  // returns, leaving the queue for the outer call.
  if (--updateDepth_ > 0) return;
  // The queue is moved out and cleared before applying, so it is empty afterwards whatever
  // applyUpdates does, including when it refuses the batch.
  auto updates = std::move(pendingUpdates_);
  pendingUpdates_.clear();
  applyUpdates(std::move(updates));
}

void UITableView::performBatchUpdates(const std::function<void()>& updates,
                                      std::function<void(bool finished)> completion) {
  beginUpdates();
  try {
    if (updates) updates();
  } catch (...) {
    --updateDepth_;
    if (updateDepth_ == 0) pendingUpdates_.clear();
    throw;
  }
  // Completion is scheduled only after endUpdates returns, so a refused batch never calls it.
  endUpdates();
  if (completion) {
    // The end of the rows' animation: no delayed action an answer waits for.
    asyncAfterUnawaited(0.3, [completion = std::move(completion)] { completion(true); });
  }
}

// Outside a batch, a single request is applied and checked at once as a one-element batch, which
// applyUpdates records as not batched.
void UITableView::addUpdate(Update update) {
  requireMainThread("UITableView update");
  // Every update clears deleteConfirmation_ first, whether it is queued or applied.
  deleteConfirmation_.reset();
  if (updateDepth_ > 0) {
    pendingUpdates_.push_back(std::move(update));
    return;
  }
  applyUpdates({std::move(update)});
}

namespace {

// What one batch asks of each section. Deleted, reloaded and moved-out rows are keyed by their old
// sections; inserted and moved-in rows by their new ones.
struct BatchChanges {
  // Sets make duplicates harmless: deleting section 2 twice in one batch counts as one deletion in
  // the section arithmetic.
  std::set<int> deletedSections, insertedSections, reloadedSections;
  // Per-section row sets keyed by section index. The comment above says which side, old or new,
  // each map is keyed by.
  std::map<int, std::set<int>> deletedRows, insertedRows, reloadedRows, movedOut, movedIn;
  // Kept alongside movedOut and movedIn because the row count check needs both sections of each
  // move together.
  std::vector<std::pair<NSIndexPath, NSIndexPath>> moves;  // from (old), to (new)
};

// Folds a batch into BatchChanges, so the order in which its requests were made does not matter;
// reloadData adds nothing.
BatchChanges collectChanges(const std::vector<RecordedTableUpdate>& updates) {
  using Kind = RecordedTableUpdate::Kind;
  BatchChanges c;
  for (const RecordedTableUpdate& u : updates) {
    switch (u.kind) {
      case Kind::deleteSections:
        c.deletedSections.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::insertSections:
        c.insertedSections.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::reloadSections:
        c.reloadedSections.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::deleteRows:
        for (const NSIndexPath& p : u.indexPaths) c.deletedRows[p.section].insert(p.row);
        break;
      case Kind::insertRows:
        for (const NSIndexPath& p : u.indexPaths) c.insertedRows[p.section].insert(p.row);
        break;
      case Kind::reloadRows:
        for (const NSIndexPath& p : u.indexPaths) c.reloadedRows[p.section].insert(p.row);
        break;
      case Kind::moveRow:
        // Relies on moveRow records carrying two paths, as moveRowAtIndexPath builds them.
        c.moves.emplace_back(u.indexPaths[0], u.indexPaths[1]);
        c.movedOut[u.indexPaths[0].section].insert(u.indexPaths[0].row);
        c.movedIn[u.indexPaths[1].section].insert(u.indexPaths[1].row);
        break;
      case Kind::reloadData:
        break;
    }
  }
  return c;
}

// A section missing from the map has no rows listed: hasRow gives false and countIn gives 0.
bool hasRow(const std::map<int, std::set<int>>& rows, int section, int row) {
  auto it = rows.find(section);
  return it != rows.end() && it->second.count(row) > 0;
}

int countIn(const std::map<int, std::set<int>>& rows, int section) {
  auto it = rows.find(section);
  return it == rows.end() ? 0 : int(it->second.size());
}

// The platform's refusal of an update that does not match the data source.
[[noreturn]] void refuseUpdate(const std::string& reason) {
  log("*** Assertion failure in -[UITableView _endCellAnimationsWithContext:]");
  raiseException(kNSInternalInconsistencyException, reason);
}

// The rows the data source reports now, per section.
std::vector<int> askRowCounts(UITableView& table) {
  std::vector<int> counts;
  UITableViewDataSource* dataSource = table.dataSource();
  // Without a data source the table is treated as having zero sections.
  if (!dataSource) return counts;
  // Negative answers from the data source are clamped to zero, for sections and for rows alike.
  const int sections = std::max(0, dataSource->numberOfSectionsInTableView(table));
  for (int s = 0; s < sections; ++s) {
    counts.push_back(std::max(0, dataSource->numberOfRowsInSection(table, s)));
  }
  return counts;
}

// Every section named exists on its side of the update, and the section count adds up.
void checkSections(const BatchChanges& c, int oldN, int newN) {
  // Reloaded sections, like deleted ones, must exist before the update, so both sets are checked
  // against oldN.
  for (const std::set<int>* set : {&c.deletedSections, &c.reloadedSections}) {
    for (int s : *set) {
      if (s < 0 || s >= oldN) {
        refuseUpdate("attempt to delete section " + n(s) + ", but there are only " + n(oldN) +
                     " sections before the update");
      }
    }
  }
  for (int s : c.insertedSections) {
    if (s < 0 || s >= newN) {
      refuseUpdate("attempt to insert section " + n(s) + " but there are only " + n(newN) +
                   " sections after the update");
    }
  }
  // Example: 3 sections before, with 1 inserted and 1 deleted, means the data source must now
  // report exactly 3; an answer of 4 is refused.
  if (newN != oldN + int(c.insertedSections.size()) - int(c.deletedSections.size())) {
    refuseUpdate(
        "Invalid update: invalid number of sections. The number of sections contained in the "
        "table view after the update (" +
        n(newN) +
        ") must be equal to the number of sections "
        "contained in the table view before the update (" +
        n(oldN) +
        "), plus or minus the "
        "number of sections inserted or deleted (" +
        n(c.insertedSections.size()) + " inserted, " + n(c.deletedSections.size()) + " deleted).");
  }
}

// Old sections that survive map, in order, onto the new sections that were not inserted.
std::map<int, int> mapSections(const BatchChanges& c, int oldN) {
  std::map<int, int> sectionMap;
  // next walks the new section indices and skips those taken by insertions.
  int next = 0;
  for (int s = 0; s < oldN; ++s) {
    // Example: oldN 3, section 1 deleted and section 0 inserted. Old 0 skips new 0 and maps to 1,
    // old 1 gets no entry, and old 2 maps to 2.
    if (c.deletedSections.count(s)) continue;
    while (c.insertedSections.count(next)) ++next;
    sectionMap[s] = next++;
  }
  return sectionMap;
}

// Rows named on the old side exist before the update.
void checkOldRows(const std::map<int, std::set<int>>& rows, const std::vector<int>& oldCounts) {
  const int oldN = int(oldCounts.size());
  for (auto& [s, set] : rows) {
    for (int r : set) {
      // The section test comes first, so oldCounts is never indexed out of range.
      if (s < 0 || s >= oldN) {
        refuseUpdate("attempt to delete row " + n(r) + " from section " + n(s) +
                     ", but there are only " + n(oldN) + " sections before the update");
      }
      if (r < 0 || r >= oldCounts[size_t(s)]) {
        refuseUpdate("attempt to delete row " + n(r) + " from section " + n(s) +
                     " which only contains " + n(oldCounts[size_t(s)]) + " rows before the update");
      }
    }
  }
}

// Rows named on the new side exist after the update.
void checkNewRows(const std::map<int, std::set<int>>& rows, const std::vector<int>& newCounts) {
  const int newN = int(newCounts.size());
  for (auto& [s, set] : rows) {
    for (int r : set) {
      if (s < 0 || s >= newN) {
        refuseUpdate("attempt to insert row " + n(r) + " into section " + n(s) +
                     ", but there are only " + n(newN) + " sections after the update");
      }
      // Rows inserted or moved in must fall inside the data source's new count for their section.
      if (r < 0 || r >= newCounts[size_t(s)]) {
        refuseUpdate("attempt to insert row " + n(r) + " into section " + n(s) +
                     ", but there are only " + n(newCounts[size_t(s)]) + " rows in section " +
                     n(s) + " after the update");
      }
    }
  }
}

// Each surviving section that is not reloaded holds its old rows, plus those inserted and moved
// in, minus those deleted and moved out.
void checkRowCounts(const BatchChanges& c, const std::map<int, int>& sectionMap,
                    const std::vector<int>& oldCounts, const std::vector<int>& newCounts) {
  // Deleted sections have no entry in sectionMap and reloaded ones are skipped, so only sections
  // that carry over are counted.
  for (auto& [s, ns] : sectionMap) {
    if (c.reloadedSections.count(s)) continue;
    int in = 0, out = 0;
    for (auto& [from, to] : c.moves) {
      // A move within one carried-over section counts as neither in nor out, because the row stays
      // in that section.
      if (to.section == ns && !(from.section == s)) ++in;
      if (from.section == s && !(to.section == ns)) ++out;
    }
    const int inserted = countIn(c.insertedRows, ns);
    const int deleted = countIn(c.deletedRows, s);
    // Example: 5 old rows, 2 inserted, 1 deleted and 1 moved out to another section. The data
    // source must then report 5 + 2 - 1 + 0 - 1 = 5 rows.
    const int expected = oldCounts[size_t(s)] + inserted - deleted + in - out;
    if (newCounts[size_t(ns)] != expected) {
      refuseUpdate("Invalid update: invalid number of rows in section " + n(ns) +
                   ". The number of rows contained in an existing section after the update (" +
                   n(newCounts[size_t(ns)]) +
                   ") must be equal to the number of rows contained in that "
                   "section before the update (" +
                   n(oldCounts[size_t(s)]) +
                   "), plus or minus the number "
                   "of rows inserted or deleted from that section (" +
                   n(inserted) + " inserted, " + n(deleted) +
                   " deleted) and plus or minus the number of rows moved into or out of "
                   "that section (" +
                   n(in) + " moved in, " + n(out) + " moved out).");
    }
  }
}

// Where each old row that keeps its cell stands after the update: the rows of a surviving
// section that are neither deleted, moved nor reloaded take, in order, the new rows that were
// neither inserted nor moved in.
std::map<NSIndexPath, NSIndexPath> mapRows(const BatchChanges& c,
                                           const std::map<int, int>& sectionMap,
                                           const std::vector<int>& oldCounts,
                                           const std::vector<int>& newCounts) {
  std::map<NSIndexPath, NSIndexPath> rowMap;
  for (auto& [s, ns] : sectionMap) {
    // Cells of reloaded sections are not carried over; their old paths get no entry.
    if (c.reloadedSections.count(s)) continue;
    std::vector<int> survivors, free;
    for (int r = 0; r < oldCounts[size_t(s)]; ++r) {
      if (!hasRow(c.deletedRows, s, r) && !hasRow(c.movedOut, s, r)) survivors.push_back(r);
    }
    for (int r = 0; r < newCounts[size_t(ns)]; ++r) {
      if (!hasRow(c.insertedRows, ns, r) && !hasRow(c.movedIn, ns, r)) free.push_back(r);
    }
    // Pairing is by position. Old rows 0 to 3, with row 1 deleted and new row 0 inserted, give
    // survivors 0, 2, 3 and free rows 1, 2, 3, so 0→1, 2→2 and 3→3.
    for (size_t k = 0; k < survivors.size() && k < free.size(); ++k) {
      // A reloaded row still uses up its free slot, which keeps later rows aligned, but it gets no
      // entry, so its cell is not kept.
      if (hasRow(c.reloadedRows, s, survivors[k])) continue;
      rowMap[{s, survivors[k]}] = {ns, free[k]};
    }
  }
  return rowMap;
}

}  // namespace

void UITableView::applyUpdates(std::vector<Update> updates) {
  // An empty batch still checks the counts, as on the platform.
  const bool batched = updates.size() > 1;
  std::vector<RecordedTableUpdate> batch;
  for (Update& u : updates) {
    batch.push_back({u.kind, std::move(u.paths), std::move(u.sections), u.animation, batched});
  }
  // A table that has not loaded its counts has nothing to check against, and an empty batch then
  // leaves no record.
  if (!countsLoaded_ && batch.empty()) return;
  if (!countsLoaded_) {
    // The table never loaded its rows: it loads them now, as the platform does.
    updates_.insert(updates_.end(), batch.begin(), batch.end());
    invalidateGeometry();
    return;
  }
  // Every check runs before any state changes. refuseUpdate never returns, so a refused batch
  // leaves rowCounts_, the visible cells, the selection and the recorded updates as they were.
  const BatchChanges changes = collectChanges(batch);
  std::vector<int> newCounts = askRowCounts(*this);
  // rowCounts_ still holds the counts from before the update and newCounts the data source's
  // current answers; the section checks come before the section map is built from them.
  checkSections(changes, int(rowCounts_.size()), int(newCounts.size()));
  const std::map<int, int> sectionMap = mapSections(changes, int(rowCounts_.size()));
  checkOldRows(changes.deletedRows, rowCounts_);
  checkOldRows(changes.reloadedRows, rowCounts_);
  checkOldRows(changes.movedOut, rowCounts_);
  checkNewRows(changes.insertedRows, newCounts);
  checkNewRows(changes.movedIn, newCounts);
  checkRowCounts(changes, sectionMap, rowCounts_, newCounts);

  // Cells and selection move to their new paths using the old counts; only then do the new counts
  // become the table's state.
  carryOver(mapRows(changes, sectionMap, rowCounts_, newCounts));
  rowCounts_ = std::move(newCounts);
  invalidateGeometry();
  // The batch is recorded only after it has passed every check.
  updates_.insert(updates_.end(), batch.begin(), batch.end());
}

// Rebuilds visible_ under the new paths: a cell whose old path has a row-map entry is kept at the
// new path, and every other cell is dropped through dropCell.
void UITableView::carryOver(const std::map<NSIndexPath, NSIndexPath>& rowMap) {
  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> kept;
  std::vector<NSIndexPath> dropped;
  for (auto& [p, cell] : visible_) {
    auto it = rowMap.find(p);
    if (it == rowMap.end()) {
      dropped.push_back(p);
    } else {
      kept[it->second] = cell;
    }
  }
  // visible_ is then replaced as a whole by kept, so no dropped path remains in it, whatever
  // dropCell does to the map.
  for (auto& p : dropped) dropCell(p);
  visible_ = std::move(kept);
  std::set<NSIndexPath> selected;
  // The selection follows the same map, so a selected row that was deleted, reloaded or moved
  // loses its selection.
  for (auto& p : selected_) {
    if (auto it = rowMap.find(p); it != rowMap.end()) selected.insert(it->second);
  }
  selected_ = std::move(selected);
  // Headers and footers are not remapped: every one is removed and the cached heights are cleared,
  // so the next layout rebuilds them.
  for (auto& [s, v] : visibleHeaders_) v->removeFromSuperview();
  for (auto& [s, v] : visibleFooters_) v->removeFromSuperview();
  visibleHeaders_.clear();
  visibleFooters_.clear();
  fittedHeights_.clear();
}

}  // namespace platform
