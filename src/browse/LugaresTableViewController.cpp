/*
 * Turns the place identifiers an embedder hands in into sectioned table rows, and runs the swipe
 * buttons of those rows. setEntries numbers each request and has builds_ build the sections off
 * the main thread. applySections then installs them on the main thread, ends the loading state
 * when nothing is still awaited, and reloads the table. While a build or the embedder's entries
 * are late, the table answers zero sections, zero rows and no index, and the spinner shows; both
 * lookAfterDelay and the late-work hook can bring it up. The swipe callbacks track open rows in
 * openRows_, so the section index stays dimmed while any row is open.
 */
#include "browse/LugaresTableViewController.h"

#include "app/ShellServices.h"
#include "browse/CardScreens.h"
#include "browse/LugaresTableViewCell.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "text/ColorNotation.h"
#include "text/MarkupEscaping.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

using platform::Localization;
using platform::NSIndexPath;
using platform::UITableView;

namespace {

// The style sheet for makeButton's markup: each tag here (white, darkgray, swipe-icon, del-icon,
// swipe-text) is one makeButton wraps around a glyph or label.
std::shared_ptr<const RichString> swipeStyles() {
  return RichString::make({
      "white { color: #ffffff; }",
      "darkgray { color: #888888; }",
      "swipe-icon { font-name: Zarbuto-Icons; font-size: 31; }",
      "del-icon { font-name: Zarbuto-Icons; font-size: 32; }",
      "swipe-text { font-name: OpenSans; font-size: 10; }",
  });
}

}  // namespace

// R_ and restaurants_ are fixed for the list's life; every build and every place lookup goes
// through the shared database object.
LugaresTableViewController::LugaresTableViewController()
    : R_(swipeStyles()), restaurants_(Restaurants::shared()) {}

LugaresTableViewController::~LugaresTableViewController() = default;

void LugaresTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // The hook holds the list only weakly and is kept in lateLook_. When work runs late it shows the
  // spinner only if loading_.late() says a wait is still open.
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  lateLook_ = platform::whenWorkLate([weak] {
    auto list = std::dynamic_pointer_cast<LugaresTableViewController>(weak.lock());
    if (list && list->loading_.late()) list->showLoading(true);
  });
  UITableView& table = tableView();
  // Registered before any row is asked for: cellForRowAtIndexPath expects every dequeued row to be
  // a LugaresTableViewCell.
  table.registerNib(platform::UINib::nibWithName("RestaurantCard"), kRowIdentifier);
  // The hint sits behind the table from the start but stays hidden until showFewerFilters.
  if (auto hint = fewerFilters.lock()) {
    table.setBackgroundView(hint);
    hint->setHidden(true);
  }
  // An empty footer view stops the table drawing separator lines under the last row.
  table.setTableFooterView(std::make_shared<platform::UIView>());
  // The token is kept in languageObserver_; localize runs on the main thread on each language
  // change.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &LugaresTableViewController::localize);
}

void LugaresTableViewController::localize() {
  // reloadData asks every visible row again, so each row is filled anew through setRestaurant.
  tabBarItem().setTitle(Localization::shared().localized("search_places"));
  tableView().reloadData();
}

// --- Sections ------------------------------------------------------------------------------

std::vector<Section> LugaresTableViewController::sectionsFor(Restaurants& restaurants,
                                                             const IdSet& entries,
                                                             std::string_view searchTerm) {
  // Reads only its arguments and the database object, which is what lets builds_ call it off the
  // main thread: first the name search against the term, then the grouping into initials.
  return buildSections(restaurants.searchByName(entries, searchTerm));
}

bool LugaresTableViewController::isOnScreen() const {
  // viewIfLoaded does not force the view to load just to answer; a view not yet loaded counts as
  // off screen.
  const platform::UIView* view = viewIfLoaded();
  return view && view->window() != nullptr;
}

std::function<bool()> LugaresTableViewController::onScreen() {
  // The closure holds the list weakly, so a question asked after the list is gone answers false
  // rather than keeping the list alive.
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  return [weak] {
    auto self = std::dynamic_pointer_cast<LugaresTableViewController>(weak.lock());
    return self && self->isOnScreen();
  };
}

std::function<const void*()> LugaresTableViewController::fills() {
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The view pointer only tells which screen the work fills. It is null when the list is gone or
  // its view was never loaded.
  return [weak]() -> const void* {
    auto self = std::dynamic_pointer_cast<LugaresTableViewController>(weak.lock());
    return self ? static_cast<const platform::UIView*>(self->viewIfLoaded()) : nullptr;
  };
}

void LugaresTableViewController::setEntriesComing(bool coming) {
  // setComing answers a wait number only when this call began a wait. Once endIfDone reports the
  // loading state over, the spinner goes and the reload brings the rows back, since the counts
  // answered zero while loading.
  lookAfterDelay(loading_.setComing(coming));
  if (loading_.endIfDone()) {
    showLoading(false);
    tableView().reloadData();
  }
}

