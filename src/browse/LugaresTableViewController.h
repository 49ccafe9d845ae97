// The places list: a set of places as a table, grouped into sections by the initial of their
// search name, with the initials as the table's section index. A tap opens the place's card;
// swiping a row to the left reveals the buttons its embedder chose (call, reserve, delete).
//
// The list never decides which places to show: its embedder (the search screen, my places)
// hands it identifiers and a search term with setEntries, and the list orders and groups them
// with the database object's name search. Builds run on the list's own serial queue, stamped on
// the main thread; a build superseded by a newer request is never shown (SectionBuilds.h).
// Rows on their way for longer than a moment show as the list's loading state: a spinner in
// place of the rows it had, and no section index (ListLoading.h).
// Swipe buttons: call (green with a phone, a grey icon without one, which does nothing and
// stays open), reserve (does nothing), delete (removes the row from what is on screen, then
// asks deleteCallback). While any row's buttons are open the section index is dimmed; the count
// is of distinct open rows and starts again at every new set of sections.
// The call button opens the phone-number sheet of the card's layer (CardScreens.h), and a tap
// the place card, both through the storyboard "Lugar".
// Ownership: the table owns its rows; rows hold the list weakly as their swipe delegate. The
// hint view `fewerFilters` is the scene's, shown behind an empty table.
// Thread contract: main thread only, except sectionsFor (any thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browse/ListLoading.h"
#include "browse/PlaceSections.h"
#include "browse/SectionBuilds.h"
#include "browse/SwipeButtonType.h"
#include "database/IdSet.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/services/SwipeTableCell.h"
#include "platform/uikit/UITableViewController.h"

class Restaurants;
class RichString;
class LugaresTableViewCell;

class LugaresTableViewController : public platform::UITableViewController,
                                   public platform::SwipeTableCellDelegate {
 public:
  static constexpr const char* kRowIdentifier = "restaurant-card";
  static constexpr platform::CGFloat kSwipeOffset = 15;
  static constexpr platform::CGFloat kSwipeButtonWidth = 60;
  static constexpr double kIndexAnimationDuration = 0.3;
  static constexpr double kDimmedIndexAlpha = 0.4;

  LugaresTableViewController();
  ~LugaresTableViewController() override;

  // Outlet: the hint that fewer filters would find places (the table's background view).
  std::weak_ptr<platform::UIView> fewerFilters;
  // The buttons every row offers, set by the embedder before rows show.
  std::vector<SwipeButtonType> swipeButtons;
  // Called with a place deleted through its delete button, after the table changed; its
  // answer tells whether the buttons close. Set by my places.
  std::function<bool(int64_t)> deleteCallback;
  // Called with a request's number once its sections are on screen (sections() holds them).
  // Set by my places.
  std::function<void(uint64_t)> sectionsShownCallback;

  const std::shared_ptr<const RichString>& R() const { return R_; }
  const std::vector<Section>& sections() const { return sections_; }
  bool customEditing() const { return customEditing_; }
  // Rows whose buttons are open.
  int swipedCells() const { return static_cast<int>(openRows_.size()); }

  // Shows these places, ranked against the term, once their sections are built (the table is
  // reloaded when `reload`). The embedders call it with reload true. Answers the request's
  // number: requests are numbered from 1 in the order they are made.
  uint64_t setEntries(IdSet entries, bool reload, std::string searchTerm);
  // Whether the embedder has entries on their way (a text search, a refresh off the main
  // thread): the list waits for them as for its own builds (ListLoading.h).
  void setEntriesComing(bool coming);
  // Whether the list is on screen (its view in a window), and the same question to ask later
  // (false once the list is gone): what its rows' work is for (ScreenWork.h).
  bool isOnScreen() const;
  std::function<bool()> onScreen();
  // What the rows' work fills: the list's view, asked later (ScreenWork.h).
  std::function<const void*()> fills();
  // Whether the list shows its loading state (a spinner instead of rows) now.
  bool showsLoading() const { return loading_.showing(); }
  // The number of the request whose sections are on screen (0 before the first arrives), so
  // an embedder knows which of its requests the rows on screen come from.
  uint64_t shownRequest() const { return shownRequest_; }
  // The sections of the places: the name search, then the grouping. Any thread.
  static std::vector<Section> sectionsFor(Restaurants& restaurants, const IdSet& entries,
                                          std::string_view searchTerm);

  // The editing mode with minus icons (the platform's own editing mode is not entered).
  void setEditing(bool editing, bool animated) override;
  void showFewerFilters();
  void hideFewerFilters();
  // Restores or dims the section index.
  void showSectionIndex();
  void hideSectionIndex();
  // Opens the phone-number sheet of the place.
  void showPhoneNumbersForId(int64_t rid);
  void localize();

  void viewDidLoad() override;
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;

  // Table.
  int numberOfSectionsInTableView(platform::UITableView& table) override;
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  std::vector<std::string> sectionIndexTitlesForTableView(platform::UITableView& table) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

  // Swipe buttons of the rows.
  std::vector<std::shared_ptr<platform::SwipeButton>> swipeButtonsForDirection(
      platform::SwipeTableCell& cell, platform::SwipeDirection direction,
      platform::SwipeSettings& settings, platform::SwipeExpansionSettings& expansion) override;
  bool tappedButtonAtIndex(platform::SwipeTableCell& cell, int index,
                           platform::SwipeDirection direction, bool fromExpansion) override;
  void swipeTableCellWillBeginSwiping(platform::SwipeTableCell& cell) override;
  void swipeTableCellWillEndSwiping(platform::SwipeTableCell& cell) override;

  // Tests hand in a queue that runs the builds as they choose.
  void setSectionBuildQueue(std::shared_ptr<platform::DispatchQueue> queue) {
    builds_.setQueue(std::move(queue));
  }

 private:
  void applySections(std::vector<Section> sections, bool reload, uint64_t request);
  // Looks again after ListLoading::kDelay when `wait` began a wait.
  void lookAfterDelay(std::optional<uint64_t> wait);
  // Shows the loading state (the spinner behind a table without rows, the table reloaded), or
  // puts the hint back behind the rows (the caller reloads).
  void showLoading(bool loading);
  std::shared_ptr<platform::SwipeButton> makeButton(SwipeButtonType type, bool hasPhone);
  bool deleteRow(int64_t rid);
  void animateIndexAlpha(double alpha);

  const std::shared_ptr<const RichString> R_;
  const std::shared_ptr<Restaurants> restaurants_;
  std::vector<Section> sections_;
  bool customEditing_ = false;
  std::set<const platform::SwipeTableCell*> openRows_;
  SectionBuilds builds_;
  uint64_t shownRequest_ = 0;
  ListLoading loading_;
  ListSpinner spinner_;
  std::shared_ptr<void> lateLook_;  // shows the loading state when the rows are late
  platform::ObserverToken languageObserver_;
};
