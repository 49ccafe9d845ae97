/*
 * Keeps a lazily loaded model of the data source's row counts, turns it into per-section geometry,
 * and creates cells only for the rows whose rectangles meet the bounds. Data flows one way.
 * ensureCounts fills rowCounts_, ensureGeometry turns it into layout_ and the content size, and
 * layoutSubviews turns layout_ into visible_, visibleHeaders_ and visibleFooters_. Setters and
 * reloadData clear the earlier stages and request layout. Visible-state queries run layoutIfNeeded
 * first, while geometry queries call ensureGeometry directly, so they work before any layout pass.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

// The default delegate answers give the table's own height properties, so a delegate that
// overrides nothing produces the same geometry as having no delegate at all.
CGFloat UITableViewDelegate::heightForRowAtIndexPath(UITableView& tableView,
                                                     const NSIndexPath& indexPath) {
  (void)indexPath;
  return tableView.rowHeight();
}

CGFloat UITableViewDelegate::estimatedHeightForRowAtIndexPath(UITableView& tableView,
                                                              const NSIndexPath& indexPath) {
  (void)indexPath;
  return tableView.estimatedRowHeight();
}

CGFloat UITableViewDelegate::heightForHeaderInSection(UITableView& tableView, int section) {
  (void)section;
  return tableView.sectionHeaderHeight();
}

CGFloat UITableViewDelegate::heightForFooterInSection(UITableView& tableView, int section) {
  (void)section;
  return tableView.sectionFooterHeight();
}

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame), style_(style) {}

UITableView::~UITableView() = default;

void UITableView::setSectionIndexColor(std::optional<UIColor> colour) {
  auto describe = [](const std::optional<UIColor>& c) { return c ? c->toString() : "nil"; };
  // A change is noted only when the value differs, so setting the same colour again, or nil over
  // nil, records nothing.
  if (colour != sectionIndexColor_)
    noteAnimatableChange("sectionIndexColor", describe(sectionIndexColor_), describe(colour));
  sectionIndexColor_ = std::move(colour);
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
  dataSource_ = dataSource;
  // Forgetting the counts makes the next geometry query ask the new data source. Cells already on
  // screen stay until the next layout pass drops or keeps them.
  countsLoaded_ = false;
  invalidateGeometry();
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
  delegate_ = delegate;
  // UITableViewDelegate derives from UIScrollViewDelegate, so the same object also receives the
  // scroll view's callbacks.
  setScrollDelegate(delegate);
  invalidateGeometry();
}

void UITableView::setRowHeight(CGFloat height) {
  rowHeight_ = height;
  invalidateGeometry();
}

void UITableView::setEstimatedRowHeight(CGFloat height) {
  estimatedRowHeight_ = height;
  invalidateGeometry();
}

void UITableView::setSectionHeaderHeight(CGFloat height) {
  sectionHeaderHeight_ = height;
  invalidateGeometry();
}

void UITableView::setSectionFooterHeight(CGFloat height) {
  sectionFooterHeight_ = height;
  invalidateGeometry();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
  // The old view leaves the view tree before it is replaced. The new view's frame is set to full
  // width at y 0 by ensureGeometry.
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  invalidateGeometry();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  invalidateGeometry();
}

std::vector<std::string> UITableView::sectionIndexTitles() {
  return dataSource_ ? dataSource_->sectionIndexTitlesForTableView(*this)
                     : std::vector<std::string>{};
}

// --- The table's model.

void UITableView::ensureCounts() {
  if (countsLoaded_) return;
  std::vector<int> counts;
  if (dataSource_) {
    // Negative answers are clamped to zero, so a data source answering -3 sections yields an empty
    // table rather than a failed loop.
    const int sections = std::max(0, dataSource_->numberOfSectionsInTableView(*this));
    for (int s = 0; s < sections; ++s) {
      counts.push_back(std::max(0, dataSource_->numberOfRowsInSection(*this, s)));
    }
  }
  rowCounts_ = std::move(counts);
  countsLoaded_ = true;
  // New counts always force the geometry to be rebuilt, even when the geometry was valid before.
  geometryValid_ = false;
}

void UITableView::invalidateGeometry() {
  geometryValid_ = false;
  setNeedsLayout();
}

// A negative height, such as UITableViewAutomaticDimension (-1), falls through to the title rule
// below. A section with a title gets 28. A section without one gets 18 in the grouped style and 0
// in the plain style.
CGFloat UITableView::headerFooterHeight(int section, bool header) {
  CGFloat h = 0;
  if (delegate_) {
    h = header ? delegate_->heightForHeaderInSection(*this, section)
               : delegate_->heightForFooterInSection(*this, section);
  } else {
    h = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  }
  if (h >= 0) return h;
  std::optional<std::string> title;
  if (dataSource_) {
    title = header ? dataSource_->titleForHeaderInSection(*this, section)
                   : dataSource_->titleForFooterInSection(*this, section);
  }
  if (title) return 28;
  return style_ == UITableViewStyle::grouped ? 18 : 0;
}

void UITableView::ensureGeometry() {
  ensureCounts();
  if (geometryValid_) return;
  geometryValid_ = true;  // before asking the delegate, so a query from it does not recurse
  layout_.assign(rowCounts_.size(), {});
  // Sections stack below the table header view. For example, a 100-high header, a 28-high section
  // header and two 44-high rows put the rows at y 128 and 172 and the footer at 216.
  CGFloat y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  for (size_t s = 0; s < rowCounts_.size(); ++s) {
    SectionLayout& sl = layout_[s];
    sl.headerY = y;
    sl.headerHeight = headerFooterHeight(int(s), true);
    y += sl.headerHeight;
    for (int r = 0; r < rowCounts_[s]; ++r) {
      const NSIndexPath path{int(s), r};
      // A negative row height means automatic. The height measured from a made cell wins, then the
      // estimate, and 44 is used when the estimate is 0 or less.
      CGFloat h = delegate_ ? delegate_->heightForRowAtIndexPath(*this, path) : rowHeight_;
      if (h < 0) {
        auto fitted = fittedHeights_.find(path);
        if (fitted != fittedHeights_.end()) {
          h = fitted->second;
        } else {
          const CGFloat estimate = delegate_
                                       ? delegate_->estimatedHeightForRowAtIndexPath(*this, path)
                                       : estimatedRowHeight_;
          h = estimate > 0 ? estimate : 44;
        }
      }
      sl.rowY.push_back(y);
      sl.rowHeight.push_back(h);
      y += h;
    }
    sl.footerY = y;
    sl.footerHeight = headerFooterHeight(int(s), false);
    y += sl.footerHeight;
  }
  // The footer view's height is read from its current frame, and the view is then moved below the
  // last section.
  if (tableFooterView_) {
    CGRect f = tableFooterView_->frame();
    tableFooterView_->setFrame(CGRect::make(0, y, bounds().width(), f.height()));
    y += f.height();
  }
  if (tableHeaderView_) {
    CGRect f = tableHeaderView_->frame();
    tableHeaderView_->setFrame(CGRect::make(0, 0, bounds().width(), f.height()));
  }
  contentHeight_ = y;
  setContentSize({bounds().width(), y});
  // Content that shrank below the scrolled position pulls the offset back, as the platform's
  // scroll view does: the last screenful shows (the top when everything fits).
  const CGFloat top = -contentInset().top;
  // This is the largest offset that still fills the screen. For example, with 500 of content, no
  // insets and a 600-high view, lowest is max(0, -100) = 0, so the table scrolls back to the top.
  const CGFloat lowest = std::max(top, y + contentInset().bottom - bounds().height());
  if (contentOffset().y > lowest) {
    UIScrollView::setContentOffset({contentOffset().x, lowest}, false);
  }
}

std::shared_ptr<UITableViewCell> UITableView::makeCell(const NSIndexPath& indexPath) {
  if (!dataSource_) {
    // A cell is made only while a data source is set. A null cell from the data source also
    // raises.
    raiseException(kNSInternalInconsistencyException, "UITableView has no data source");
  }
  auto cell = dataSource_->cellForRowAtIndexPath(*this, indexPath);
  if (!cell) {
    raiseException(kNSInternalInconsistencyException,
                   "UITableView (" + debugDescription() +
                       ") failed to obtain a cell from its dataSource for " + indexPath.toString());
  }
  // The cell takes on the table's selection and editing state without animation before
  // willDisplayCell sees it.
  cell->setSelected(selected_.count(indexPath) != 0, false);
  cell->setEditing(editing_, false);
  if (cell->superview() != this) addSubview(cell);
  visible_[indexPath] = cell;
  if (delegate_) delegate_->willDisplayCell(*this, *cell, indexPath);
  return cell;
}

std::shared_ptr<UIView> UITableView::makeHeaderFooter(int section, bool header) {
  std::shared_ptr<UIView> view;
  if (delegate_) {
    // A delegate's view takes precedence. Otherwise a title from the data source builds a new
    // header-footer view, and with neither the section shows nothing at this spot.
    view = header ? delegate_->viewForHeaderInSection(*this, section)
                  : delegate_->viewForFooterInSection(*this, section);
  }
  if (!view && dataSource_) {
    auto title = header ? dataSource_->titleForHeaderInSection(*this, section)
                        : dataSource_->titleForFooterInSection(*this, section);
    if (title) {
      auto hf = std::make_shared<UITableViewHeaderFooterView>();
      hf->textLabel().setText(*title);
      view = hf;
    }
  }
  return view;
}

void UITableView::dropCell(const NSIndexPath& indexPath) {
  auto it = visible_.find(indexPath);
  if (it == visible_.end()) return;
  auto cell = it->second;
  // The entry is erased before didEndDisplayingCell runs, so a visible-cells query made from that
  // callback no longer lists the row.
  visible_.erase(it);
  if (delegate_) delegate_->didEndDisplayingCell(*this, *cell, indexPath);
  enqueue(std::move(cell));
}

void UITableView::dropAllCells() {
  auto paths = std::vector<NSIndexPath>();
  // The paths are copied first because dropCell erases from visible_, which would invalidate the
  // iteration.
  for (auto& [p, c] : visible_) paths.push_back(p);
  for (auto& p : paths) dropCell(p);
  // Section headers and footers are only detached here. Unlike in layoutSubviews, none of them go
  // to headerPool_.
  for (auto& [s, v] : visibleHeaders_) v->removeFromSuperview();
  for (auto& [s, v] : visibleFooters_) v->removeFromSuperview();
  visibleHeaders_.clear();
  visibleFooters_.clear();
}

void UITableView::layoutSubviews() {
  // A reentrant call, for example from a delegate that triggers layout, returns at once. The guard
  // clears the flag on every exit from the function.
  if (inLayout_) return;
  inLayout_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{inLayout_};
  // Holding the table by a shared pointer keeps it alive even if a callback releases the last
  // outside owner during layout.
  auto keepAlive = weak_from_this().lock();

  // At most three passes are made. A pass that measures a fitted height different from its layout
  // rebuilds the geometry and starts over.
  for (int pass = 0; pass < 3; ++pass) {
    ensureGeometry();
    const CGRect visibleRect = bounds();
    const CGFloat width = visibleRect.width();
    std::set<NSIndexPath> desired;
    for (size_t s = 0; s < layout_.size(); ++s) {
      const SectionLayout& sl = layout_[s];
      for (size_t r = 0; r < sl.rowY.size(); ++r) {
        const CGRect rect = CGRect::make(0, sl.rowY[r], width, sl.rowHeight[r]);
        // bounds() starts at the content offset, so this selects the rows on screen at the current
        // scroll position.
        if (rect.intersects(visibleRect)) desired.insert({int(s), int(r)});
      }
    }
    std::vector<NSIndexPath> leaving;
    for (auto& [p, c] : visible_) {
      // The rows to drop are collected first, because dropCell erases entries from visible_.
      if (!desired.count(p)) leaving.push_back(p);
    }
    for (auto& p : leaving) dropCell(p);
    bool refit = false;
    for (const NSIndexPath& p : desired) {
      if (visible_.count(p)) continue;
      auto cell = makeCell(p);
      // Only newly made cells are measured. For example, a row laid out at an estimate of 44 that
      // fits to 80 sets refit, and the next pass pushes the rows below it down by 36.
      const bool automatic =
          (delegate_ ? delegate_->heightForRowAtIndexPath(*this, p) : rowHeight_) < 0;
      if (automatic) {
        const CGFloat fitted = cell->fittingHeight();
        auto it = fittedHeights_.find(p);
        if (it == fittedHeights_.end() || it->second != fitted) {
          fittedHeights_[p] = fitted;
          // A fitted height that already matches the layout is stored without causing another
          // pass.
          if (layout_[p.section].rowHeight[p.row] != fitted) refit = true;
        }
      }
    }
    if (refit) {
      geometryValid_ = false;
      continue;
    }
    for (auto& [p, cell] : visible_) {
      const SectionLayout& sl = layout_[p.section];
      cell->setFrame(CGRect::make(0, sl.rowY[p.row], width, sl.rowHeight[p.row]));
    }
    // Headers and footers of the sections on screen.
    auto place = [&](std::map<int, std::shared_ptr<UIView>>& shown, bool header) {
      std::map<int, std::shared_ptr<UIView>> next;
      for (size_t s = 0; s < layout_.size(); ++s) {
        const SectionLayout& sl = layout_[s];
        const CGRect rect = header ? CGRect::make(0, sl.headerY, width, sl.headerHeight)
                                   : CGRect::make(0, sl.footerY, width, sl.footerHeight);
        // Zero-height and off-screen sections get no view, so none is made for them.
        if (rect.size.height <= 0 || !rect.intersects(visibleRect)) continue;
        auto it = shown.find(int(s));
        std::shared_ptr<UIView> view =
            it != shown.end() ? it->second : makeHeaderFooter(int(s), header);
        if (!view) continue;
        view->setFrame(rect);
        if (view->superview() != this) addSubview(view);
        next[int(s)] = view;
      }
      for (auto& [s, v] : shown) {
        // A view that leaves the screen is removed. Header-footer views with a reuse identifier,
        // from either map, go to headerPool_.
        if (!next.count(s) || next[s] != v) {
          v->removeFromSuperview();
          auto hf = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(v);
          if (hf && !hf->reuseIdentifier().empty())
            headerPool_[hf->reuseIdentifier()].push_back(hf);
        }
      }
      shown = std::move(next);
    };
    place(visibleHeaders_, true);
    place(visibleFooters_, false);
    break;
  }
}

void UITableView::setFrame(CGRect frame) {
  UIScrollView::setFrame(frame);
  // A new frame or offset changes the visible rectangle, so the set of rows to show must be
  // recomputed.
  setNeedsLayout();
}

void UITableView::setContentOffset(CGPoint offset, bool animated) {
  UIScrollView::setContentOffset(offset, animated);
  setNeedsLayout();
}

// --- Data.

void UITableView::reloadData() {
  requireMainThread("UITableView::reloadData");
  // The confirmation is hidden and cells are dropped before the counts are cleared, so
  // didEndDisplayingCell still receives the old index paths. The selection and measured heights
  // are forgotten because the rows may no longer exist.
  deleteConfirmation_.reset();
  dropAllCells();
  countsLoaded_ = false;
  rowCounts_.clear();
  selected_.clear();
  fittedHeights_.clear();
  invalidateGeometry();
  updates_.push_back(
      {RecordedTableUpdate::Kind::reloadData, {}, {}, UITableViewRowAnimation::none, false});
}

int UITableView::numberOfSections() {
  ensureCounts();
  return int(rowCounts_.size());
}

int UITableView::numberOfRowsInSection(int section) {
  ensureCounts();
  // A section outside the loaded counts raises instead of returning 0.
  if (section < 0 || size_t(section) >= rowCounts_.size()) {
    raiseException(kNSRangeException, "request for number of rows in section " +
                                          std::to_string(section) + " when there are only " +
                                          std::to_string(rowCounts_.size()) + " sections");
  }
  return rowCounts_[size_t(section)];
}

// --- Visible state.

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<UITableViewCell>> out;
  // Cells come out in the key order of visible_, which is the order the map sorts its index paths.
  for (auto& [p, c] : visible_) out.push_back(c);
  return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<NSIndexPath> out;
  for (auto& [p, c] : visible_) out.push_back(p);
  return out;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath) {
  layoutIfNeeded();
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::shared_ptr<UITableViewCell> UITableView::probeCellForRowAtIndexPath(
    const NSIndexPath& indexPath) {
  requireMainThread("UITableView::probeCellForRowAtIndexPath");
  // Only valid index paths reach this point. A probe does not add the cell to visible_ or call
  // willDisplayCell.
  checkIndexPath(indexPath, "probe");
  if (auto visible = cellForRowAtIndexPath(indexPath)) return visible;
  if (!dataSource_) return nullptr;
  auto cell = dataSource_->cellForRowAtIndexPath(*this, indexPath);
  // A cell the table shows for another row stays where it is.
  if (cell && cell->superview() != this) enqueue(cell);
  return cell;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell) {
  layoutIfNeeded();
  for (auto& [p, c] : visible_) {
    // Cells are matched by pointer identity, and only cells currently visible can match.
    if (c.get() == cell) return p;
  }
  return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
  ensureGeometry();
  for (size_t s = 0; s < layout_.size(); ++s) {
    const SectionLayout& sl = layout_[s];
    for (size_t r = 0; r < sl.rowY.size(); ++r) {
      // Each row spans a half-open interval, so a point exactly on a boundary belongs to the lower
      // row. Points on headers, footers or past the end return nullopt.
      if (point.y >= sl.rowY[r] && point.y < sl.rowY[r] + sl.rowHeight[r]) {
        return NSIndexPath{int(s), int(r)};
      }
    }
  }
  return std::nullopt;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& indexPath) {
  ensureGeometry();
  // An index path out of range answers an empty rectangle instead of raising.
  if (indexPath.section < 0 || size_t(indexPath.section) >= layout_.size()) return {};
  const SectionLayout& sl = layout_[size_t(indexPath.section)];
  if (indexPath.row < 0 || size_t(indexPath.row) >= sl.rowY.size()) return {};
  return CGRect::make(0, sl.rowY[size_t(indexPath.row)], bounds().width(),
                      sl.rowHeight[size_t(indexPath.row)]);
}

CGRect UITableView::rectForSection(int section) {
  ensureGeometry();
  if (section < 0 || size_t(section) >= layout_.size()) return {};
  const SectionLayout& sl = layout_[size_t(section)];
  // The rectangle spans from the header's top to the footer's bottom. For example, a header at 0
  // and a footer at 116 with height 18 give a height of 134.
  return CGRect::make(0, sl.headerY, bounds().width(), sl.footerY + sl.footerHeight - sl.headerY);
}

CGRect UITableView::rectForHeaderInSection(int section) {
  ensureGeometry();
  if (section < 0 || size_t(section) >= layout_.size()) return {};
  const SectionLayout& sl = layout_[size_t(section)];
  return CGRect::make(0, sl.headerY, bounds().width(), sl.headerHeight);
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = visibleHeaders_.find(section);
  return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(int section) {
  layoutIfNeeded();
  auto it = visibleFooters_.find(section);
  return it == visibleFooters_.end() ? nullptr : it->second;
}

void UITableView::checkIndexPath(const NSIndexPath& indexPath, const char* what) {
  ensureCounts();
  if (indexPath.section < 0 || size_t(indexPath.section) >= rowCounts_.size() ||
      indexPath.row < 0 || indexPath.row >= rowCounts_[size_t(indexPath.section)]) {
    raiseException(kNSRangeException, std::string("attempt to ") + what +
                                          " invalid index path: " + indexPath.toString());
  }
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& indexPath,
                                         UITableViewScrollPosition position, bool animated) {
  requireMainThread("UITableView::scrollToRowAtIndexPath");
  checkIndexPath(indexPath, "scroll to");
  const CGRect row = rectForRowAtIndexPath(indexPath);
  const CGFloat h = bounds().height();
  CGPoint offset = contentOffset();
  switch (position) {
    case UITableViewScrollPosition::top:
      offset.y = row.minY();
      break;
    // For example, a row from 200 to 244 in a 600-high view gives an offset of 222 - 300 = -78,
    // which the clamp below raises to -inset.top.
    case UITableViewScrollPosition::middle:
      offset.y = row.midY() - h / 2;
      break;
    case UITableViewScrollPosition::bottom:
      offset.y = row.maxY() - h;
      break;
    case UITableViewScrollPosition::none:
      // The none position scrolls only when the row is partly hidden. A row above the screen is
      // aligned to the top, and a row below it is aligned to the bottom.
      if (row.minY() < offset.y) {
        offset.y = row.minY();
      } else if (row.maxY() > offset.y + h) {
        offset.y = row.maxY() - h;
      }
      break;
  }
  // contentHeight_ is current here because rectForRowAtIndexPath has just run ensureGeometry.
  const CGFloat maxY = std::max(-contentInset().top, contentHeight_ + contentInset().bottom - h);
  offset.y = std::clamp(offset.y, -contentInset().top, maxY);
  // The overriding setContentOffset also requests layout, so the rows at the new offset appear on
  // the next layout pass.
  if (offset != contentOffset()) setContentOffset(offset, animated);
}

}  // namespace platform
