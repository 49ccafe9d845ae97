// A table view: rows in sections, asked of a data source and delegate as the platform asks.
//
// Models the platform's UITableView as state and calls:
// - Cells come from the data source (cellForRowAtIndexPath), which dequeues them by reuse
//   identifier: from a real reuse pool, else made by the factory registered for the
//   identifier (registerCellFactory for classes and storyboard prototypes, registerNib for
//   nibs). dequeueReusableCellWithIdentifier(id, indexPath) raises for an unregistered
//   identifier, as on the platform; the one-argument form answers nullptr.
// - Only the visible rows are materialised: those whose rectangles meet the bounds (the frame's
//   height from the content offset). Row heights come from the delegate
//   (heightForRowAtIndexPath, whose default answers rowHeight()); UITableViewAutomaticDimension
//   uses the cell's fittingHeight() once it has been made and the delegate's
//   estimatedHeightForRowAtIndexPath (estimatedRowHeight by default; 44 when unset) before. Layout
//   is lazy: it runs in layoutIfNeeded(), which every query of visible state (visibleCells,
//   cellForRowAtIndexPath, indexPathsForVisibleRows, …) runs first. Rows leaving the visible area
//   go back to the pool (didEndDisplayingCell); rows entering it are asked for (willDisplayCell).
// - The table keeps its own row counts, loaded from the data source on reloadData's next
//   layout (or first query). Insertions, deletions, reloads and moves of rows and sections,
//   alone or batched (beginUpdates/endUpdates, performBatchUpdates), are checked against the
//   data source's new counts exactly as the platform checks them; an inconsistent update prints
//   the platform's assertion line and raises NSInternalInconsistencyException with the
//   platform's reason text, leaving the table as it was. Visible cells of surviving rows are
//   kept (moved to their new index paths); only inserted and reloaded rows are asked for.
// - Selection as a user makes it (UserInput::tapRow → userSelectRow): shouldHighlight,
//   willSelect (which may redirect or cancel), deselecting the previous row in single
//   selection (didDeselect), the prototype's segue, then didSelect. Programmatic selection
//   calls no delegate method.
// - Section headers and footers (titles or views), section index titles and colours,
//   scrollToRowAtIndexPath with the scroll positions, content offset and size, editing.
// - Deleting a row as a user does: while the table is editing, each row the data source lets be
//   edited and the delegate gives the delete style shows its delete control (the red minus); a
//   tap on it, or a swipe to the left on such a row while the table is not editing and the data
//   source implements commitEditingStyle (swipe-to-delete), shows the row's "Delete" button; a
//   tap on that button commits the deletion (commitEditingStyle with the delete style). One row
//   at a time shows the button; a tap elsewhere in the table, a swipe back, the end of editing,
//   a reload or any update hides it.
// Recorded for tests: every update (updates()), cells made per identifier and pool sizes.
// Ownership: the table owns visible and pooled cells and headers; the data source and the
// delegate are not owned and must outlive the table or be cleared (a table view controller
// is both and owns the table).
// Not modelled: prefetching, drag and drop, swipe actions (a services stand-in), estimated
// section heights, separators' drawing, move-row interaction.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform {

class UITableView;

enum class UITableViewStyle : int { plain = 0, grouped = 1 };
enum class UITableViewRowAnimation : int {
  fade = 0,
  right = 1,
  left = 2,
  top = 3,
  bottom = 4,
  none = 5,
  middle = 6,
  automatic = 100,
};
enum class UITableViewScrollPosition : int { none = 0, top = 1, middle = 2, bottom = 3 };
enum class UITableViewCellSeparatorStyle : int { none = 0, singleLine = 1, singleLineEtched = 2 };

inline constexpr CGFloat UITableViewAutomaticDimension = -1;

