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

std::string n(size_t v) {
  return std::to_string(v);
}
std::string n(int v) {
  return std::to_string(v);
}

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

std::string RecordedTableUpdate::toString() const {
  std::string out = kindName(kind);
  if (kind == Kind::reloadData) return out;
  for (auto& p : indexPaths) out += " " + p.toString();
  for (int s : sections) out += " " + std::to_string(s);
  if (kind != Kind::moveRow) out += " animation " + std::to_string(static_cast<int>(animation));
  if (batched) out += " (batch)";
  return out;
}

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

void UITableView::beginUpdates() {
  requireMainThread("UITableView::beginUpdates");
  ++updateDepth_;
}

void UITableView::endUpdates() {
  requireMainThread("UITableView::endUpdates");
  if (updateDepth_ == 0) {
    raiseException(kNSInternalInconsistencyException, "endUpdates called without beginUpdates");
  }
  if (--updateDepth_ > 0) return;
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
  endUpdates();
  if (completion) {
    mainQueue().asyncAfter(0.3, [completion = std::move(completion)] { completion(true); });
  }
}

void UITableView::addUpdate(Update update) {
  requireMainThread("UITableView update");
  deleteConfirmation_.reset();
  if (updateDepth_ > 0) {
    pendingUpdates_.push_back(std::move(update));
    return;
  }
  applyUpdates({std::move(update)});
}

