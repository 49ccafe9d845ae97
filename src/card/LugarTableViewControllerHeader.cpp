// The place card's header picture and the effects scrolling has on the header.
//
// For now the header of a place without gallery pictures shows its profile picture as it is
// (the bundle's "no image" picture when the place has none, or none that decodes), and
// scrolling changes neither the bar, the picture nor the my-places row: the entry points below
// are where those effects go.
#include "card/LugarTableViewController.h"
#include "database/Restaurants.h"

void LugarTableViewController::scrollViewDidScroll(platform::UIScrollView& scrollView) {
  matchBarColorToScrollPosition(false);
  stretchPictureOnScroll(scrollView.contentOffset().y);
  moveLastCellToBottom();
}

void LugarTableViewController::matchBarColorToScrollPosition(bool force) {
  (void)force;
}

void LugarTableViewController::stretchPictureOnScroll(platform::CGFloat offset) {
  (void)offset;
}

void LugarTableViewController::moveLastCellToBottom() {}

void LugarTableViewController::showHeaderPictures(int64_t rid, platform::UIImageView* profileView,
                                                  platform::UIImageView* backgroundView) {
  (void)backgroundView;
  if (!profileView) return;
  auto picture = platform::UIImage::imageWithData(restaurants_->profileImage(rid));
  profileView->setImage(picture ? picture : platform::UIImage::imageNamed("noimage"));
}
