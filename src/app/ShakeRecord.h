// The record of recent shakes and the too-much-shaking rule.
//
// Models the app delegate's `last_shakes_timestamps`: the times (seconds since the reference date
// 2001-01-01 UTC) of the most recent shakes, oldest first, at most seven. The warning is due when
// seven shakes lie within less than thirty seconds.
// Thread contract: main thread only (a plain value; the app delegate owns it).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class ShakeRecord {
 public:
  static constexpr std::size_t kCapacity = 7;
  static constexpr double kWarningSpread = 30.0;

  // Drops the oldest entry when the record is full, then appends `time`.
  void record(double time);
  // True when the record holds at least seven entries whose largest and smallest differ by
  // strictly less than thirty seconds.
  bool warningDue() const;
  void clear() { timestamps_.clear(); }

  const std::vector<double>& timestamps() const { return timestamps_; }
  // The record is a writable property; a longer list is kept as given (the next shake trims it).
  void setTimestamps(std::vector<double> timestamps) { timestamps_ = std::move(timestamps); }

 private:
  std::vector<double> timestamps_;
};
