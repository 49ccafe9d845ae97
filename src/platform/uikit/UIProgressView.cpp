/*
 * Clamps a progress bar's value into 0…1 and appends it to the view's debug text.
 */
#include "platform/uikit/UIProgressView.h"

#include <cmath>
#include <cstdio>

namespace platform {

void UIProgressView::setProgress(float progress, bool animated) {
  (void)animated;
  // NaN fails both comparisons below and would pass through; -0.5 becomes 0 and 1.7 becomes 1.
  if (std::isnan(progress)) progress = 0;
  progress_ = progress < 0 ? 0 : progress > 1 ? 1 : progress;
}

std::string UIProgressView::debugDescription() const {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %g", double(progress_));
  return UIView::debugDescription() + buffer;
}

}  // namespace platform
