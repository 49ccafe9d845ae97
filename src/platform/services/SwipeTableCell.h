// A table cell with swipe buttons: swiping the row aside reveals buttons behind it.
//
// Models the swipe-button table cell package the app imports, as the lists use it:
// - Buttons per direction. A swipe from right to left (the finger moves left) reveals the
//   buttons of the right edge (direction rightToLeft); a swipe from left to right those of the
//   left edge. The buttons come from the delegate (swipeButtonsForDirection, asked each time a
//   row opens, with the cell's own swipe and expansion settings for that direction, which it may
//   change), else from leftButtons/rightButtons as set. Index 0 is the button at the cell's outer
//   edge, the next ones lie towards the content. A direction without buttons does not open.
// - Opening (a user's swipe, or showSwipe): the delegate hears swipeTableCellWillBeginSwiping,
//   the buttons are laid out in a view of their own at that edge (each as wide as its
//   buttonWidth, or kDefaultButtonWidth), and the content view slides aside by their total
//   width, animated over the settings' animationDuration (UIViewAnimation.h) or at once.
// - Closing (a swipe back, a tap on the row's content while open, hideSwipe, a button whose tap
//   asks for it, or reuse): the buttons go at once, the content slides back, and the delegate
//   hears swipeTableCellWillEndSwiping. So every begin is followed by exactly one end.
// - A tap on a button: the delegate's tappedButtonAtIndex (index as above, the direction, and
//   whether an expansion triggered it) answers whether the buttons close; without a delegate
//   the button's callback answers; without either they close.
// - Several rows may be open at once; opening one does not close the others.
// Not modelled: dragging part way (a swipe opens fully), expansions (a long swipe that triggers
// a button: the expansion settings are kept and handed to the delegate, but nothing triggers
// them), the transition styles and the offset (kept as settings, not drawn), swipe-to-delete of
// the table itself.
// Ownership: the cell owns its buttons and their view; the delegate is held weakly (it is the
// list that shows the cell, which outlives the callbacks it receives).
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform {

class SwipeTableCell;

enum class SwipeDirection : int { leftToRight = 0, rightToLeft = 1 };

enum class SwipeTransition : int {
  border = 0,            // the buttons move with the content
  staticTransition = 1,  // the buttons stay in place while the content slides away
  drag = 2,
  clipCenter = 3,
  rotate3D = 4,
};

enum class SwipeState : int { none = 0, swipingLeftToRight = 1, swipingRightToLeft = 2 };

struct SwipeSettings {
  SwipeTransition transition = SwipeTransition::border;
  CGFloat offset = 0;  // where the buttons sit, counted from the cell's edge
  double animationDuration = 0.3;
};

struct SwipeExpansionSettings {
  int buttonIndex = -1;  // the button a long swipe would trigger; -1 for none
  bool fillOnTrigger = false;
  CGFloat threshold = 1.3;
};

// One swipe button: a plain button with a background colour, a title (plain or styled) and a
// width.
class SwipeButton : public UIButton {
 public:
  // Answers whether the buttons close after a tap; used when the cell has no delegate.
  using Callback = std::function<bool(SwipeTableCell&)>;

  SwipeButton();
  static std::shared_ptr<SwipeButton> buttonWithTitle(std::string title,
                                                      std::optional<UIColor> backgroundColor,
                                                      Callback callback = nullptr);

  // 0: the cell's default width.
  CGFloat buttonWidth() const { return buttonWidth_; }
  void setButtonWidth(CGFloat width) { buttonWidth_ = width; }
  const Callback& callback() const { return callback_; }
  void setCallback(Callback callback) { callback_ = std::move(callback); }

 private:
  friend class SwipeTableCell;
  CGFloat buttonWidth_ = 0;
  Callback callback_;
  int cellAction_ = 0;  // the tap action of the cell that shows it (0: none)
};

class SwipeTableCellDelegate {
 public:
  virtual ~SwipeTableCellDelegate() = default;
  // The buttons of a direction (an empty list: that direction does not open). The settings are
  // the cell's own for that direction.
  virtual std::vector<std::shared_ptr<SwipeButton>> swipeButtonsForDirection(
      SwipeTableCell& cell, SwipeDirection direction, SwipeSettings& settings,
      SwipeExpansionSettings& expansion) = 0;
  // A tap on a button; answers whether the buttons close.
  virtual bool tappedButtonAtIndex(SwipeTableCell& cell, int index, SwipeDirection direction,
                                   bool fromExpansion) {
    (void)cell;
    (void)index;
    (void)direction;
    (void)fromExpansion;
    return true;
  }
  virtual void swipeTableCellWillBeginSwiping(SwipeTableCell& cell) { (void)cell; }
  virtual void swipeTableCellWillEndSwiping(SwipeTableCell& cell) { (void)cell; }
};

class SwipeTableCell : public UITableViewCell {
 public:
  static constexpr CGFloat kDefaultButtonWidth = 74;

  explicit SwipeTableCell(UITableViewCellStyle style = UITableViewCellStyle::defaultStyle,
                          std::string reuseIdentifier = "",
                          CGRect frame = CGRect::make(0, 0, 320, 44));
  ~SwipeTableCell() override;

  std::shared_ptr<SwipeTableCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SwipeTableCellDelegate>& delegate) {
    delegate_ = delegate;
  }

  // The buttons used when the delegate supplies none (and the last ones the delegate gave).
  std::vector<std::shared_ptr<SwipeButton>> leftButtons;
  std::vector<std::shared_ptr<SwipeButton>> rightButtons;
  SwipeSettings leftSwipeSettings;
  SwipeSettings rightSwipeSettings;
  SwipeExpansionSettings leftExpansion;
  SwipeExpansionSettings rightExpansion;

  SwipeState swipeState() const { return state_; }
  bool isSwipeOpen() const { return state_ != SwipeState::none; }
  // The buttons on show, index 0 at the edge (empty when closed).
  const std::vector<std::shared_ptr<SwipeButton>>& shownButtons() const { return shown_; }
  // How far the content has slid: negative with the right buttons open, positive with the left.
  CGFloat swipeOffset() const;

  // Opens the row's buttons of that direction as a swipe does. Does nothing when that side is
  // open already or has no buttons; a row open on the other side closes first. The completion
  // (may be empty) runs when the slide has ended, with false when nothing opened.
  void showSwipe(SwipeDirection direction, bool animated,
                 std::function<void(bool finished)> completion = nullptr);
  // Closes the buttons (nothing when closed).
  void hideSwipe(bool animated, std::function<void(bool finished)> completion = nullptr);

  // A reused row starts closed.
  void prepareForReuse() override;
  void setFrame(CGRect frame) override;

 private:
  void swiped(SwipeDirection direction);
  void buttonTapped(const SwipeButton* button);
  void layOutButtons(SwipeDirection direction);

  std::weak_ptr<SwipeTableCellDelegate> delegate_;
  SwipeState state_ = SwipeState::none;
  std::vector<std::shared_ptr<SwipeButton>> shown_;
  std::shared_ptr<UIView> buttonsView_;
  std::shared_ptr<UITapGestureRecognizer> closeTap_;
};

}  // namespace platform
