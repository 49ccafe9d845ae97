/*
 * Dismisses the share sheet, then reports the chosen activity, if any, to the completion handler.
 */
#include "platform/uikit/UIActivityViewController.h"

namespace platform {

UIActivityViewController::UIActivityViewController(std::vector<UIActivityItem> activityItems)
    : items_(std::move(activityItems)) {
  setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
}

void UIActivityViewController::userFinish(std::optional<std::string> activityType, bool completed) {
  // Copied now, so a handler set during the dismissal is not the one that runs.
  auto handler = handler_;
  dismissViewControllerAnimated(true, [handler, activityType, completed] {
    if (handler) handler(activityType, completed);
  });
}

}  // namespace platform
