/*
 * Keeps the latest shake times and decides the warning from their spread.
 */
#include "app/ShakeRecord.h"

#include <algorithm>

void ShakeRecord::record(double time) {
  if (timestamps_.size() >= kCapacity) timestamps_.erase(timestamps_.begin());
  timestamps_.push_back(time);
}

bool ShakeRecord::warningDue() const {
  if (timestamps_.size() < kCapacity) return false;
  // Worked: a spread of 29 seconds is due; 30 is not.
  const auto [low, high] = std::minmax_element(timestamps_.begin(), timestamps_.end());
  return *high - *low < kWarningSpread;
}
