// A dispatch queue that keeps its blocks until the test runs them, in the order it chooses, on
// the thread it chooses. Header-only.
// Thread contract: the test's main thread (a block may be run on a thread the test starts).
#pragma once

#include <deque>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace test {

class HeldQueue final : public platform::DispatchQueue {
 public:
  void async(std::function<void()> fn) override { blocks_.push_back(std::move(fn)); }
  void asyncAfter(double, std::function<void()> fn) override { async(std::move(fn)); }

  size_t size() const { return blocks_.size(); }
  // Runs the oldest (or newest) held block.
  void runOldest() {
    auto fn = std::move(blocks_.front());
    blocks_.pop_front();
    fn();
  }
  void runNewest() {
    auto fn = std::move(blocks_.back());
    blocks_.pop_back();
    fn();
  }
  void runAll() {
    while (!blocks_.empty()) runOldest();
  }

 private:
  std::deque<std::function<void()>> blocks_;
};

}  // namespace test