void LugaresTableViewController::lookAfterDelay(std::optional<uint64_t> wait) {
  // No value means no new wait began, so nothing needs looking at later.
  if (!wait) return;
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The loading look shows only when the work is late: an answer does not wait for it.
  platform::asyncAfterUnawaited(ListLoading::kDelay, [weak, wait = *wait] {
    auto self = std::dynamic_pointer_cast<LugaresTableViewController>(weak.lock());
    // The check runs only after ListLoading::kDelay. delayPassed decides for that wait's number
    // whether the spinner is due now, so a result that arrived in time never flashes it.
    if (self && self->loading_.delayPassed(wait)) self->showLoading(true);
  });
}

void LugaresTableViewController::showLoading(bool loading) {
  spinner_.show(tableView(), loading, fewerFilters.lock());
  // With the loading state on, every count answers zero, so this reload empties the table under
  // the spinner. On the way out the caller reloads.
  if (loading) tableView().reloadData();
}

uint64_t LugaresTableViewController::setEntries(IdSet entries, bool reload,
                                                std::string searchTerm) {
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The number is one past builds_.newest(); with newest() at 4 this request answers 5. loading_
  // hears of 5 before the build starts, so a slow build can bring up the spinner.
  const uint64_t request = builds_.newest() + 1;
  lookAfterDelay(loading_.requested(request));
  // The build closure owns a shared database pointer, the moved set and the term, and runs on
  // builds_'s queue. The apply closure holds the list weakly, so sections built for a list that is
  // gone are dropped.
  builds_.request(
      [restaurants = restaurants_, entries = std::move(entries), term = std::move(searchTerm)] {
        return sectionsFor(*restaurants, entries, term);
      },
      [weak, reload, request](std::vector<Section> sections) {
        if (auto self = std::dynamic_pointer_cast<LugaresTableViewController>(weak.lock()))
          self->applySections(std::move(sections), reload, request);
      },
      onScreen(), fills());
  return request;
}

void LugaresTableViewController::applySections(std::vector<Section> sections, bool reload,
                                               uint64_t request) {
  // The sections and shownRequest_ are stored before any reload or callback, so both see the new
  // rows.
  sections_ = std::move(sections);
  shownRequest_ = request;
  loading_.shown(request);
  // shown must come before endIfDone, so that this request no longer counts as awaited when the
  // check runs.
  const bool wasLoading = loading_.endIfDone();
  if (wasLoading) showLoading(false);
  // The rows are handed out again: none is open any more.
  if (!openRows_.empty()) {
    // The open-row pointers refer to rows that may now show other places, so the count starts over
    // and the index dimmed by hideSectionIndex comes back.
    openRows_.clear();
    showSectionIndex();
  }
  // Coming out of loading forces a reload even when the caller asked for none, because the table
  // last answered zero rows.
  if (reload || wasLoading) tableView().reloadData();
  // Called last, so the embedder's sections() already holds this request's sections.
  if (sectionsShownCallback) sectionsShownCallback(request);
}

int LugaresTableViewController::numberOfSectionsInTableView(UITableView&) {
  // Zero sections while loading keeps rows from showing behind the spinner.
  return loading_.showing() ? 0 : static_cast<int>(sections_.size());
}

int LugaresTableViewController::numberOfRowsInSection(UITableView&, int section) {
  if (loading_.showing()) return 0;
  // Out-of-range sections answer no rows instead of reading past sections_.
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<size_t>(section)].ids.size());
}

std::vector<std::string> LugaresTableViewController::sectionIndexTitlesForTableView(UITableView&) {
  // No titles while loading, so no index shows beside the spinner.
  return loading_.showing() ? std::vector<std::string>{} : indexTitles(sections_);
}

std::shared_ptr<platform::UITableViewCell> LugaresTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<LugaresTableViewCell>(
      table.dequeueReusableCellWithIdentifier(kRowIdentifier, indexPath));
  if (!cell) return nullptr;  // a fault of the bundle's nib
  // Rows are reused, so the delegate and the place are set on every hand-out; the list is taken
  // from sharedFromThis.
  cell->setDelegate(std::dynamic_pointer_cast<platform::SwipeTableCellDelegate>(sharedFromThis()));
  cell->setRestaurant(
      sections_[static_cast<size_t>(indexPath.section)].ids[static_cast<size_t>(indexPath.row)]);
  // A row handed out while editing takes the minus icon without animation; only visible rows
  // animate, in setEditing.
  if (customEditing_) {
    cell->showMinusWithAnimated(false);
  } else {
    cell->hideMinusWithAnimated(false);
  }
  return cell;
}

void LugaresTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& indexPath) {
  // The row is deselected with animation right away, so it is not left highlighted after the card
  // is pushed.
  table.deselectRowAtIndexPath(indexPath, true);
  const int64_t rid =
      sections_[static_cast<size_t>(indexPath.section)].ids[static_cast<size_t>(indexPath.row)];
  auto card = makePlaceCard(restaurants_->info(rid));
  // The event is sent whether or not a card could be made; the push needs both a navigation
  // controller and a card.
  sendTrackedEvent("Navigation", "Tapped", "Place", 1);
  if (auto* nav = navigationController(); nav && card) nav->pushViewController(card, true);
}

void LugaresTableViewController::prepareForSegue(platform::UIStoryboardSegue& segue,
                                                 const std::any& sender) {
  // Only this segue carries a place.
  if (segue.identifier() != "show-lugar-from-lugares") return;
  auto* card = dynamic_cast<PlaceCardInput*>(segue.destinationViewController().get());
  // The sender must hold a shared view pointer that is a place row. The pointer form of any_cast
  // answers null on any other type, and then the card is left without place info.
  const auto* view = std::any_cast<std::shared_ptr<platform::UIView>>(&sender);
  auto* row = view ? dynamic_cast<LugaresTableViewCell*>(view->get()) : nullptr;
  if (card && row) card->setRestInfo(restaurants_->info(row->rid));
}

// --- Editing, hint, index --------------------------------------------------------------------

void LugaresTableViewController::setEditing(bool editing, bool animated) {
  (void)animated;
  // animated is ignored: visible rows always animate their minus icon, while rows handed out later
  // take the mode without animation in cellForRowAtIndexPath.
  customEditing_ = editing;
  for (auto& visible : tableView().visibleCells()) {
    auto cell = std::dynamic_pointer_cast<LugaresTableViewCell>(visible);
    if (!cell) continue;
    if (editing) {
      cell->showMinusWithAnimated(true);
    } else {
      cell->hideMinusWithAnimated(true);
    }
  }
  // Taps are off while editing, so tapping a row never opens a card while the minus icons show.
  tableView().setAllowsSelection(!editing);
}

void LugaresTableViewController::showFewerFilters() {
  if (auto hint = fewerFilters.lock()) hint->setHidden(false);
}

void LugaresTableViewController::hideFewerFilters() {
  if (auto hint = fewerFilters.lock()) hint->setHidden(true);
}

void LugaresTableViewController::animateIndexAlpha(double alpha) {
  UITableView& table = tableView();
  const auto colour = table.sectionIndexColor();
  // A table with no index colour set keeps its index as it is.
  if (!colour) return;
  platform::UIView::animateWithDuration(kIndexAnimationDuration, [&table, colour, alpha] {
    // colorWithAlphaComponent replaces the alpha rather than scaling it, so dimming to 0.4 and
    // then restoring to 1.0 brings back full opacity.
    table.setSectionIndexColor(colour->colorWithAlphaComponent(alpha));
  });
}

void LugaresTableViewController::showSectionIndex() {
  animateIndexAlpha(1.0);
}

void LugaresTableViewController::hideSectionIndex() {
  animateIndexAlpha(kDimmedIndexAlpha);
}

// --- Swipe buttons ---------------------------------------------------------------------------

std::shared_ptr<platform::SwipeButton> LugaresTableViewController::makeButton(SwipeButtonType type,
                                                                              bool hasPhone) {
  // Each button is markup of an icon glyph, plus a localized label escaped so its text cannot open
  // tags, rendered with R_. Widths are kSwipeButtonWidth except reserve's 0. A call button without
  // a phone is grey, shows only a dark-gray icon and has no label.
  const Localization& l = Localization::shared();
  std::string markup;
  std::optional<platform::UIColor> background;
  platform::CGFloat width = kSwipeButtonWidth;
  switch (type) {
    case SwipeButtonType::reserve:
      background = Globals::colourD95b43Alias();
      markup = std::string("<white><swipe-icon>") + IconFont::glyph16 + "</swipe-icon>\n" +
               "<swipe-text>" + escapeForMarkup(l.localized("swipe_reserve")) +
               "</swipe-text></white>";
      width = 0;  // the cell's default
      break;
    case SwipeButtonType::call:
      if (hasPhone) {
        background = Globals::colour9acb22();
        markup = std::string("<white><swipe-icon>") + IconFont::glyph21 +
                 "</swipe-icon>\n<swipe-text>" + escapeForMarkup(l.localized("swipe_call")) +
                 "</swipe-text></white>";
      } else {
        background = initWithHtmlColor("#cccccc");
        markup =
            std::string("<darkgray><swipe-icon>") + IconFont::glyph32 + "</swipe-icon></darkgray>";
      }
      break;
    case SwipeButtonType::delete_:
      background = Globals::colourRed();
      markup = std::string("<white><del-icon>") + IconFont::glyph33 + "</del-icon></white>";
      break;
  }
  // The empty plain title only carries the background; the rendered attributed title below
  // replaces it for the normal state.
  auto button = platform::SwipeButton::buttonWithTitle("", background);
  button->setAttributedTitle(StringParser::render("<body>" + markup + "</body>", R_),
                             platform::UIControlState::normal);
  button->setButtonWidth(width);
  return button;
}

