// The place card's scroll-driven header effects: the navigation bar's colour, the stretch of the
// header picture when the card is pulled down past its top, and the my-places row pinned to the
// bottom of the screen.
//
// The card (LugarTableViewController) keeps one of these and forwards its scroll events:
// - matchBarColor: the colour for the table's content offset (BarColorModel.h) installed as the
//   bar's background picture, a one-pixel BMP decoded from its base64 text (a text that does not
//   decode gives no picture, and the bar loses its background picture), and the bar translucent
//   unless the colour is opaque. Nothing without a navigation bar.
// - stretchPicture: with d = min(offset, 0), every constraint of the header picture's superview
//   identified "gallery-image-top" gets d, every one identified "profile-pic-y" its constant as
//   first found (recorded once) plus |d|. Nothing without the picture or its superview.
// - moveLastCellToBottom: with gap = min(contentHeight − (offset + frameHeight), 0), every
//   constraint of the my-places cell's content view identified "last-cell-bottom" gets gap,
//   "last-cell-top" gets |gap|. Nothing without the cell.
// Other constraints are left alone.
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "card/BarColorModel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

class CardHeaderEffects final {
 public:
  static constexpr const char* kGalleryImageTop = "gallery-image-top";
  static constexpr const char* kProfilePicY = "profile-pic-y";
  static constexpr const char* kLastCellTop = "last-cell-top";
  static constexpr const char* kLastCellBottom = "last-cell-bottom";
  // originalProfilePicY before it is recorded.
  static constexpr platform::CGFloat kNotRecorded = -100000;

  // The bar ends in the app colour (Globals::colourD95b43).
  CardHeaderEffects();
  // `appColour` is the colour the bar ends in.
  explicit CardHeaderEffects(platform::UIColor appColour) : bar(appColour) {}

  // REQUIRES (for a picture): the bar is the card's navigation controller's.
  void matchBarColor(bool force, platform::UINavigationBar* navigationBar,
                     platform::CGFloat contentOffsetY,
                     std::optional<platform::CGFloat> pictureRowHeight);
  void stretchPicture(platform::CGFloat offset, platform::UIView* galleryImageView);
  void moveLastCellToBottom(const platform::UIScrollView& table, platform::UIView* lastCellContent);

  // The card's fields.
  BarColorModel bar;
  platform::CGFloat originalProfilePicY = kNotRecorded;
  platform::CGFloat originalPictureHeight = -1;
};
