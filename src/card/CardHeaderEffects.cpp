/*
 * Applies the three scroll effects by writing the bar's background and the constants of identified
 * layout constraints. Each call depends only on the values passed in, apart from the recorded
 * profile picture position and the bar model's last colour.
 */
#include "card/CardHeaderEffects.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Base64.h"
#include "platform/uikit/UIImage.h"
#include "ui/Globals.h"

using platform::CGFloat;

CardHeaderEffects::CardHeaderEffects() : CardHeaderEffects(Globals::colourD95b43()) {}

void CardHeaderEffects::matchBarColor(bool force, platform::UINavigationBar* navigationBar,
                                      CGFloat contentOffsetY,
                                      std::optional<CGFloat> pictureRowHeight) {
  if (navigationBar == nullptr) return;
  auto image = bar.match(contentOffsetY, pictureRowHeight, navigationBar->frame().maxY(), force);
  if (!image) return;
  const auto data = platform::base64DecodedData(image->base64).value_or(std::vector<uint8_t>{});
  // The bar's picture is the app's own BMP, not a guide's.
  navigationBar->setBackgroundImage(platform::UIImage::imageWithAppData(data));
  navigationBar->setTranslucent(image->translucent);
}

void CardHeaderEffects::stretchPicture(CGFloat offset, platform::UIView* galleryImageView) {
  platform::UIView* holder = galleryImageView ? galleryImageView->superview() : nullptr;
  if (holder == nullptr) return;
  // Example: offset −40 sets the picture top to −40 and the profile picture to its first value
  // plus 40. Any offset ≥ 0 gives d = 0, which restores both.
  const CGFloat d = std::min(offset, 0.0);
  for (const auto& constraint : holder->constraints()) {
    if (constraint->identifier() == kGalleryImageTop) {
      constraint->setConstant(d);
    } else if (constraint->identifier() == kProfilePicY) {
      if (originalProfilePicY == kNotRecorded) originalProfilePicY = constraint->constant();
      constraint->setConstant(originalProfilePicY + std::fabs(d));
    }
  }
}

void CardHeaderEffects::moveLastCellToBottom(const platform::UIScrollView& table,
                                             platform::UIView* lastCellContent) {
  if (lastCellContent == nullptr) return;
  // Example: content height 1000, offset 500 and frame 600 give gap = −100, so bottom −100 and top
  // 100. Before the end of the content is reached, the gap is 0.
  const CGFloat gap = std::min(
      table.contentSize().height - (table.contentOffset().y + table.frame().size.height), 0.0);
  for (const auto& constraint : lastCellContent->constraints()) {
    if (constraint->identifier() == kLastCellBottom) {
      constraint->setConstant(gap);
    } else if (constraint->identifier() == kLastCellTop) {
      constraint->setConstant(std::fabs(gap));
    }
  }
}
