/*
 * Draws one row of the places list. setRestaurant fills the photo, name, cuisines, address and
 * out-of-service mark from the restaurant's brief. The minus button and the points badge are shown
 * or hidden by changing constraint constants. awakeFromNib records the storyboard's constants
 * first, because showing restores them, and layoutSubviews copies the constants into the frames,
 * hiding the minus when pushed out and the badge when its width is zero.
 */
#include "browse/LugaresTableViewCell.h"

#include "app/AppKeys.h"
#include "database/Restaurants.h"
#include "text/MarkupEscaping.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/IconFont.h"

using platform::CGFloat;

namespace {

// These styles apply to the cuisines markup: <i> for the icon glyph and <p> for the text.
std::shared_ptr<const RichString> rowStyles() {
  return RichString::make({"i { font-name: Zarbuto-Icons; font-size: 16; }",
                           "p { font-name: OpenSans; font-size: 13; }"});
}

// Names are joined with commas and no trailing separator: A and B give "A, B", and no names give
// an empty string.
std::string joined(const std::vector<LookupName>& names) {
  std::string out;
  for (const LookupName& name : names) {
    if (!out.empty()) out += ", ";
    out += name.str();
  }
  return out;
}

}  // namespace

LugaresTableViewCell::LugaresTableViewCell(std::string reuseIdentifier, platform::CGRect frame)
    : SwipeTableCell(platform::UITableViewCellStyle::defaultStyle, std::move(reuseIdentifier),
                     frame),
      R_(rowStyles()),
      restaurants_(Restaurants::shared()),
      defaults_(platform::NSUserDefaults::standardUserDefaults()) {}

LugaresTableViewCell::~LugaresTableViewCell() = default;

void LugaresTableViewCell::awakeFromNib() {
  SwipeTableCell::awakeFromNib();
  if (auto badge = points.lock()) {
    badge->layer().setCornerRadius(2);
    badge->setClipsToBounds(true);
  }
  // These are recorded first because hideMinusWithAnimated below uses defaultMinusIconWidth_, and
  // showPoints later restores these values after hidePoints zeroed them.
  if (auto c = pointsWidthConstraint.lock()) defaultPointsWidth_ = c->constant();
  if (auto c = pointsArrowSpaceConstraint.lock()) defaultPointsArrowSpace_ = c->constant();
  if (auto c = minusIconWidthConstraint.lock()) defaultMinusIconWidth_ = c->constant();
  hideMinusWithAnimated(false);
  if (auto minus = minusIcon.lock()) {
    minus->addTarget(this, &LugaresTableViewCell::minusIconTapped,
                     platform::UIControlEvents::touchUpInside);
  }
  expand();
}

void LugaresTableViewCell::setRestaurant(int64_t restaurantId) {
  rid = restaurantId;
  expand();
  // The badge and its fixed text appear only under the developer setting; otherwise its width and
  // gap collapse to zero.
  if (defaults_.boolForKey(appkeys::kDevEnableOpinions)) {
    showPoints();
    if (auto badge = points.lock()) badge->setText("4.5");
  } else {
    hidePoints();
  }

  if (auto image = restImage.lock()) {
    // The decoder captures the shared Restaurants and the id by value, not the cell, whose rid
    // changes when it is reused.
    pictures_.loadInto(image, GuidePictures::decoding([restaurants = restaurants_, id = rid] {
                         return restaurants->profileImage(id);
                       }),
                       [](GuidePictures::Picture picture, platform::UIImageView&) {
                         // Without a picture the placeholder image is shown.
                         return picture ? picture : platform::UIImage::imageNamed("noimage");
                       });
  }

  const std::optional<Brief> brief = restaurants_->brief(rid);
  if (auto label = restName.lock()) label->setText(brief ? brief->name : "");
  if (auto label = cuisines.lock()) {
    if (brief) {
      // The joined names sit in a CDATA section, escaped for it, so a name renders as text rather
      // than being parsed as markup.
      const std::string markup = std::string("<body><i>") + IconFont::glyph15 +
                                 "</i><p> <![CDATA[" + escapeForCData(joined(brief->cuisines)) +
                                 "]]></p></body>";
      label->setAttributedText(StringParser::render(markup, R_));
    } else {
      label->setText("");
    }
  }
  if (auto label = address.lock()) label->setText(brief ? brief->address : "");
  // A missing brief blanks every field and counts as no phone, so a reused cell keeps nothing from
  // its previous restaurant.
  hasPhone = brief && brief->hasPhone;
  if (brief && brief->outOfService) {
    showWarning();
  } else {
    hideWarning();
  }
  if (auto arrow = rightArrow.lock()) arrow->setHidden(false);
}

void LugaresTableViewCell::minusIconTapped() {
  showSwipe(platform::SwipeDirection::rightToLeft, true);
}

void LugaresTableViewCell::setMinusLeadingSpace(CGFloat constant, bool animated) {
  if (auto c = minusIconLeadingSpaceConstraint.lock()) c->setConstant(constant);
  setNeedsLayout();
  if (animated) {
    platform::UIView::animateWithDuration(kMinusAnimationDuration, [this] { layoutIfNeeded(); });
  } else {
    layoutIfNeeded();
  }
}

void LugaresTableViewCell::showMinusWithAnimated(bool animated) {
  setMinusLeadingSpace(0, animated);
}

void LugaresTableViewCell::hideMinusWithAnimated(bool animated) {
  // A negative leading equal to the icon's width pushes it fully out, and layoutSubviews hides it
  // while the constant is below zero.
  setMinusLeadingSpace(-defaultMinusIconWidth_, animated);
}

void LugaresTableViewCell::showPoints() {
  if (auto c = pointsWidthConstraint.lock()) c->setConstant(defaultPointsWidth_);
  if (auto c = pointsArrowSpaceConstraint.lock()) c->setConstant(defaultPointsArrowSpace_);
  setNeedsLayout();
  layoutIfNeeded();
}

void LugaresTableViewCell::hidePoints() {
  if (auto c = pointsWidthConstraint.lock()) c->setConstant(0);
  if (auto c = pointsArrowSpaceConstraint.lock()) c->setConstant(0);
  setNeedsLayout();
  layoutIfNeeded();
}

void LugaresTableViewCell::showWarning() {
  if (auto label = warningLabel.lock()) label->setText(IconFont::glyph34);
}

void LugaresTableViewCell::hideWarning() {
  if (auto label = warningLabel.lock()) label->setText("");
}

void LugaresTableViewCell::layoutSubviews() {
  SwipeTableCell::layoutSubviews();
  if (auto minus = minusIcon.lock()) {
    // Frames are set by hand from the constraint constants. A missing constraint counts as 0,
    // which shows the minus and hides the badge.
    const CGFloat leading = minusIconLeadingSpaceConstraint.lock()
                                ? minusIconLeadingSpaceConstraint.lock()->constant()
                                : 0;
    platform::CGRect frame = minus->frame();
    frame.origin.x = leading;
    minus->setFrame(frame);
    minus->setHidden(leading < 0);
  }
  if (auto badge = points.lock()) {
    const CGFloat width =
        pointsWidthConstraint.lock() ? pointsWidthConstraint.lock()->constant() : 0;
    platform::CGRect frame = badge->frame();
    frame.size.width = width;
    badge->setFrame(frame);
    badge->setHidden(width <= 0);
  }
}

void LugaresTableViewCell::expand() {
  // This runs on wake and on every setRestaurant, so a reused cell starts from content that spans
  // the whole cell.
  contentView().setFrame(bounds());
  setNeedsLayout();
}
