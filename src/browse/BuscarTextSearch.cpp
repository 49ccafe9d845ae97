// The search screen's search mode: the search bar in the navigation bar, the text field's
// edits and the scheduling of the full-text queries.
#include "browse/BrowseKeys.h"
#include "browse/BuscarViewController.h"
#include "browse/LugaresTableViewController.h"
#include "core/ScreenWork.h"
#include "database/Restaurants.h"
#include "platform/uikit/UIFont.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

using platform::NSAttributes;
using platform::UIControlState;

namespace {

constexpr double kSearchIconFontSize = 23;

}  // namespace

std::shared_ptr<platform::UITextField> BuscarViewController::searchField() const {
  return searchBarView_ ? searchBarView_->textField.lock() : nullptr;
}

void BuscarViewController::searchTapped() {
  showLugares();
  if (auto stored = defaults_.dictionaryForKey(browsekeys::kFilters)) {
    lastFilters_->setFromDictionary(*stored);
    doSearch(*lastFilters_);
  }
  showSearch();
}

void BuscarViewController::showSearch() {
  NSAttributes icons;
  icons.font = platform::UIFont::fontWithName("Zarbuto-Icons", kSearchIconFontSize)
                   .value_or(platform::UIFont::systemFontOfSize(kSearchIconFontSize));
  auto cancel = std::make_shared<platform::UIBarButtonItem>(std::string(IconFont::glyph18),
                                                            platform::UIBarButtonItemStyle::plain);
  cancel->setTarget(this, &BuscarViewController::cancelSearch);
  cancel->setTintColor(platform::UIColor::whiteColor());
  cancel->setTitleTextAttributes(icons, UIControlState::normal);
  filterButton_->setTarget(this, &BuscarViewController::filter);
  filterButton_->setTitleTextAttributes(icons, UIControlState::normal);
  updateFilterButtonColor();

  platform::UINavigationItem& item = navigationItem();
  prevRightItems_ = item.rightBarButtonItems();
  item.setRightBarButtonItems({filterButton_});
  prevTitleView_ = item.titleView();
  item.setTitleView(searchBarView_);
  auto field = searchField();
  if (field) field->becomeFirstResponder();
  prevLeftItems_ = item.leftBarButtonItems();
  item.setLeftBarButtonItems({cancel});
  searchVisible_ = true;
  activeSearch_ = field ? field->text() : std::string();
  doSearch(*lastFilters_);
  // An edit that reached the screen only after back was not searched: the results in hand are
  // an earlier text's, so the field's text is searched now, as if it had just been typed.
  if (fieldTextUnsearched_) {
    fieldTextUnsearched_ = false;
    if (!activeSearch_.empty()) startSearching(activeSearch_);
  }
}

void BuscarViewController::cancelSearch() {
  if (!searchVisible_) return;
  platform::UINavigationItem& item = navigationItem();
  item.setLeftBarButtonItems(
      prevLeftItems_.value_or(std::vector<std::shared_ptr<platform::UIBarButtonItem>>{}));
  item.setRightBarButtonItems(
      prevRightItems_.value_or(std::vector<std::shared_ptr<platform::UIBarButtonItem>>{}));
  item.setTitleView(prevTitleView_);
  searchVisible_ = false;
  activeSearch_.clear();
  doSearch(Filters());
}

bool BuscarViewController::shouldChangeCharactersInRange(platform::UITextField&, platform::NSRange,
                                                         const std::string&) {
  // The field's text with the change goes to the search once the change is in, through the main
  // queue: one task for all the keys that come in before it runs, so a burst of keys (a long
  // line typed or pasted) costs the length of the text once, not once a key.
  if (textChangeQueued_) return true;
  textChangeQueued_ = true;
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  platform::mainQueue().async([weak] {
    auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock());
    if (!screen) return;
    screen->textChangeQueued_ = false;
    // Back may have come between the edit and this task: the browsing list shows no text, so
    // the text waits in the field until the mode opens again.
    if (!screen->searchVisible_) {
      screen->fieldTextUnsearched_ = true;
      return;
    }
    auto field = screen->searchField();
    screen->textFieldChanged(field ? field->text() : std::string());
  });
  return true;
}

bool BuscarViewController::textFieldShouldClear(platform::UITextField&) {
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  platform::mainQueue().async([weak] {
    auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock());
    // After back the search is empty already, and the browsing list applies no filters.
    if (!screen || !screen->searchVisible_) return;
    screen->activeSearch_.clear();
    screen->doSearch(*screen->lastFilters_);
  });
  return true;
}

bool BuscarViewController::textFieldShouldReturn(platform::UITextField& field) {
  field.resignFirstResponder();
  return false;
}

void BuscarViewController::textFieldChanged(const std::string& text) {
  activeSearch_ = text;
  if (text.empty()) {
    doSearch(*lastFilters_);
  } else {
    startSearching(text);
  }
}

void BuscarViewController::startSearching(const std::string& text) {
  std::optional<std::string> now = scheduler_.start(text);
  if (!now) return;
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  searchQueue_->async([weak, restaurants = restDb_, query = std::move(*now),
                       work = ScreenWork::begin(ScreenWork::kSearch, listOnScreen(), listFills())] {
    IdSet results = restaurants->hasSearchIndex() ? restaurants->fullTextSearch(query) : IdSet();
    platform::mainQueue().async([weak, work, results = std::move(results)]() mutable {
      if (auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock()))
        screen->searchCompleted(std::move(results));
    });
  });
  updateListWaiting();  // the list waits for the results
}

void BuscarViewController::searchCompleted(IdSet results) {
  searchResults_ = std::make_shared<const IdSet>(std::move(results));
  std::optional<std::string> next = scheduler_.finished();
  // A query that finishes after the search mode ended refreshes the browsing list, which
  // applies no filters.
  doSearch(searchVisible_ ? *lastFilters_ : Filters());
  if (next) startSearching(*next);
  updateListWaiting();
}
