/*
 * Sets the card up when its view loads and keeps it in step as it appears and leaves. The view
 * load builds the title label, the title swipe on the navigation bar and the icon bar buttons,
 * chooses between a gallery provider and a campaign, then picks the rows. Appearing restyles the
 * bar, reports the screen and syncs the header effects. The title swipe lives on the bar, which
 * outlives the card, so both leaving and destruction take it off. Row heights seen on display are
 * remembered by row index and reused as estimates.
 */
#include "card/LugarTableViewController.h"

#include "app/AppKeys.h"
#include "app/ShellServices.h"
#include "card/LugarCellList.h"
#include "card/PagedPicturesProvider.h"
#include "card/RestaurantPicturesProvider.h"
#include "database/Restaurants.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "text/RichString.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

using platform::CGFloat;
using platform::CGRect;
using platform::NSIndexPath;
using platform::UITableView;

namespace {

// The card's style sheet, parsed once: every card shares it (it is never changed).
std::shared_ptr<const RichString> cardStyleSheet() {
  // A function-local static, initialised once on first use and shared by every card.
  static const std::shared_ptr<const RichString> sheet = RichString::make({
      "opinion { font-name: OpenSans-Semibold; font-size: 9; }",
      "opinion-icon { font-name: Zarbuto-Icons; font-size: 18; }",
      "fotos { font-name: OpenSans-Semibold; font-size: 9; }",
      "fotos-icon { font-name: Zarbuto-Icons; font-size: 18; }",
      "back-icon { font-name: Zarbuto-Icons; font-size: 18; }",
      "call { font-name: OpenSans; font-size: 15; }",
      "call-icon { font-name: Zarbuto-Icons; font-size: 28; }",
      "comment { font-name: OpenSans; font-size: 12; }",
      "i { font-name: OpenSans-Italic; }",
      "myplaces-icon { font-name: Zarbuto-Icons; font-size: 23; }",
      "myplaces-text { font-name: OpenSans-Light; font-size: 18; }",
  });
  return sheet;
}

platform::NSAttributes fontAttributes(const platform::UIFont& font) {
  platform::NSAttributes attributes;
  attributes.font = font;
  return attributes;
}

}  // namespace

LugarTableViewController::LugarTableViewController()
    : LugarTableViewController(Restaurants::shared()) {}

// The defaults are the standard ones either way; only the database object can be swapped.
LugarTableViewController::LugarTableViewController(std::shared_ptr<Restaurants> restaurants)
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(std::move(restaurants)),
      R_(cardStyleSheet()) {}

LugarTableViewController::~LugarTableViewController() {
  // The bar outlives the card: take the title swipe away (it points at this card).
  if (titleSwipeRecognizer) {
    if (platform::UIView* bar = titleSwipeRecognizer->view())
      bar->removeGestureRecognizer(titleSwipeRecognizer.get());
  }
}

void LugarTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  UITableView& table = tableView();
  table.setRowHeight(platform::UITableViewAutomaticDimension);
  table.setEstimatedRowHeight(kEstimatedRowHeight);

  // The 100×100 frame is only a start: sizeToFit shrinks it to the name, and a long name may
  // shrink to 60% of the bold font before it is cut.
  auto title = std::make_shared<platform::UILabel>(CGRect::make(0, 0, 100, 100));
  title->setFont(Globals::boldFont());
  title->setTextAlignment(platform::NSTextAlignment::center);
  title->setTextColor(platform::UIColor::whiteColor());
  title->setAdjustsFontSizeToFitWidth(true);
  title->setMinimumScaleFactor(0.6);
  if (restInfo) title->setText(restInfo->name);
  title->sizeToFit();
  navigationItem().setTitleView(title);

  if (platform::UINavigationController* nav = navigationController()) {
    // Only under a navigation controller; a card shown without one gets no title swipe.
    titleSwipeRecognizer = std::make_shared<platform::UISwipeGestureRecognizer>(
        this, &LugarTableViewController::navbarSwiped);
    nav->navigationBar().addGestureRecognizer(titleSwipeRecognizer);
  }
  if (auto left = navigationItem().leftBarButtonItem()) {
    // The trailing spaces widen the back button's title past its glyph.
    left->setTitle(std::string(IconFont::glyph18) + "   ");
    left->setTitleTextAttributes(fontAttributes(Globals::iconFont()),
                                 platform::UIControlState::normal);
  }
  if (auto right = navigationItem().rightBarButtonItem()) {
    right->setTitle(std::string(IconFont::glyph19));
    right->setTitleTextAttributes(fontAttributes(Globals::iconFontLarge()),
                                  platform::UIControlState::normal);
  }

  // A place with gallery pictures gets the header tap, the left swipe and a provider; otherwise a
  // campaign is fetched, so `ad` stays empty for gallery places and their rows never include
  // advertising.
  if (restInfo && restInfo->hasGallery) {
    imageTapRecognizer = std::make_shared<platform::UITapGestureRecognizer>(
        this, &LugarTableViewController::imageTapped);
    if (auto swipe = imageSwipeLeftRecognizer.lock()) swipe->setEnabled(true);
    galleryProvider = std::make_shared<RestaurantPicturesProvider>(restaurants_);
  } else {
    ad = restaurants_->ads();
  }
  // The platform's content-inset adjustment does not exist in the stand-in: nothing to turn off.
  setupCells();
  // The provider shows the pictures the rows were chosen with (one query for both).
  if (galleryProvider) galleryProvider->imageIds = gallery;
}

