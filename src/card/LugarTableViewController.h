// The place card: one place of the guide as a table of rows under a navigation bar titled with
// its name.
//
// Its one input is `restInfo`, the place's card data, which the opener (the places, discover and
// offers lists, the map's callout) sets from the database object before the view loads; the
// card asks the database object for everything else itself. When the view loads the card picks
// its rows once (LugarCellList.h), with either a picture provider (a place with gallery
// pictures) or a campaign chosen at random; they stay for the card's life.
// The class is split by concern:
// - LugarTableViewController.cpp: input, view load, appearance, title swipes, table sizes;
// - LugarTableViewControllerCells.cpp: what each row shows;
// - LugarTableViewControllerNote.cpp: the note's editing and the opinions row;
// - LugarTableViewControllerActions.cpp: row taps, segues, gestures, going back, sharing;
// - LugarTableViewControllerHeader.cpp: the header pictures and the scroll-driven header effects
//   (the bar's colour, the picture's stretch, the my-places row at the bottom), forwarded to
//   CardHeaderEffects.h and HeaderPictures.h.
// The guide's pictures (the header's, the campaign's) are read and decoded off the main thread
// and set when ready (GuidePictures.h).
// Ownership: the card owns its fields; `galleryImageView` and `lastCell` are weak references
// to views of cells the table owns; `imageSwipeLeftRecognizer` is a weak outlet to a recogniser
// its view owns. It shares the database object and its picture provider (with the gallery).
// Thread contract: main thread only (the database object answers synchronously).
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/CardScreens.h"
#include "card/CardHeaderEffects.h"
#include "card/LugaresCellType.h"
#include "database/ValueTypes.h"
#include "platform/uikit/CoreImage.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UITextView.h"
#include "ui/GuidePictures.h"

class Restaurants;
class RestaurantPicturesProvider;
class RichString;

namespace platform {
class NSUserDefaults;
class UIStoryboardSegue;
}  // namespace platform

class LugarTableViewController : public platform::UITableViewController,
                                 public platform::UITextViewDelegate,
                                 public PlaceCardInput {
 public:
  // Storyboard "Lugar".
  static constexpr const char* kStoryboard = "Lugar";
  static constexpr const char* kScene = "lugar-view-controller";
  // Segues.
  static constexpr const char* kShowMap = "lugar-show-map";
  static constexpr const char* kShowPictures = "show-pictures";
  static constexpr const char* kShowOffers = "lugar-show-offers";
  static constexpr const char* kShowMenu = "lugar-show-menu";
  static constexpr const char* kShowMoreInfo = "lugar-show-more-info";
  static constexpr const char* kShowPhoneNumbers = "show-phone-numbers";
  static constexpr const char* kShowMyPlaces = "show-myplaces";
  // The estimate of a row not yet displayed; the save sheet's height (the phone sheet's comes
  // from its opener contract, browse/CardScreens.h).
  static constexpr platform::CGFloat kEstimatedRowHeight = 50;
  static constexpr platform::CGFloat kMyPlacesSheetHeight = 206;

  LugarTableViewController();
  // Shares another database object (tests).
  explicit LugarTableViewController(std::shared_ptr<Restaurants> restaurants);
  ~LugarTableViewController() override;

  // --- Input: set by the opener before the view loads.
  std::optional<RestaurantInfo> restInfo;
  void setRestInfo(std::optional<RestaurantInfo> info) override { restInfo = std::move(info); }

  // --- Outlet (storyboard): the left swipe on the header picture.
  std::weak_ptr<platform::UISwipeGestureRecognizer> imageSwipeLeftRecognizer;

  // --- Fixed when the view loads.
  std::shared_ptr<platform::UISwipeGestureRecognizer> titleSwipeRecognizer;
  std::shared_ptr<platform::UITapGestureRecognizer> imageTapRecognizer;
  std::shared_ptr<RestaurantPicturesProvider> galleryProvider;
  std::vector<LugaresCellType> cells;
  std::optional<Ad> ad;
  std::vector<int64_t> gallery;

  // --- State.
  int navbarSwipeCount = 0;
  std::weak_ptr<platform::UIImageView> galleryImageView;
  std::weak_ptr<platform::UITableViewCell> lastCell;
  std::map<int, platform::CGFloat> heightCache;
  // The header effects' fields (the bar's start and final colours and the colour installed
  // last, the profile picture's recorded position).
  CardHeaderEffects headerEffects;

  platform::NSUserDefaults& defaults() const { return defaults_; }
  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }
  const std::shared_ptr<const RichString>& R() const { return R_; }

  // --- Screen (LugarTableViewController.cpp).
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  platform::UIInterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::UIInterfaceOrientationMask::portrait;
  }
  platform::UIInterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return platform::UIInterfaceOrientation::portrait;
  }
  void setupCells();
  void navbarSwiped();
  int numberOfSectionsInTableView(platform::UITableView& table) override;
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  platform::CGFloat estimatedHeightForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell,
                       const platform::NSIndexPath& indexPath) override;

  // --- Rows (LugarTableViewControllerCells.cpp).
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;

  // --- Note and opinions (LugarTableViewControllerNote.cpp).
  void textViewDidBeginEditing(platform::UITextView& view) override;
  bool shouldChangeTextInRange(platform::UITextView& view, platform::NSRange range,
                               const std::string& text) override;
  void textViewDidEndEditing(platform::UITextView& view) override;
  void setupOpinionsCell(platform::UITableViewCell& cell);

  // --- Actions (LugarTableViewControllerActions.cpp).
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;
  bool shouldPerformSegueWithIdentifier(const std::string& identifier,
                                        const std::any& sender) override;
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;
  void imageTapped(platform::UIGestureRecognizer& sender);
  void imageSwipedLeft();
  void imageSwipedRight();
  void dismiss();
  void showActivities();
  void shareButtonTouched();

  // --- Header (LugarTableViewControllerHeader.cpp).
  void scrollViewDidScroll(platform::UIScrollView& scrollView) override;
  void matchBarColorToScrollPosition(bool force);
  void stretchPictureOnScroll(platform::CGFloat offset);
  void moveLastCellToBottom();
  // The header of a place without gallery pictures: its profile picture in `profileView`, the
  // header's background in `backgroundView`.
  void showHeaderPictures(int64_t rid, platform::UIImageView* profileView,
                          platform::UIImageView* backgroundView);
  // Blurs the header picture off the main thread and fades it into `target` (HeaderPictures.h).
  static void blurHeaderImage(std::shared_ptr<const platform::CGImage> source,
                              std::shared_ptr<platform::CIContext> context, int64_t rid,
                              std::shared_ptr<platform::UIImageView> target);

 private:
  // Builders of the rows, by kind (LugarTableViewControllerCells.cpp).
  void fillPicture(platform::UITableViewCell& cell);
  void fillDetail(platform::UITableViewCell& cell, LugaresCellType kind);
  void fillAction(platform::UITableViewCell& cell, LugaresCellType kind);
  void fillCall(platform::UITableViewCell& cell);
  void fillDescription(platform::UITableViewCell& cell);
  void fillNotes(platform::UITableViewCell& cell);
  void fillAdvertising(platform::UITableViewCell& cell);
  void fillMyPlaces(platform::UITableViewCell& cell);
  void renderMarkup(platform::UITableViewCell& cell, int tag, const std::string& markup);
  void campaignAction();

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;
  const std::shared_ptr<const RichString> R_;
  GuidePictures pictures_;
};

// The prototype identifier of each kind of row ("lugar-detail-cell", …).
const char* lugarCellIdentifier(LugaresCellType type);
