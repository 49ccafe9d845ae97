// The place card's header pictures and the effects scrolling has on the header: the card keeps
// the names and forwards to CardHeaderEffects (bar colour, stretch, my-places row) and
// HeaderPictures (the profile picture and its blur).
#include "card/HeaderPictures.h"
#include "card/LugarTableViewController.h"
#include "database/Restaurants.h"
#include "platform/uikit/UINavigationController.h"

// Each scroll updates three effects in order: the bar colour, the picture stretch and the
// my-places row.
void LugarTableViewController::scrollViewDidScroll(platform::UIScrollView& scrollView) {
  matchBarColorToScrollPosition(false);
  stretchPictureOnScroll(scrollView.contentOffset().y);
  moveLastCellToBottom();
}

// Does nothing before the view loads or outside a navigation controller. The picture row's height
// is passed only once heightCache holds a value for row 0; otherwise none is passed.
void LugarTableViewController::matchBarColorToScrollPosition(bool force) {
  platform::UINavigationController* nav = navigationController();
  if (!nav || !isViewLoaded()) return;
  std::optional<platform::CGFloat> pictureRow;
  if (auto measured = heightCache.find(0); measured != heightCache.end()) {
    pictureRow = measured->second;
  }
  headerEffects.matchBarColor(force, &nav->navigationBar(), tableView().contentOffset().y,
                              pictureRow);
}

void LugarTableViewController::stretchPictureOnScroll(platform::CGFloat offset) {
  // The picture view is held weakly. Once the picture cell is gone, a null view is passed.
  headerEffects.stretchPicture(offset, galleryImageView.lock().get());
}

void LugarTableViewController::moveLastCellToBottom() {
  auto cell = lastCell.lock();
  if (!isViewLoaded()) return;
  // A released last cell passes a null content view.
  headerEffects.moveLastCellToBottom(tableView(), cell ? &cell->contentView() : nullptr);
}

void LugarTableViewController::showHeaderPictures(int64_t rid, platform::UIImageView* profileView,
                                                  platform::UIImageView* backgroundView) {
  // A fresh HeaderPictures is built on each call, so nothing carries over between calls.
  HeaderPictures(restaurants_).show(rid, profileView, backgroundView, pictures_);
}

void LugarTableViewController::blurHeaderImage(std::shared_ptr<const platform::CGImage> source,
                                               std::shared_ptr<platform::CIContext> context,
                                               int64_t rid,
                                               std::shared_ptr<platform::UIImageView> target) {
  HeaderPictures(nullptr).blurHeaderImage(std::move(source), std::move(context), rid,
                                          std::move(target));
}