void UITableView::applyUpdates(std::vector<Update> updates) {
  using Kind = RecordedTableUpdate::Kind;
  // An empty batch still checks the counts, as on the platform.
  const bool batched = updates.size() > 1;
  auto record = [&] {
    for (auto& u : updates) updates_.push_back({u.kind, u.paths, u.sections, u.animation, batched});
  };
  if (!countsLoaded_ && updates.empty()) return;
  if (!countsLoaded_) {
    // The table never loaded its rows: it loads them now, as the platform does.
    record();
    invalidateGeometry();
    return;
  }
  auto fail = [&](const std::string& reason) {
    log("*** Assertion failure in -[UITableView _endCellAnimationsWithContext:]");
    raiseException(kNSInternalInconsistencyException, reason);
  };

  const std::vector<int> oldCounts = rowCounts_;
  const int oldN = int(oldCounts.size());
  std::vector<int> newCounts;
  if (dataSource_) {
    const int sections = std::max(0, dataSource_->numberOfSectionsInTableView(*this));
    for (int s = 0; s < sections; ++s) {
      newCounts.push_back(std::max(0, dataSource_->numberOfRowsInSection(*this, s)));
    }
  }
  const int newN = int(newCounts.size());

  std::set<int> delSec, insSec, relSec;
  std::map<int, std::set<int>> delRows, insRows, relRows, movedOut, movedIn;  // old / new sections
  std::vector<std::pair<NSIndexPath, NSIndexPath>> moves;
  for (auto& u : updates) {
    switch (u.kind) {
      case Kind::deleteSections:
        delSec.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::insertSections:
        insSec.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::reloadSections:
        relSec.insert(u.sections.begin(), u.sections.end());
        break;
      case Kind::deleteRows:
        for (auto& p : u.paths) delRows[p.section].insert(p.row);
        break;
      case Kind::insertRows:
        for (auto& p : u.paths) insRows[p.section].insert(p.row);
        break;
      case Kind::reloadRows:
        for (auto& p : u.paths) relRows[p.section].insert(p.row);
        break;
      case Kind::moveRow:
        moves.emplace_back(u.paths[0], u.paths[1]);
        movedOut[u.paths[0].section].insert(u.paths[0].row);
        movedIn[u.paths[1].section].insert(u.paths[1].row);
        break;
      case Kind::reloadData:
        break;
    }
  }

  // Sections.
  for (const std::set<int>* set : {&delSec, &relSec}) {
    for (int s : *set) {
      if (s < 0 || s >= oldN) {
        fail("attempt to delete section " + n(s) + ", but there are only " + n(oldN) +
             " sections before the update");
      }
    }
  }
  for (int s : insSec) {
    if (s < 0 || s >= newN) {
      fail("attempt to insert section " + n(s) + " but there are only " + n(newN) +
           " sections after the update");
    }
  }
  if (newN != oldN + int(insSec.size()) - int(delSec.size())) {
    fail(
        "Invalid update: invalid number of sections. The number of sections contained in the "
        "table view after the update (" +
        n(newN) +
        ") must be equal to the number of sections "
        "contained in the table view before the update (" +
        n(oldN) +
        "), plus or minus the "
        "number of sections inserted or deleted (" +
        n(insSec.size()) + " inserted, " + n(delSec.size()) + " deleted).");
  }
  // Old sections that survive map, in order, onto the new sections that were not inserted.
  std::map<int, int> sectionMap;
  {
    int next = 0;
    for (int s = 0; s < oldN; ++s) {
      if (delSec.count(s)) continue;
      while (insSec.count(next)) ++next;
      sectionMap[s] = next++;
    }
  }

  // Rows.
  auto checkOld = [&](const std::map<int, std::set<int>>& rows) {
    for (auto& [s, set] : rows) {
      for (int r : set) {
        if (s < 0 || s >= oldN) {
          fail("attempt to delete row " + n(r) + " from section " + n(s) + ", but there are only " +
               n(oldN) + " sections before the update");
        }
        if (r < 0 || r >= oldCounts[size_t(s)]) {
          fail("attempt to delete row " + n(r) + " from section " + n(s) + " which only contains " +
               n(oldCounts[size_t(s)]) + " rows before the update");
        }
      }
    }
  };
  auto checkNew = [&](const std::map<int, std::set<int>>& rows) {
    for (auto& [s, set] : rows) {
      for (int r : set) {
        if (s < 0 || s >= newN) {
          fail("attempt to insert row " + n(r) + " into section " + n(s) + ", but there are only " +
               n(newN) + " sections after the update");
        }
        if (r < 0 || r >= newCounts[size_t(s)]) {
          fail("attempt to insert row " + n(r) + " into section " + n(s) + ", but there are only " +
               n(newCounts[size_t(s)]) + " rows in section " + n(s) + " after the update");
        }
      }
    }
  };
  checkOld(delRows);
  checkOld(relRows);
  checkOld(movedOut);
  checkNew(insRows);
  checkNew(movedIn);
  for (auto& [s, ns] : sectionMap) {
    if (relSec.count(s)) continue;
    auto count = [](const std::map<int, std::set<int>>& m, int key) {
      auto it = m.find(key);
      return it == m.end() ? 0 : int(it->second.size());
    };
    int in = 0, out = 0;
    for (auto& [from, to] : moves) {
      if (to.section == ns && !(from.section == s)) ++in;
      if (from.section == s && !(to.section == ns)) ++out;
    }
    const int inserted = count(insRows, ns);
    const int deleted = count(delRows, s);
    const int expected = oldCounts[size_t(s)] + inserted - deleted + in - out;
    if (newCounts[size_t(ns)] != expected) {
      fail("Invalid update: invalid number of rows in section " + n(ns) +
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

  // Consistent: carry the visible cells and the selection of surviving rows over.
  std::map<NSIndexPath, NSIndexPath> rowMap;
  for (auto& [s, ns] : sectionMap) {
    if (relSec.count(s)) continue;
    std::vector<int> survivors, free;
    for (int r = 0; r < oldCounts[size_t(s)]; ++r) {
      if (!delRows[s].count(r) && !movedOut[s].count(r)) survivors.push_back(r);
    }
    for (int r = 0; r < newCounts[size_t(ns)]; ++r) {
      if (!insRows[ns].count(r) && !movedIn[ns].count(r)) free.push_back(r);
    }
    for (size_t k = 0; k < survivors.size() && k < free.size(); ++k) {
      if (relRows[s].count(survivors[k])) continue;
      rowMap[{s, survivors[k]}] = {ns, free[k]};
    }
  }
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
  for (auto& p : dropped) dropCell(p);
  visible_ = std::move(kept);
  std::set<NSIndexPath> selected;
  for (auto& p : selected_) {
    if (auto it = rowMap.find(p); it != rowMap.end()) selected.insert(it->second);
  }
  selected_ = std::move(selected);
  for (auto& [s, v] : visibleHeaders_) v->removeFromSuperview();
  for (auto& [s, v] : visibleFooters_) v->removeFromSuperview();
  visibleHeaders_.clear();
  visibleFooters_.clear();
  fittedHeights_.clear();
  rowCounts_ = std::move(newCounts);
  invalidateGeometry();
  record();
}

}  // namespace platform
