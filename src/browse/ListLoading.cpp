/*
 * Tracks waiting as a coming flag plus the newest requested and newest shown request numbers. Each
 * change goes through changed(), which numbers a wait as it begins, so a kDelay timer can later
 * tell whether its wait is still current.
 */
#include "browse/ListLoading.h"

#include <algorithm>

std::optional<uint64_t> ListLoading::changed(bool waitedBefore) {
  // Only a change into waiting gets a new number; staying in a wait or leaving it answers nothing.
  if (waitedBefore || !waiting()) return std::nullopt;
  return ++waits_;
}

std::optional<uint64_t> ListLoading::setComing(bool coming) {
  const bool before = waiting();
  coming_ = coming;
  return changed(before);
}

std::optional<uint64_t> ListLoading::requested(uint64_t request) {
  const bool before = waiting();
  // max ignores an older request, so out-of-order numbers never roll the newest back.
  newest_ = std::max(newest_, request);
  return changed(before);
}

void ListLoading::shown(uint64_t request) {
  shown_ = std::max(shown_, request);
}

bool ListLoading::endIfDone() {
  if (waiting() || !showing_) return false;
  showing_ = false;
  return true;
}

bool ListLoading::delayPassed(uint64_t wait) {
  // A stale timer is ignored: wait 2's timer firing after wait 3 began does nothing.
  if (wait != waits_) return false;
  return late();
}

bool ListLoading::late() {
  if (!waiting() || showing_) return false;
  showing_ = true;
  return true;
}

void ListSpinner::show(platform::UITableView& table, bool loading,
                       std::shared_ptr<platform::UIView> background) {
  if (loading) {
    if (!spinner_) {
      spinner_ = std::make_shared<platform::UIActivityIndicatorView>(
          platform::UIActivityIndicatorViewStyle::gray);
    }
    spinner_->setFrame(table.bounds());
    table.setBackgroundView(spinner_);
    spinner_->startAnimating();
  } else {
    if (spinner_) spinner_->stopAnimating();
    table.setBackgroundView(std::move(background));
  }
}
