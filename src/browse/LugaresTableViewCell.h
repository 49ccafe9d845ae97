// The place row: one place of a list with its profile picture, name, address, cuisines, an
// out-of-service warning, an optional points badge, a right arrow and, in editing mode, a minus
// icon that slides in from the left. A table cell with swipe buttons: the list that shows it
// supplies the buttons and handles their taps.
//
// Laid out by the nib "RestaurantCard", which connects every outlet below. setRestaurant fills
// the row from the place's brief and picture each time a list hands it out; the picture is read
// and decoded off the main thread (GuidePictures.h) and shows when ready: the place's profile
// picture, or the bundle picture "noimage" when it has none or it does not decode. A place with no
// brief to show (no database) clears the texts and the phone flag, so a reused row never shows
// or calls the place it showed before; the points badge follows the developer switch
// "dev-enable-opinions" on every fill, both ways.
// Ownership: outlets are weak references into the row's own views; the database object is
// shared.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/SwipeTableCell.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/GuidePictures.h"

class Restaurants;
class RichString;

class LugaresTableViewCell : public platform::SwipeTableCell {
 public:
  static constexpr double kMinusAnimationDuration = 0.3;

  explicit LugaresTableViewCell(std::string reuseIdentifier = "restaurant-card",
                                platform::CGRect frame = platform::CGRect::make(0, 0, 320, 80));
  ~LugaresTableViewCell() override;

  // The place shown (-1 before the first fill) and whether it has a phone.
  int64_t rid = -1;
  bool hasPhone = false;

  // Outlets.
  std::weak_ptr<platform::UIImageView> restImage;
  std::weak_ptr<platform::UILabel> restName;
  std::weak_ptr<platform::UILabel> rightArrow;
  std::weak_ptr<platform::UILabel> address;
  std::weak_ptr<platform::UILabel> cuisines;
  std::weak_ptr<platform::UILabel> warningLabel;
  std::weak_ptr<platform::UILabel> points;
  std::weak_ptr<platform::NSLayoutConstraint> pointsWidthConstraint;
  std::weak_ptr<platform::NSLayoutConstraint> pointsArrowSpaceConstraint;
  std::weak_ptr<platform::NSLayoutConstraint> minusIconWidthConstraint;
  std::weak_ptr<platform::UIButton> minusIcon;
  std::weak_ptr<platform::NSLayoutConstraint> minusIconLeadingSpaceConstraint;
  std::weak_ptr<platform::NSLayoutConstraint> trailingSpaceConstraint;

  // The nib's values, remembered when the row wakes.
  platform::CGFloat defaultPointsWidth() const { return defaultPointsWidth_; }
  platform::CGFloat defaultPointsArrowSpace() const { return defaultPointsArrowSpace_; }
  platform::CGFloat defaultMinusIconWidth() const { return defaultMinusIconWidth_; }
  const std::shared_ptr<const RichString>& R() const { return R_; }

  void awakeFromNib() override;
  // Fills the row with the place.
  void setRestaurant(int64_t restaurantId);

  // The minus icon's action: opens the row's buttons on the right, animated.
  void minusIconTapped();
  void showMinusWithAnimated(bool animated);
  void hideMinusWithAnimated(bool animated);
  void showPoints();
  void hidePoints();
  void showWarning();
  void hideWarning();
  // The content view takes the row's bounds again.
  void expand();
  // Places the minus icon and the points badge from their constraints' constants (no layout
  // engine solves them here): the icon at its leading space, out of sight while that is
  // negative; the badge as wide as its constraint, out of sight at width 0.
  void layoutSubviews() override;

 private:
  void setMinusLeadingSpace(platform::CGFloat constant, bool animated);

  const std::shared_ptr<const RichString> R_;
  const std::shared_ptr<Restaurants> restaurants_;
  GuidePictures pictures_;
  platform::NSUserDefaults& defaults_;
  platform::CGFloat defaultPointsWidth_ = 0;
  platform::CGFloat defaultPointsArrowSpace_ = 0;
  platform::CGFloat defaultMinusIconWidth_ = 0;
};
