/*
 * Both start and finished clear the waiting text, so a text handed back to the caller is never
 * handed back again.
 */
#include "browse/SearchScheduler.h"

std::optional<std::string> SearchScheduler::start(std::string text) {
  if (running_) {
    pending_ = std::move(text);
    return std::nullopt;
  }
  running_ = true;
  pending_.reset();
  return text;
}

std::optional<std::string> SearchScheduler::finished() {
  running_ = false;
  std::optional<std::string> next = std::move(pending_);
  pending_.reset();
  return next;
}
