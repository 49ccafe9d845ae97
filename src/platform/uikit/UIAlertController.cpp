/*
 * Builds alerts through shared_ptr factories and keeps their actions in add order, with at most
 * one cancel action. On a tap it dismisses the alert before running the tapped action's handler.
 * While the alert shows, the presenter's view is dimmed; that view is held weakly and set back to
 * automatic tint once the alert has disappeared.
 */
#include "platform/uikit/UIAlertController.h"

namespace platform {

std::shared_ptr<UIAlertAction> UIAlertAction::actionWithTitle(std::optional<std::string> title,
                                                              UIAlertActionStyle style,
                                                              Handler handler) {
  return std::make_shared<UIAlertAction>(Private{}, std::move(title), style, std::move(handler));
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(
    std::optional<std::string> title, std::optional<std::string> message,
    UIAlertControllerStyle style) {
  return std::make_shared<UIAlertController>(std::move(title), std::move(message), style);
}

UIAlertController::UIAlertController(std::optional<std::string> title,
                                     std::optional<std::string> message,
                                     UIAlertControllerStyle style)
    : message_(std::move(message)), style_(style) {
  setTitle(std::move(title));
  setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  setModalTransitionStyle(UIModalTransitionStyle::crossDissolve);
}

void UIAlertController::addAction(std::shared_ptr<UIAlertAction> action) {
  // A null action is ignored. A cancel action is checked against every earlier one, so a second
  // one is reported through raiseException.
  if (!action) return;
  if (action->style() == UIAlertActionStyle::cancel) {
    for (auto& a : actions_) {
      if (a->style() == UIAlertActionStyle::cancel) {
        raiseException(kNSInternalInconsistencyException,
                       "UIAlertController can only have one action with a style of "
                       "UIAlertActionStyleCancel");
      }
    }
  }
  actions_.push_back(std::move(action));
}

std::shared_ptr<UIAlertAction> UIAlertController::actionWithTitle(const std::string& title) const {
  // The first match in add order wins; an action with no title never matches.
  for (auto& a : actions_) {
    if (a->title() == title) return a;
  }
  return nullptr;
}

void UIAlertController::userTapAction(const std::shared_ptr<UIAlertAction>& action) {
  // Keeps the alert alive while the dismissal starts. The closure holds the action itself, so the
  // action outlives the alert if needed.
  auto keepAlive = weak_from_this().lock();
  dismissViewControllerAnimated(true, [action] {
    if (action->handler()) action->handler()(*action);
  });
}

void UIAlertController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  if (auto presenting = presentingViewController(); presenting && presenting->viewIfLoaded()) {
    presenting->viewIfLoaded()->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
    dimmedView_ = presenting->viewIfLoaded()->sharedFromThis();
  }
}

void UIAlertController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  // Skipped if the view was destroyed meanwhile; the reset keeps a later disappearance from
  // touching it again.
  if (auto view = dimmedView_.lock())
    view->setTintAdjustmentMode(UIViewTintAdjustmentMode::automatic);
  dimmedView_.reset();
}

}  // namespace platform
