// What the walkthrough's download page and the info screen's progress cell show of an update's
// progress, decided apart from the screens.
//
// A download of d of t bytes shows the bar at d / t and the megabytes received and expected
// ("12.3 / 50.0 MB", a megabyte being 1 000 000 bytes, single-precision quotients printed with
// one decimal). A total that is unknown (-1: the server sent no length) or 0 gives no fraction:
// the bar is indeterminate (a negative progress) and the line shows the megabytes received
// alone ("12.3 MB"). A patch of d of t statements shows d / t and the percentage (d × 100) / t
// ("33.3%"); without a total the bar is indeterminate and the line empty.
// The download page rewrites its line at most once every 0.05 s (ProgressThrottle): a report
// passes when 0.05 s have passed since the last one shown, or when it brings every byte of a
// known total; with an unknown total only the time counts.
// Thread contract: values and pure functions, any thread; a throttle belongs to one thread.
#pragma once

#include <cstdint>
#include <string>

struct ProgressDisplay {
  float fraction = 0;  // negative: indeterminate
  std::string line;

  bool operator==(const ProgressDisplay&) const = default;
};

// The bar and the line of a download: "%.1f / %.1f MB", or "%.1f MB" without a total.
ProgressDisplay downloadProgressDisplay(int64_t written, int64_t total);
// The bar and the line of a patch being applied: "%.1f%%".
ProgressDisplay patchProgressDisplay(int64_t done, int64_t total);

class ProgressThrottle final {
 public:
  static constexpr double kInterval = 0.05;

  // Whether the report at `now` (seconds) is shown; when it is, `now` becomes the last time.
  bool shouldShow(double now, int64_t written, int64_t total);
  double lastUpdate() const { return last_; }
  void setLastUpdate(double last) { last_ = last; }

 private:
  double last_ = 0;
};