// The data source. Method names follow the distinguishing part of the platform's selectors.
class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(UITableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual int numberOfRowsInSection(UITableView& tableView, int section) = 0;
  virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                                 const NSIndexPath& indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(UITableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::optional<std::string> titleForFooterInSection(UITableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return std::nullopt;
  }
  virtual std::vector<std::string> sectionIndexTitlesForTableView(UITableView& tableView) {
    (void)tableView;
    return {};
  }
  virtual int sectionForSectionIndexTitle(UITableView& tableView, const std::string& title,
                                          int index) {
    (void)tableView;
    (void)title;
    return index;
  }
  virtual bool canEditRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return true;
  }
  virtual void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                                  const NSIndexPath& indexPath) {
    (void)tableView;
    (void)style;
    (void)indexPath;
  }
  // Whether this data source implements commitEditingStyle. The platform offers swipe-to-delete
  // only to a data source that implements it, which it finds out by asking the object; C++
  // cannot ask, so a data source that deletes rows says so here.
  virtual bool implementsCommitEditingStyle() const { return false; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  virtual CGFloat heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath);
  // Under automatic row heights, the height of a row not yet made (the default answers
  // estimatedRowHeight(); 44 stands for an estimate of 0 or less).
  virtual CGFloat estimatedHeightForRowAtIndexPath(UITableView& tableView,
                                                   const NSIndexPath& indexPath);
  virtual CGFloat heightForHeaderInSection(UITableView& tableView, int section);
  virtual CGFloat heightForFooterInSection(UITableView& tableView, int section);
  virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  virtual std::shared_ptr<UIView> viewForFooterInSection(UITableView& tableView, int section) {
    (void)tableView;
    (void)section;
    return nullptr;
  }
  virtual void willDisplayCell(UITableView& tableView, UITableViewCell& cell,
                               const NSIndexPath& indexPath) {
    (void)tableView;
    (void)cell;
    (void)indexPath;
  }
  virtual void didEndDisplayingCell(UITableView& tableView, UITableViewCell& cell,
                                    const NSIndexPath& indexPath) {
    (void)tableView;
    (void)cell;
    (void)indexPath;
  }
  virtual bool shouldHighlightRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return true;
  }
  // The row to select instead, or nothing to select none.
  virtual std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView& tableView,
                                                              const NSIndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual std::optional<NSIndexPath> willDeselectRowAtIndexPath(UITableView& tableView,
                                                                const NSIndexPath& indexPath) {
    (void)tableView;
    return indexPath;
  }
  virtual void didDeselectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView,
                                                                    const NSIndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return UITableViewCellEditingStyle::deleteStyle;
  }
};

// One update the table applied (test inspection).
struct RecordedTableUpdate {
  enum class Kind {
    reloadData,
    insertRows,
    deleteRows,
    reloadRows,
    moveRow,
    insertSections,
    deleteSections,
    reloadSections,
  };
  Kind kind = Kind::reloadData;
  std::vector<NSIndexPath> indexPaths;  // rows (move: from, to)
  std::vector<int> sections;
  UITableViewRowAnimation animation = UITableViewRowAnimation::none;
  bool batched = false;  // inside beginUpdates/endUpdates or performBatchUpdates

  // "insertRows [0,1] [0,2] animation 0", "reloadData".
  std::string toString() const;
};

