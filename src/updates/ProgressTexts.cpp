/*
 * Turns byte and statement counts into a bar fraction and a status line, and gates how often a
 * download line is rewritten.
 */
#include "updates/ProgressTexts.h"

#include <cstdio>

namespace {

constexpr float kBytesPerMegabyte = 1000000.0f;

std::string format(const char* pattern, double a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, a);
  return buffer;
}

std::string format(const char* pattern, double a, double b) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, pattern, a, b);
  return buffer;
}

}  // namespace

ProgressDisplay downloadProgressDisplay(int64_t written, int64_t total) {
  const float d = static_cast<float>(written);
  const float t = static_cast<float>(total);
  // A total of 0 or less gives fraction -1, the indeterminate bar, and no division by zero.
  if (total <= 0) return {-1.0f, format("%.1f MB", double(d / kBytesPerMegabyte))};
  return {d / t,
          format("%.1f / %.1f MB", double(d / kBytesPerMegabyte), double(t / kBytesPerMegabyte))};
}

ProgressDisplay patchProgressDisplay(int64_t done, int64_t total) {
  const float d = static_cast<float>(done);
  const float t = static_cast<float>(total);
  if (total <= 0) return {-1.0f, ""};
  return {d / t, format("%.1f%%", double((d * 100.0f) / t))};
}

// For example, with the last report shown at 1.00, a report at 1.03 of 40 of 100 bytes is held
// back. One at 1.03 of 100 of 100 bytes passes and makes 1.03 the last time.
bool ProgressThrottle::shouldShow(double now, int64_t written, int64_t total) {
  const bool complete = total > 0 && written >= total;
  if (!complete && now - last_ < kInterval) return false;
  last_ = now;
  return true;
}
