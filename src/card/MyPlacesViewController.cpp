/*
 * The my-places screen. A segmented control picks one of three saved lists, and a container shows
 * either an embedded place list (lugares) or an empty-list view. reload reads all three lists into
 * favoritos, visitados and porVisitar and shows the selected one; it runs at view load, on each
 * appearance and shortly after a delete. requestSegments_ maps each list request's number to its
 * segment, so listShown and deleteCallback act on the segment whose rows are on screen even after
 * the selection changes.
 */
#include "card/MyPlacesViewController.h"

#include <vector>

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SideMenuViewController.h"
#include "browse/LugaresTableViewController.h"
#include "card/LugarTexts.h"
#include "card/MyPlacesLists.h"
#include "core/MainThreadObserver.h"
#include "database/IdSet.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/IconFont.h"
#include "ui/MenuButton.h"
#include "ui/OpaqueNavigationBar.h"
#include "ui/SettingNotSaved.h"

using platform::Localization;

namespace {

// What depends on the segment: the list, its empty view's glyph and text, its title.
struct Segment {
  MyPlacesList list;
  // Glyph shown large in the empty view.
  const char* glyph;
  // Localization key of the empty text; its "{I}" is replaced by the my-places glyph.
  const char* emptyKey;
  const char* titleKey;
};

// The order matches the segment indices: segment i uses kSegments[i], the same mapping that set(i)
// uses.
constexpr std::array<Segment, 3> kSegments = {{
    {MyPlacesList::favoritos, IconFont::favorite,
     "myplaces_save_favorites_by_tapping_ICON_myplaces", "myplaces_favorites"},
    {MyPlacesList::visitados, IconFont::visited, "myplaces_save_visited_by_tapping_ICON_myplaces",
     "myplaces_visited"},
    {MyPlacesList::porVisitar, IconFont::toVisit, "myplaces_save_to_visit_by_tapping_ICON_myplaces",
     "myplaces_tovisit"},
}};

// Accepts 0, 1 and 2; rejects the no-segment index and any index past the table.
bool isSegment(int index) {
  return index >= 0 && index < static_cast<int>(kSegments.size());
}

}  // namespace

// The style tags used by StringParser::render below: segment for the control's titles, and msg and
// msg-icon for the empty-list text.
MyPlacesViewController::MyPlacesViewController()
    : R_(RichString::make({
          "segment { font-name: OpenSans; font-size: 11; }",
          "icon { font-name: Zarbuto-Icons; font-size: 190; }",
          "msg { font-name: OpenSans; font-size: 15; }",
          "msg-icon { font-name: Zarbuto-Icons; font-size: 19; }",
      })) {
  Restaurants::shared();  // the list's database object, created here when nothing has yet
}

MyPlacesViewController::~MyPlacesViewController() = default;

void MyPlacesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  dressMenuButton(*this, &MyPlacesViewController::showMenu);
  // A one-space string is rendered only to take the segment style's attributes from character 0;
  // an empty render leaves the control's attributes alone.
  const platform::NSAttributedString segmentStyle =
      StringParser::render("<body><segment> </segment></body>", R_);
  if (auto segments = segmentedControl.lock()) {
    if (segmentStyle.length() > 0)
      segments->setTitleTextAttributes(segmentStyle.attributesAtIndex(0),
                                       platform::UIControlState::normal);
    segments->setSelectedSegmentIndex(0);
    segments->addTarget(this, &MyPlacesViewController::showSelectedTab,
                        platform::UIControlEvents::valueChanged);
  }

  lugares =
      platform::UIStoryboard::storyboardWithName("Buscar")->instantiate<LugaresTableViewController>(
          "lugares-table-view-controller");
  if (lugares) {
    // The child's callbacks hold this controller weakly; once it is gone, a delete simply answers
    // true.
    std::weak_ptr<platform::UIResponder> weak = weak_from_this();
    lugares->deleteCallback = [weak](int64_t rid) {
      auto self = std::static_pointer_cast<MyPlacesViewController>(weak.lock());
      return self ? self->deleteCallback(rid) : true;
    };
    lugares->sectionsShownCallback = [weak](uint64_t request) {
      if (auto self = std::static_pointer_cast<MyPlacesViewController>(weak.lock()))
        self->listShown(request);
    };
    // Rows offer only the delete swipe.
    lugares->swipeButtons = {SwipeButtonType::delete_};
  }
  if (storyboard())
    empty =
        storyboard()->instantiateViewControllerWithIdentifier("my-places-empty-view-controller");
  if (empty) {
    // Tags in the empty view: 3 is the explore button, 1 the icon label, 2 the text label.
    auto& root = *empty->view();
    exploreButton = root.viewWithTagAs<platform::UIButton>(3);
    if (exploreButton)
      exploreButton->addTarget(this, &MyPlacesViewController::explore,
                               platform::UIControlEvents::touchUpInside);
    emptyIcon = root.viewWithTagAs<platform::UILabel>(1);
    emptyText = root.viewWithTagAs<platform::UILabel>(2);
  }
  // Both children are added as child controllers, but showView decides which child's view sits in
  // the container.
  if (lugares) {
    addChildViewController(lugares);
    lugares->didMoveToParentViewController(this);
  }
  if (empty) {
    addChildViewController(empty);
    empty->didMoveToParentViewController(this);
  }

  auto edit = editButtonItem();
  edit->setTintColor(platform::UIColor::whiteColor());
  platform::NSAttributes attributes;
  attributes.font = platform::UIFont::fontWithName("OpenSans", 15);
  edit->setTitleTextAttributes(attributes, platform::UIControlState::normal);
  navigationItem().setRightBarButtonItem(edit);

  reload();
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &MyPlacesViewController::localize);
  localize();
}

