// The share sheet.
//
// UIActivityViewController models the platform's share sheet: the items handed to it (texts,
// images, URLs), the excluded activity types, and the completion handler, run when a user picks
// an activity or cancels (UserInput::finishActivity). It presents over the full screen.
// Not modelled: the system's activities themselves.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

using UIActivityItem = std::variant<std::string, std::shared_ptr<const UIImage>, NSURL>;

class UIActivityViewController : public UIViewController {
 public:
  using CompletionHandler =
      std::function<void(std::optional<std::string> activityType, bool completed)>;

  // The platform's activity type of copying to the pasteboard.
  static constexpr const char* kActivityTypeCopy = "com.apple.UIKit.activity.CopyToPasteboard";

  explicit UIActivityViewController(std::vector<UIActivityItem> activityItems);

  const std::vector<UIActivityItem>& activityItems() const { return items_; }
  const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
  void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
  void setCompletionWithItemsHandler(CompletionHandler handler) { handler_ = std::move(handler); }

  // A user picks an activity (or cancels with nothing): the sheet is dismissed and the handler
  // runs when the dismissal has ended.
  void userFinish(std::optional<std::string> activityType, bool completed);

 private:
  std::vector<UIActivityItem> items_;
  std::vector<std::string> excluded_;
  CompletionHandler handler_;
};

}  // namespace platform
