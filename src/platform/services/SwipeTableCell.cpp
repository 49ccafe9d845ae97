/*
 * Gives table cells rows of buttons revealed by swiping, on either side. Two swipe recognizers
 * call swiped, which opens the side swiped toward when closed and closes the open side on the
 * opposite swipe. showSwipe asks the delegate for buttons, builds buttonsView_ at the matching
 * edge and slides the content view out by its width; hideSwipe removes the buttons and slides the
 * content back. Button taps go through buttonTapped to the delegate or the button's callback,
 * whose result decides whether to close.
 */
#include "platform/services/SwipeTableCell.h"

#include "platform/uikit/UIView.h"

namespace platform {

// A zero frame; layOutButtons sets the real frame when the button is shown.
SwipeButton::SwipeButton() : UIButton(CGRect{}, UIButtonType::custom) {}

std::shared_ptr<SwipeButton> SwipeButton::buttonWithTitle(std::string title,
                                                          std::optional<UIColor> backgroundColor,
                                                          Callback callback) {
  auto button = std::make_shared<SwipeButton>();
  button->setTitle(std::move(title), UIControlState::normal);
  button->setBackgroundColor(std::move(backgroundColor));
  button->setCallback(std::move(callback));
  return button;
}

SwipeTableCell::SwipeTableCell(UITableViewCellStyle style, std::string reuseIdentifier,
                               CGRect frame)
    : UITableViewCell(style, std::move(reuseIdentifier), frame) {
  auto left = std::make_shared<UISwipeGestureRecognizer>();
  left->setDirection(UISwipeGestureRecognizerDirection::left);
  // A leftward swipe is rightToLeft, which reveals the right-hand buttons.
  left->addAction([this](UIGestureRecognizer&) { swiped(SwipeDirection::rightToLeft); });
  addGestureRecognizer(left);
  auto right = std::make_shared<UISwipeGestureRecognizer>();
  right->setDirection(UISwipeGestureRecognizerDirection::right);
  right->addAction([this](UIGestureRecognizer&) { swiped(SwipeDirection::leftToRight); });
  addGestureRecognizer(right);
  // While the buttons show, a tap on the row closes them instead of selecting it.
  closeTap_ = std::make_shared<UITapGestureRecognizer>();
  closeTap_->addAction([this](UIGestureRecognizer&) { hideSwipe(true); });
  // Stays off until showSwipe opens a side, so an ordinary tap still selects the row.
  closeTap_->setEnabled(false);
  addGestureRecognizer(closeTap_);
}

SwipeTableCell::~SwipeTableCell() = default;

CGFloat SwipeTableCell::swipeOffset() const {
  // Negative while right buttons show, positive for left ones, 0 when closed.
  return contentViewPointer()->frame().origin.x;
}

void SwipeTableCell::swiped(SwipeDirection direction) {
  // Example: left buttons are open (swipingLeftToRight) and a right-to-left swipe arrives, so
  // state_ equals closesOnThisSwipe and the buttons hide. The same swipe on a closed cell opens
  // the right buttons. A swipe in the opening direction while open does nothing.
  const SwipeState closesOnThisSwipe = direction == SwipeDirection::rightToLeft
                                           ? SwipeState::swipingLeftToRight
                                           : SwipeState::swipingRightToLeft;
  if (state_ == closesOnThisSwipe) {
    hideSwipe(true);
  } else if (state_ == SwipeState::none) {
    showSwipe(direction, true);
  }
}

void SwipeTableCell::showSwipe(SwipeDirection direction, bool animated,
                               std::function<void(bool finished)> completion) {
  const SwipeState opened = direction == SwipeDirection::rightToLeft
                                ? SwipeState::swipingRightToLeft
                                : SwipeState::swipingLeftToRight;
  // Holds completion by reference, so it is called only before showSwipe returns.
  auto finish = [&completion](bool finished) {
    if (completion) completion(finished);
  };
  if (state_ == opened) return finish(false);
  // If the other side is open, it closes at once without animation before this side opens.
  if (state_ != SwipeState::none) hideSwipe(false);

  const bool right = direction == SwipeDirection::rightToLeft;
  auto& buttons = right ? rightButtons : leftButtons;
  // The delegate's buttons replace the stored list; without a delegate, rightButtons or
  // leftButtons are used as set.
  if (auto d = delegate()) {
    buttons = d->swipeButtonsForDirection(*this, direction,
                                          right ? rightSwipeSettings : leftSwipeSettings,
                                          right ? rightExpansion : leftExpansion);
  }
  // Without buttons nothing opens, and the completion gets false.
  if (buttons.empty()) return finish(false);

  // Holds a strong reference to the cell across the delegate callbacks below.
  auto keepAlive = sharedFromThis();
  // Set before the callback, so the delegate sees the cell open and may close it.
  state_ = opened;
  if (auto d = delegate()) d->swipeTableCellWillBeginSwiping(*this);
  if (state_ != opened) return finish(false);  // the delegate closed it again
  shown_ = buttons;
  layOutButtons(direction);
  closeTap_->setEnabled(true);

  const CGFloat width = buttonsView_->frame().width();
  UIView& content = contentView();
  CGRect frame = content.frame();
  // Example: two 80-wide buttons give a width of 160, so the content moves to x = -160 for the
  // right side or +160 for the left.
  frame.origin.x = right ? -width : width;
  const SwipeSettings& settings = right ? rightSwipeSettings : leftSwipeSettings;
  if (animated) {
    UIView::animateWithDuration(
        settings.animationDuration, [&content, frame] { content.setFrame(frame); },
        [completion](bool finished) {
          if (completion) completion(finished);
        });
  } else {
    content.setFrame(frame);
    finish(true);
  }
}

void SwipeTableCell::hideSwipe(bool animated, std::function<void(bool finished)> completion) {
  if (state_ == SwipeState::none) {
    if (completion) completion(false);
    return;
  }
  // Read before state_ is reset, to pick the closing side's animation duration.
  const bool right = state_ == SwipeState::swipingRightToLeft;
  auto keepAlive = sharedFromThis();
  state_ = SwipeState::none;
  closeTap_->setEnabled(false);
  shown_.clear();
  if (buttonsView_) {
    buttonsView_->removeFromSuperview();
    buttonsView_.reset();
  }
  UIView& content = contentView();
  CGRect frame = content.frame();
  frame.origin.x = 0;
  if (animated) {
    const double duration = (right ? rightSwipeSettings : leftSwipeSettings).animationDuration;
    UIView::animateWithDuration(
        duration, [&content, frame] { content.setFrame(frame); },
        [completion](bool finished) {
          if (completion) completion(finished);
        });
  } else {
    content.setFrame(frame);
    if (completion) completion(true);
  }
  // The delegate is told after the content move has been started or applied.
  if (auto d = delegate()) d->swipeTableCellWillEndSwiping(*this);
}

void SwipeTableCell::layOutButtons(SwipeDirection direction) {
  if (buttonsView_) buttonsView_->removeFromSuperview();
  buttonsView_ = std::make_shared<UIView>();
  CGFloat total = 0;
  for (auto& button : shown_) {
    // A button uses buttonWidth if it is positive, otherwise kDefaultButtonWidth.
    total += button->buttonWidth() > 0 ? button->buttonWidth() : kDefaultButtonWidth;
  }
  const CGFloat height = bounds().height();
  const bool right = direction == SwipeDirection::rightToLeft;
  buttonsView_->setFrame(CGRect::make(right ? bounds().width() - total : 0, 0, total, height));
  // Index 0 at the outer edge.
  CGFloat x = right ? total : 0;
  for (auto& button : shown_) {
    const CGFloat width = button->buttonWidth() > 0 ? button->buttonWidth() : kDefaultButtonWidth;
    if (right) x -= width;
    button->setFrame(CGRect::make(x, 0, width, height));
    if (!right) x += width;
    // Removes the action from an earlier layout, so a button reused across shows calls the cell
    // once per tap.
    if (button->cellAction_ != 0) button->removeAction(button->cellAction_);
    // The action holds the cell weakly and the button by raw pointer; buttonTapped finds the index
    // by that pointer.
    std::weak_ptr<UIResponder> cell = weak_from_this();
    SwipeButton* raw = button.get();
    button->cellAction_ = button->addAction(
        [cell, raw](UIControl&) {
          if (auto alive = std::static_pointer_cast<SwipeTableCell>(cell.lock()))
            alive->buttonTapped(raw);
        },
        UIControlEvents::touchUpInside);
    buttonsView_->addSubview(button);
  }
  addSubview(buttonsView_);
}

void SwipeTableCell::buttonTapped(const SwipeButton* button) {
  // Taps arriving after the cell closed are ignored.
  if (state_ == SwipeState::none) return;
  int index = -1;
  for (size_t i = 0; i < shown_.size(); ++i) {
    if (shown_[i].get() == button) index = static_cast<int>(i);
  }
  if (index < 0) return;
  auto keepAlive = sharedFromThis();
  const SwipeDirection direction = state_ == SwipeState::swipingRightToLeft
                                       ? SwipeDirection::rightToLeft
                                       : SwipeDirection::leftToRight;
  bool close = true;
  if (auto d = delegate()) {
    // The delegate's answer wins; the button's callback runs only without a delegate, and with
    // neither the cell closes.
    close = d->tappedButtonAtIndex(*this, index, direction, false);
  } else if (shown_[static_cast<size_t>(index)]->callback()) {
    close = shown_[static_cast<size_t>(index)]->callback()(*this);
  }
  if (close) hideSwipe(true);
}

void SwipeTableCell::prepareForReuse() {
  UITableViewCell::prepareForReuse();
  // Closes without animation, so a reused cell starts closed.
  hideSwipe(false);
}

void SwipeTableCell::setFrame(CGRect frame) {
  UITableViewCell::setFrame(frame);
  if (buttonsView_) {
    CGRect buttons = buttonsView_->frame();
    // Keeps right buttons on the right edge when the cell's width changes; left ones stay at 0,
    // and the height follows the cell.
    buttons.origin.x =
        state_ == SwipeState::swipingRightToLeft ? frame.width() - buttons.width() : 0;
    buttons.size.height = frame.height();
    buttonsView_->setFrame(buttons);
  }
}

}  // namespace platform