void MyPlacesViewController::localize() {
  const Localization& l = Localization::shared();
  if (auto title = titleLabel.lock()) title->setText(l.localized("myplaces_title"));
  if (auto segments = segmentedControl.lock()) {
    for (size_t i = 0; i < kSegments.size(); ++i)
      segments->setTitle(l.localized(kSegments[i].titleKey), static_cast<int>(i));
  }
  if (exploreButton)
    exploreButton->setTitle(l.localized("myplaces_explore"), platform::UIControlState::normal);
}

void MyPlacesViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // The transparent shadow image hides the bar's bottom line.
  if (platform::UINavigationController* nav = navigationController()) {
    nav->navigationBar().setShadowImage(platform::UIImage::imageNamed("transparent"));
  }
  showOpaqueNavigationBar(*this);
  // The lists are read again on every appearance, so changes made on other screens show up.
  reload();
}

void MyPlacesViewController::setEditing(bool editing, bool animated) {
  UIViewController::setEditing(editing, animated);
  // The place list always follows the editing change with animation, whatever animated is.
  if (lugares) lugares->setEditing(editing, true);
}

void MyPlacesViewController::reload() {
  loadDefaults();
  showSelectedTab();
}

void MyPlacesViewController::loadDefaults() {
  const auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  // A missing key or a non-array value reads as an empty set.
  for (size_t i = 0; i < kSegments.size(); ++i)
    set(static_cast<int>(i)) = readMyPlacesList(defaults, kSegments[i].list);
}

// Index 1 gives visitados, 2 gives porVisitar, and any other index, including no segment, gives
// favoritos.
std::set<int64_t>& MyPlacesViewController::set(int segment) {
  switch (segment) {
    case 1:
      return visitados;
    case 2:
      return porVisitar;
    default:
      return favoritos;
  }
}

void MyPlacesViewController::showSelectedTab() {
  auto segments = segmentedControl.lock();
  if (!segments) return;
  // With no segment selected, nothing is shown or changed.
  switch (segments->selectedSegmentIndex()) {
    case 0:
      showFavoritos();
      break;
    case 1:
      showVisitados();
      break;
    case 2:
      showPorVisitar();
      break;
    default:
      break;  // no segment selected
  }
}

void MyPlacesViewController::showFavoritos() {
  showList(0);
}
void MyPlacesViewController::showVisitados() {
  showList(1);
}
void MyPlacesViewController::showPorVisitar() {
  showList(2);
}

void MyPlacesViewController::showList(int segment) {
  const std::set<int64_t>& places = set(segment);
  // An empty stored set shows the empty view without sending anything to lugares.
  if (places.empty()) {
    showEmptyList(segment);
    return;
  }
  if (!lugares) return;
  const uint64_t request = lugares->setEntries(
      IdSet::fromUnsorted(std::vector<int64_t>(places.begin(), places.end())), true, "");
  // Each request number is mapped to its segment. Keys below the request the list now shows are
  // then dropped: with shown request 5, {3: 0, 5: 1, 6: 2} becomes {5: 1, 6: 2}.
  requestSegments_[request] = segment;
  requestSegments_.erase(requestSegments_.begin(),
                         requestSegments_.lower_bound(lugares->shownRequest()));
  // The list view shows at once; if the request ends with no rows, listShown swaps in the empty
  // view.
  showLugares();
}

