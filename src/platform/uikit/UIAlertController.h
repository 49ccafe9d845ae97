// An alert or action sheet with actions.
//
// Models the platform's UIAlertController: title, message, style, and actions (title, style,
// enabled, handler); at most one cancel action (a second raises NSInternalInconsistencyException,
// as on the platform). It is presented like any controller (over the presenter, which stays on
// screen with its tint dimmed while the alert shows). A user's tap on an action
// (UserInput::tapAlertAction) dismisses the alert, animated, and runs the action's handler once
// the dismissal has ended.
// Ownership: the alert owns its actions; handlers are closures the app owns through them.
// Not modelled: text fields, preferred-action highlighting beyond recording it, popovers.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {

enum class UIAlertControllerStyle : int { actionSheet = 0, alert = 1 };
enum class UIAlertActionStyle : int { defaultStyle = 0, cancel = 1, destructive = 2 };

class UIAlertAction final {
 public:
  using Handler = std::function<void(UIAlertAction&)>;
  static std::shared_ptr<UIAlertAction> actionWithTitle(std::optional<std::string> title,
                                                        UIAlertActionStyle style, Handler handler);
  const std::optional<std::string>& title() const { return title_; }
  UIAlertActionStyle style() const { return style_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const Handler& handler() const { return handler_; }

  struct Private {};
  UIAlertAction(Private, std::optional<std::string> title, UIAlertActionStyle style, Handler h)
      : title_(std::move(title)), style_(style), handler_(std::move(h)) {}

 private:
  std::optional<std::string> title_;
  UIAlertActionStyle style_;
  bool enabled_ = true;
  Handler handler_;
};

class UIAlertController : public UIViewController {
 public:
  static std::shared_ptr<UIAlertController> alertControllerWithTitle(
      std::optional<std::string> title, std::optional<std::string> message,
      UIAlertControllerStyle style);
  UIAlertController(std::optional<std::string> title, std::optional<std::string> message,
                    UIAlertControllerStyle style);

  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  UIAlertControllerStyle preferredStyle() const { return style_; }
  void addAction(std::shared_ptr<UIAlertAction> action);
  const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
  const std::shared_ptr<UIAlertAction>& preferredAction() const { return preferred_; }
  void setPreferredAction(std::shared_ptr<UIAlertAction> action) { preferred_ = std::move(action); }
  // The action with the title, or nullptr.
  std::shared_ptr<UIAlertAction> actionWithTitle(const std::string& title) const;

  // What a user's tap on an action does (UserInput checks it can be tapped first).
  void userTapAction(const std::shared_ptr<UIAlertAction>& action);

  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  std::optional<std::string> message_;
  UIAlertControllerStyle style_;
  std::vector<std::shared_ptr<UIAlertAction>> actions_;
  std::shared_ptr<UIAlertAction> preferred_;
  std::weak_ptr<UIView> dimmedView_;
};

}  // namespace platform