void LugarTableViewController::setupCells() {
  if (!restInfo) return;  // openers always set it (a card without a place shows empty rows)
  // Queried whatever hasGallery says: the gallery row follows these identifiers, not the flag.
  gallery = restaurants_->galleryImageIds(restInfo->id);
  LugarCellSwitches switches;
  switches.opinions = defaults_.boolForKey(appkeys::kDevEnableOpinions);
  switches.reservations = defaults_.boolForKey("show-reservations");
  const auto rows = lugarCellList(*restInfo, gallery, ad.has_value(), switches);
  // Appends to `cells`, which is empty before this first call.
  cells.insert(cells.end(), rows.begin(), rows.end());
}

void LugarTableViewController::viewWillAppear(bool animated) {
  UITableViewController::viewWillAppear(animated);
  if (platform::UINavigationController* nav = navigationController()) {
    // Set on each appearance rather than at load, so the bar takes this look again whenever the
    // card returns to the screen.
    nav->setHidesBarsOnTap(false);
    platform::UINavigationBar& bar = nav->navigationBar();
    bar.setBackgroundImage(platform::UIImage::imageNamed("gray-transparent"));
    bar.setShadowImage(emptyPicture());
    bar.setBarTintColor(platform::UIColor::colorWithRed(0.6, 0.6, 0.6, 0.1));
    bar.setTranslucent(true);
  }
  ShellServices& services = shellServices();
  // The screen view is sent only when a default tracker is configured.
  if (services.hasDefaultTracker()) services.sendScreenView("RestaurantView");
  matchBarColorToScrollPosition(true);
  moveLastCellToBottom();
}

void LugarTableViewController::viewWillDisappear(bool animated) {
  UITableViewController::viewWillDisappear(animated);
  // Taken away for good: the title swipes work until the card first leaves the screen.
  if (titleSwipeRecognizer) {
    if (platform::UIView* bar = titleSwipeRecognizer->view())
      bar->removeGestureRecognizer(titleSwipeRecognizer.get());
  }
}

void LugarTableViewController::navbarSwiped() {
  auto title = std::dynamic_pointer_cast<platform::UILabel>(navigationItem().titleView());
  if (!title) return;
  // Swipes 1 to 5 show the name; the sixth shows the place's identifier and resets the count, so
  // the seventh shows the name again.
  ++navbarSwipeCount;
  if (navbarSwipeCount > 5) {
    navbarSwipeCount = 0;
    if (restInfo) title->setText(std::to_string(restInfo->id));
  } else {
    // "(nil)" marks a card opened without a place; on the sixth swipe such a card keeps its text.
    title->setText(restInfo ? restInfo->name : std::string("(nil)"));
  }
}

int LugarTableViewController::numberOfSectionsInTableView(UITableView&) {
  return 1;
}

int LugarTableViewController::numberOfRowsInSection(UITableView&, int) {
  return int(cells.size());
}

CGFloat LugarTableViewController::estimatedHeightForRowAtIndexPath(UITableView&,
                                                                   const NSIndexPath& indexPath) {
  auto it = heightCache.find(indexPath.row);
  // A row not yet displayed is estimated at 50 points; a displayed row at its last measured
  // height.
  return it != heightCache.end() ? it->second : kEstimatedRowHeight;
}

void LugarTableViewController::willDisplayCell(UITableView&, platform::UITableViewCell& cell,
                                               const NSIndexPath& indexPath) {
  // Keyed by row index alone, which holds because there is one section and the rows never change
  // after load.
  heightCache[indexPath.row] = cell.frame().height();
  // The my-places row comes on screen: its contents go to the screen's bottom edge now, as the
  // table's size is known (a scroll would do it later).
  if (lastCell.lock().get() == &cell) moveLastCellToBottom();
}
