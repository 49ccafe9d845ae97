// Small helpers the scene factories share: views, labels, buttons and cells laid out once.
//
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIView.h"

namespace scenes {

using platform::CGRect;

// Bounds of the main screen. Scenes that fill the screen use it, and so does makeCell for the cell
// width.
inline CGRect screenBounds() {
  return platform::UIScreen::mainScreen().bounds();
}

// Creates a view with the given frame and tag and adds it to parent. The returned pointer lets the
// caller style the view or keep it in a controller field.
inline std::shared_ptr<platform::UIView> addView(platform::UIView& parent, CGRect frame,
                                                 int tag = 0) {
  auto view = std::make_shared<platform::UIView>(frame);
  view->setTag(tag);
  parent.addSubview(view);
  return view;
}

// A label in the named font (the system font when the bundle lacks it), in the label's own
// text colour or the one given.
inline std::shared_ptr<platform::UILabel> addLabel(platform::UIView& parent, CGRect frame, int tag,
                                                   const std::string& font, double size) {
  auto label = std::make_shared<platform::UILabel>(frame);
  label->setTag(tag);
  label->setFont(platform::UIFont::fontWithName(font, size)
                     .value_or(platform::UIFont::systemFontOfSize(size)));
  // Zero lines lets the label wrap onto as many lines as its text needs.
  label->setNumberOfLines(0);
  parent.addSubview(label);
  return label;
}
inline std::shared_ptr<platform::UILabel> addLabel(platform::UIView& parent, CGRect frame, int tag,
                                                   const std::string& font, double size,
                                                   const platform::UIColor& colour) {
  auto label = addLabel(parent, frame, tag, font, size);
  label->setTextColor(colour);
  return label;
}

// Custom type means no system styling: callers set colours and titles themselves, or lay labels
// over the button.
inline std::shared_ptr<platform::UIButton> addButton(platform::UIView& parent, CGRect frame,
                                                     int tag = 0) {
  auto button = std::make_shared<platform::UIButton>(frame, platform::UIButtonType::custom);
  button->setTag(tag);
  parent.addSubview(button);
  return button;
}

// A constraint on one view's attribute, owned by `holder`.
inline std::shared_ptr<platform::NSLayoutConstraint> addConstraint(
    platform::UIView& holder, platform::UIView* item, platform::NSLayoutAttribute attribute,
    platform::CGFloat constant, const std::string& identifier = "") {
  // With no second item, notAnAttribute and multiplier 1, this is a fixed-value constraint: item's
  // attribute equals constant. Controllers keep the returned constraint so they can change the
  // constant later. The walkthrough does this for the header, the splash and the finish button.
  auto constraint = platform::NSLayoutConstraint::constraintWithItem(
      item, attribute, platform::NSLayoutRelation::equal, nullptr,
      platform::NSLayoutAttribute::notAnAttribute, 1, constant);
  constraint->setIdentifier(identifier);
  holder.addConstraint(constraint);
  return constraint;
}

// Makes a cell as wide as the screen and as tall as height, under the identifier its factory is
// registered with. The table's row height should agree with height, as kWalkthroughRowHeight
// ensures on the province screen.
inline std::shared_ptr<platform::UITableViewCell> makeCell(const std::string& identifier,
                                                           platform::CGFloat height) {
  return std::make_shared<platform::UITableViewCell>(
      platform::UITableViewCellStyle::defaultStyle, identifier,
      CGRect::make(0, 0, screenBounds().size.width, height));
}

}  // namespace scenes