void MyPlacesViewController::listShown(uint64_t request) {
  // A list whose places the guide does not hold (any more) shows no row: its empty view
  // shows instead, and the stored identifiers stay (a later guide may bring the places back).
  const auto found = requestSegments_.find(request);
  // Unknown or already-dropped requests are ignored, and so is any list that shows at least one
  // section.
  if (found == requestSegments_.end() || !lugares->sections().empty()) return;
  auto segments = segmentedControl.lock();
  // Acts only when that segment is still selected, so a late answer for an earlier tab cannot
  // cover the current one.
  if (segments && segments->selectedSegmentIndex() == found->second) showEmptyList(found->second);
}

void MyPlacesViewController::showFavoritesEmpty() {
  showEmptyList(0);
}
void MyPlacesViewController::showVisitedEmpty() {
  showEmptyList(1);
}
void MyPlacesViewController::showToVisitEmpty() {
  showEmptyList(2);
}

void MyPlacesViewController::showEmptyList(int segment) {
  // segment must be 0, 1 or 2; callers pass only those values.
  const Segment& s = kSegments[static_cast<size_t>(segment)];
  if (emptyIcon) emptyIcon->setText(std::string(s.glyph));
  if (emptyText) {
    const std::string text = lugar_texts::replacingAll(Localization::shared().localized(s.emptyKey),
                                                       "{I}", IconFont::myPlaces);
    emptyText->setAttributedText(StringParser::render("<body>" + text + "</body>", R_));
  }
  showEmpty();
}

void MyPlacesViewController::showLugares() {
  if (lugares) showView(lugares->view());
}

void MyPlacesViewController::showEmpty() {
  if (empty) showView(empty->view());
}

// Removes every subview from the container, then adds the view sized to the container's bounds.
// With no container or no view, nothing changes.
void MyPlacesViewController::showView(const std::shared_ptr<platform::UIView>& view) {
  auto area = container.lock();
  if (!area || !view) return;
  const auto subviews = area->subviews();
  for (const auto& sub : subviews) sub->removeFromSuperview();
  area->addSubview(view);
  view->setFrame(area->bounds());
}

bool MyPlacesViewController::deleteCallback(int64_t rid) {
  // The rows on screen come from the segment of the request the list shows; that is the
  // selected segment, unless a segment change is still being built.
  int segment = platform::UISegmentedControlNoSegment;
  // Starts from the selected segment; the segment of the shown request replaces it when that
  // request is known.
  if (auto segments = segmentedControl.lock()) segment = segments->selectedSegmentIndex();
  if (lugares) {
    const uint64_t shown = lugares->shownRequest();
    if (auto found = requestSegments_.find(shown); found != requestSegments_.end())
      segment = found->second;
    requestSegments_.erase(requestSegments_.begin(), requestSegments_.lower_bound(shown));
  }
  // When no valid segment is found, no list changes, but a reload is still scheduled.
  if (isSegment(segment)) {
    std::set<int64_t>& places = set(segment);
    // Erasing an identifier that is not in the set changes nothing, yet the list is still written
    // back.
    places.erase(rid);
    const platform::NSUserDefaults::SetResult written =
        writeMyPlacesList(platform::NSUserDefaults::standardUserDefaults(),
                          kSegments[static_cast<size_t>(segment)].list, places);
    // A removal never needs more room; a file that cannot be written is said, never silent.
    if (written != platform::NSUserDefaults::SetResult::stored)
      presentViewController(setting_not_saved::alert(written), true);
  }
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The reload waits kReloadDelay and holds the screen weakly, so a screen already closed is not
  // reloaded.
  platform::mainQueue().asyncAfter(kReloadDelay, [weak] {
    if (auto self = std::static_pointer_cast<MyPlacesViewController>(weak.lock())) self->reload();
  });
  // Always answers true.
  return true;
}

void MyPlacesViewController::explore() {
  // The notification is posted even when the drawer or its menu is missing.
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kMyPlacesExploreNotification);
  auto delegate = appDelegate();
  if (!delegate || !delegate->drawer()) return;
  // Goes to discover only when the drawer's menu controller is a SideMenuViewController.
  if (auto menu = std::dynamic_pointer_cast<SideMenuViewController>(
          delegate->drawer()->menuViewController()))
    menu->goToDiscover();
}

void MyPlacesViewController::showMenu() {
  // Opens the side menu with animation.
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}