class UITableView : public UIScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<UITableViewCell>()>;
  using HeaderFooterFactory = std::function<std::shared_ptr<UITableViewHeaderFooterView>()>;

  explicit UITableView(CGRect frame = {}, UITableViewStyle style = UITableViewStyle::plain);
  ~UITableView() override;

  UITableViewStyle style() const { return style_; }
  UITableViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(UITableViewDataSource* dataSource);
  UITableViewDelegate* delegate() const { return delegate_; }
  void setDelegate(UITableViewDelegate* delegate);

  // --- Row and section sizes.
  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat height);
  CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(CGFloat height);
  // UITableViewAutomaticDimension (the default): 28 for a section with a title, else 0 (plain)
  // or 18 (grouped). A header or footer that is a view without a title needs its height from
  // the delegate (heightForHeaderInSection) or a fixed sectionHeaderHeight.
  CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat height);
  CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat height);
  const std::shared_ptr<UIView>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<UIView> view);
  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> view) { backgroundView_ = std::move(view); }

  // --- Appearance.
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(UITableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  const std::optional<UIColor>& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<UIColor> c) { separatorColor_ = std::move(c); }
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(UIEdgeInsets insets) { separatorInset_ = insets; }
  // The colour of the index titles; a change inside an animation block is recorded as the
  // animated property "sectionIndexColor".
  const std::optional<UIColor>& sectionIndexColor() const { return sectionIndexColor_; }
  void setSectionIndexColor(std::optional<UIColor> c);
  const std::optional<UIColor>& sectionIndexBackgroundColor() const {
    return sectionIndexBackground_;
  }
  void setSectionIndexBackgroundColor(std::optional<UIColor> c) {
    sectionIndexBackground_ = std::move(c);
  }
  const std::optional<UIColor>& sectionIndexTrackingBackgroundColor() const {
    return sectionIndexTracking_;
  }
  void setSectionIndexTrackingBackgroundColor(std::optional<UIColor> c) {
    sectionIndexTracking_ = std::move(c);
  }
  // The data source's index titles (asked each time).
  std::vector<std::string> sectionIndexTitles();

  // --- Registration and dequeuing.
  // Classes and storyboard prototypes. `awakeFromNib`: call awakeFromNib on each new cell's
  // views (prototypes and nibs).
  void registerCellFactory(const std::string& identifier, CellFactory factory,
                           bool awakeFromNib = false);
  // The nib must build exactly one top-level view, a UITableViewCell.
  void registerNib(const std::shared_ptr<UINib>& nib, const std::string& identifier);
  void registerHeaderFooterFactory(const std::string& identifier, HeaderFooterFactory factory);
  void registerNibForHeaderFooter(const std::shared_ptr<UINib>& nib, const std::string& identifier);
  std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                     const NSIndexPath& indexPath);
  std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(
      const std::string& identifier);

  // --- Data.
  void reloadData();
  int numberOfSections();
  int numberOfRowsInSection(int section);
  void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation a);
  void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation a);
  void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation a);
  void moveRowAtIndexPath(const NSIndexPath& from, const NSIndexPath& to);
  void insertSections(const std::vector<int>& sections, UITableViewRowAnimation a);
  void deleteSections(const std::vector<int>& sections, UITableViewRowAnimation a);
  void reloadSections(const std::vector<int>& sections, UITableViewRowAnimation a);
  void beginUpdates();
  void endUpdates();
  // The completion runs on the main queue once the update animation (0.3 s) has passed.
  void performBatchUpdates(const std::function<void()>& updates,
                           std::function<void(bool finished)> completion);

  // --- Visible state (each runs the pending layout first).
  std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
  std::vector<NSIndexPath> indexPathsForVisibleRows();
  // The visible cell of the row, or nullptr.
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
  std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
  std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
  CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
  CGRect rectForSection(int section);
  CGRect rectForHeaderInSection(int section);
  // The visible header or footer view of the section, or nullptr.
  std::shared_ptr<UIView> headerViewForSection(int section);
  std::shared_ptr<UIView> footerViewForSection(int section);
  void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position,
                              bool animated);

  // --- Selection.
  std::optional<NSIndexPath> indexPathForSelectedRow() const;
  std::vector<NSIndexPath> indexPathsForSelectedRows() const;
  void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                            UITableViewScrollPosition position);
  void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool allows) { allowsSelectionDuringEditing_ = allows; }
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  virtual void setEditing(bool editing, bool animated);

  // --- User input (UserInput calls these after its checks).
  // Why a user could not select the row now ("" when they could).
  std::string whyRowNotSelectable(const NSIndexPath& indexPath);
  void userSelectRow(const NSIndexPath& indexPath);
  // A user deletes the row in editing or by a swipe: commitEditingStyle with delete.
  void userCommitDelete(const NSIndexPath& indexPath);
  // Whether the row shows its delete control now (see the header comment).
  bool showsDeleteControl(const NSIndexPath& indexPath);
  // Why a user could not bring up the row's "Delete" button now, by its delete control
  // (`bySwipe` false) or by a swipe to the left ("" when they could).
  std::string whyNoDeleteConfirmation(const NSIndexPath& indexPath, bool bySwipe);
  void userShowDeleteConfirmation(const NSIndexPath& indexPath);
  void userHideDeleteConfirmation();
  // The row whose "Delete" button shows, if any.
  const std::optional<NSIndexPath>& deleteConfirmationRow() const { return deleteConfirmation_; }

  // --- Test inspection.
  const std::vector<RecordedTableUpdate>& updates() const { return updates_; }
  std::string updatesText() const;
  void clearRecordedUpdates() { updates_.clear(); }
  size_t cellsCreated(const std::string& identifier) const;
  size_t reusePoolSize(const std::string& identifier) const;
  // What a row outside the visible area would show, for the device's answers ("Menu is below"):
  // the cell the data source gives for it, asked as for a row about to show but never displayed
  // (no willDisplayCell), and handed back to the reuse pool at once; the cell itself for a
  // visible row. The caller reads it at once and keeps it no longer.
  // REQUIRES: a valid index path (NSRangeException otherwise).
  std::shared_ptr<UITableViewCell> probeCellForRowAtIndexPath(const NSIndexPath& indexPath);

  void layoutSubviews() override;
  void setFrame(CGRect frame) override;
  void setContentOffset(CGPoint offset, bool animated) override;
  using UIScrollView::setContentOffset;

 private:
  struct Update {
    RecordedTableUpdate::Kind kind;
    std::vector<NSIndexPath> paths;
    std::vector<int> sections;
    UITableViewRowAnimation animation;
  };
  struct SectionLayout {
    CGFloat headerY = 0, headerHeight = 0;
    std::vector<CGFloat> rowY, rowHeight;
    CGFloat footerY = 0, footerHeight = 0;
  };

  void ensureCounts();
  void ensureGeometry();
  void invalidateGeometry();
  void addUpdate(Update update);
  void applyUpdates(std::vector<Update> updates);
  // After a consistent update: keeps the visible cells and the selection of the rows that
  // `rowMap` carries over (old index path to new), drops the other cells and every header and
  // footer, and forgets fitted heights.
  void carryOver(const std::map<NSIndexPath, NSIndexPath>& rowMap);
  void dropCell(const NSIndexPath& indexPath);
  void enqueue(std::shared_ptr<UITableViewCell> cell);
  void dropAllCells();
  std::shared_ptr<UITableViewCell> makeCell(const NSIndexPath& indexPath);
  std::shared_ptr<UIView> makeHeaderFooter(int section, bool header);
  CGFloat headerFooterHeight(int section, bool header);
  void checkIndexPath(const NSIndexPath& indexPath, const char* what);

  UITableViewStyle style_;
  UITableViewDataSource* dataSource_ = nullptr;  // not owned
  UITableViewDelegate* delegate_ = nullptr;      // not owned
  CGFloat rowHeight_ = 44;
  CGFloat estimatedRowHeight_ = 0;
  CGFloat sectionHeaderHeight_ = UITableViewAutomaticDimension;
  CGFloat sectionFooterHeight_ = UITableViewAutomaticDimension;
  std::shared_ptr<UIView> tableHeaderView_;
  std::shared_ptr<UIView> tableFooterView_;
  std::shared_ptr<UIView> backgroundView_;
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::singleLine;
  std::optional<UIColor> separatorColor_;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
  std::optional<UIColor> sectionIndexColor_;
  std::optional<UIColor> sectionIndexBackground_;
  std::optional<UIColor> sectionIndexTracking_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;
  std::optional<NSIndexPath> deleteConfirmation_;

  // Registered factories and the reuse pool.
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::string, HeaderFooterFactory> headerFooterFactories_;
  std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> pool_;
  std::map<std::string, std::vector<std::shared_ptr<UITableViewHeaderFooterView>>> headerPool_;
  std::map<std::string, size_t> created_;

  // The table's own model of the data: row counts per section (loaded lazily).
  bool countsLoaded_ = false;
  std::vector<int> rowCounts_;
  bool geometryValid_ = false;
  std::vector<SectionLayout> layout_;
  std::map<NSIndexPath, CGFloat> fittedHeights_;
  CGFloat contentHeight_ = 0;

  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
  std::map<int, std::shared_ptr<UIView>> visibleHeaders_;
  std::map<int, std::shared_ptr<UIView>> visibleFooters_;
  std::set<NSIndexPath> selected_;

  int updateDepth_ = 0;
  std::vector<Update> pendingUpdates_;
  std::vector<RecordedTableUpdate> updates_;
  bool inLayout_ = false;
};

}  // namespace platform