std::vector<std::shared_ptr<platform::SwipeButton>>
LugaresTableViewController::swipeButtonsForDirection(platform::SwipeTableCell& cell,
                                                     platform::SwipeDirection direction,
                                                     platform::SwipeSettings& settings,
                                                     platform::SwipeExpansionSettings&) {
  std::vector<std::shared_ptr<platform::SwipeButton>> buttons;
  // Only a swipe from right to left gets buttons; any other direction answers an empty list.
  if (direction != platform::SwipeDirection::rightToLeft) return buttons;
  settings.offset = kSwipeOffset;
  settings.transition = platform::SwipeTransition::staticTransition;
  const auto* row = dynamic_cast<LugaresTableViewCell*>(&cell);
  // A cell that is not a place row gets the no-phone look of the call button.
  const bool hasPhone = row && row->hasPhone;
  // Buttons are made in reverse order: swipeButtons {call, delete} gives [delete, call].
  // tappedButtonAtIndex reads swipeButtons at the index exactly as it arrives.
  for (auto it = swipeButtons.rbegin(); it != swipeButtons.rend(); ++it) {
    buttons.push_back(makeButton(*it, hasPhone));
  }
  return buttons;
}

bool LugaresTableViewController::tappedButtonAtIndex(platform::SwipeTableCell& cell, int index,
                                                     platform::SwipeDirection, bool) {
  // Answers whether the buttons close. Out-of-range indexes, reserve, and call without a phone
  // answer false, so the buttons stay open.
  if (index < 0 || index >= static_cast<int>(swipeButtons.size())) return false;
  const auto* row = dynamic_cast<LugaresTableViewCell*>(&cell);
  if (!row) return false;
  switch (swipeButtons[static_cast<size_t>(index)]) {
    case SwipeButtonType::reserve:
      return false;
    case SwipeButtonType::call:
      if (!row->hasPhone) return false;
      showPhoneNumbersForId(row->rid);
      return true;
    case SwipeButtonType::delete_:
      return deleteRow(row->rid);
  }
  return false;
}

bool LugaresTableViewController::deleteRow(int64_t rid) {
  UITableView& table = tableView();
  // The row and, when it was the last, its section are deleted inside one update pair, so they
  // animate together. A place not in sections_ leaves the table as it was.
  table.beginUpdates();
  if (auto removal = removePlace(sections_, rid)) {
    table.deleteRowsAtIndexPaths({{removal->section, removal->row}},
                                 platform::UITableViewRowAnimation::left);
    if (removal->sectionRemoved) {
      table.deleteSections({removal->section}, platform::UITableViewRowAnimation::left);
    }
  }
  table.endUpdates();
  // The embedder is asked after the table changed; with no deleteCallback the buttons stay open.
  return deleteCallback ? deleteCallback(rid) : false;
}

void LugaresTableViewController::swipeTableCellWillBeginSwiping(platform::SwipeTableCell& cell) {
  // The arrow hides while the buttons show. insert answers false for a row already open, so the
  // index dims only when the first distinct row opens: A opens and dims it, then B opens, then A
  // swipes again, and neither of these changes anything.
  sendTrackedEvent("Places", "Swiped", "Cell", 1);
  if (auto* row = dynamic_cast<LugaresTableViewCell*>(&cell)) {
    if (auto arrow = row->rightArrow.lock()) arrow->setHidden(true);
  }
  if (openRows_.insert(&cell).second && openRows_.size() == 1) hideSectionIndex();
}

void LugaresTableViewController::swipeTableCellWillEndSwiping(platform::SwipeTableCell& cell) {
  if (auto* row = dynamic_cast<LugaresTableViewCell*>(&cell)) {
    if (auto arrow = row->rightArrow.lock()) arrow->setHidden(false);
  }
  // Only a row actually counted as open is removed, and the index comes back only when the last
  // open row closes.
  if (openRows_.erase(&cell) > 0 && openRows_.empty()) showSectionIndex();
}

void LugaresTableViewController::showPhoneNumbersForId(int64_t rid) {
  auto* nav = navigationController();
  // Without a navigation controller nothing is presented; the sheet shows only when
  // makePhoneNumbersSheet answers one.
  if (!nav) return;
  auto sheet = makePhoneNumbersSheet(restaurants_->phones(rid));
  if (sheet) nav->presentViewController(sheet, true);
}
