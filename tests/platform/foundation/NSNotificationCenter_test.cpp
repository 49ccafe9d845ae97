/*
 * Tests NSNotificationCenter. Observers are registered by name and optional sender, called in
 * registration order, and removed when their ObserverToken is reset, replaced or destroyed. A post
 * works from a snapshot of its observers, but skips one removed before its turn, and a post made
 * inside a block is delivered before the outer post continues. Tests that use threads and Gates
 * show that removal waits for a running block and that concurrent posts and registrations keep
 * counts right. Deliveries joins observer:name lines for comparison.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/TestHooks.h"
#include "support/Gate.h"

namespace platform {
namespace {

// Records "observer:notification" deliveries.
struct Deliveries {
  std::vector<std::string> lines;
  // The block points at this Deliveries, so it must outlive the observation; each test declares it
  // before its tokens, which are then destroyed first.
  NSNotificationCenter::Block record(std::string observer) {
    return [this, observer](const NSNotification& n) { lines.push_back(observer + ":" + n.name); };
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

TEST(NSNotificationCenter, DeliversByNameAndObjectInRegistrationOrder) {
  int senderA = 0, senderB = 0;
  struct Post {
    const char* name;
    const void* object;
    const char* expected;
  } posts[] = {
      {"Reload", nullptr, "any-reload:Reload all:Reload"},
      {"Reload", &senderA, "any-reload:Reload from-a:Reload all:Reload"},
      {"Reload", &senderB, "any-reload:Reload all:Reload"},
      {"Other", &senderA, "all:Other"},
      {"", nullptr, "all:"},
  };
  NSNotificationCenter center;
  Deliveries d;
  ObserverToken t1 = center.addObserver("Reload", nullptr, d.record("any-reload"));
  ObserverToken t2 = center.addObserver("Reload", &senderA, d.record("from-a"));
  ObserverToken t3 = center.addObserver("", nullptr, d.record("all"));
  // An observer with an empty name gets every name, a null object matches any sender, and a given
  // object matches only that sender, always in registration order.
  for (const Post& p : posts) {
    d.lines.clear();
    center.post(p.name, p.object);
    EXPECT_EQ(d.text(), p.expected) << p.name;
  }
}

TEST(NSNotificationCenter, PassesObjectAndUserInfo) {
  NSNotificationCenter center;
  int sender = 0;
  std::string seen;
  const void* seenObject = nullptr;
  ObserverToken t = center.addObserver("N", nullptr, [&](const NSNotification& n) {
    seen = std::any_cast<std::string>(n.userInfo);
    seenObject = n.object;
  });
  center.post("N", &sender, std::string("payload"));
  EXPECT_EQ(seen, "payload");
  EXPECT_EQ(seenObject, &sender);
}

TEST(NSNotificationCenter, TokenRemovesTheObservation) {
  NSNotificationCenter center;
  Deliveries d;
  ObserverToken kept = center.addObserver("N", nullptr, d.record("kept"));
  {
    ObserverToken scoped = center.addObserver("N", nullptr, d.record("scoped"));
    // Both are registered here; leaving the block destroys scoped, and only kept counts toward the
    // final total.
    EXPECT_EQ(center.observerCount("N"), 2u);
  }
  ObserverToken reset = center.addObserver("N", nullptr, d.record("reset"));
  reset.reset();
  EXPECT_FALSE(reset.isActive());
  ObserverToken moved = center.addObserver("N", nullptr, d.record("moved"));
  ObserverToken target = std::move(moved);
  EXPECT_FALSE(moved.isActive());
  // Assigning a new token into target removes the observation it already held, so "moved" never
  // receives a post.
  target = center.addObserver("N", nullptr, d.record("replaced"));  // removes "moved"
  center.post("N");
  EXPECT_EQ(d.text(), "kept:N replaced:N");
  EXPECT_EQ(center.observerCount(), 2u);
}

TEST(NSNotificationCenter, DeliversToASnapshot) {
  NSNotificationCenter center;
  Deliveries d;
  ObserverToken late;
  ObserverToken selfRemoving;
  ObserverToken victim;
  ObserverToken first = center.addObserver("N", nullptr, [&](const NSNotification& n) {
    d.lines.push_back("first:" + n.name);
    // late is added during the post and is absent from this post's snapshot; isActive stops it
    // from being added twice on the second post.
    if (!late.isActive()) late = center.addObserver("N", nullptr, d.record("late"));
    victim.reset();  // removed before its turn: not called
  });
  selfRemoving = center.addObserver("N", nullptr, [&](const NSNotification& n) {
    d.lines.push_back("self:" + n.name);
    selfRemoving.reset();
  });
  victim = center.addObserver("N", nullptr, d.record("victim"));
  // First post: victim is reset by first before its turn and skipped, and late is not yet in the
  // snapshot. Second post: self has removed itself and late now runs.
  center.post("N");
  EXPECT_EQ(d.text(), "first:N self:N");
  d.lines.clear();
  center.post("N");
  EXPECT_EQ(d.text(), "first:N late:N");
}

TEST(NSNotificationCenter, NestedPostsDeliverInside) {
  NSNotificationCenter center;
  Deliveries d;
  ObserverToken outer = center.addObserver("Outer", nullptr, [&](const NSNotification& n) {
    d.lines.push_back("outer:" + n.name);
    // The inner post completes inside this block, so inner is recorded before the outer post
    // returns.
    center.post("Inner");
  });
  ObserverToken inner = center.addObserver("Inner", nullptr, d.record("inner"));
  center.post("Outer");
  EXPECT_EQ(d.text(), "outer:Outer inner:Inner");
}

TEST(NSNotificationCenter, TokenMayOutliveItsCenter) {
  Deliveries d;
  ObserverToken token;
  {
    NSNotificationCenter center;
    token = center.addObserver("N", nullptr, d.record("a"));
  }
  // The token still reports active after its center is gone, and resetting it then does nothing
  // harmful.
  EXPECT_TRUE(token.isActive());
  token.reset();  // nothing left to remove from
  EXPECT_FALSE(token.isActive());
}

TEST(NSNotificationCenter, DefaultCenterForgetsObserversAtResetAndOldTokensStayHarmless) {
  NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
  Deliveries d;
  ObserverToken old = center.addObserver("N", nullptr, d.record("old"));
  // resetForTests clears the default center, so resetting old afterward must not touch fresh.
  resetForTests();
  EXPECT_EQ(center.observerCount(), 0u);
  ObserverToken fresh = center.addObserver("N", nullptr, d.record("fresh"));
  old.reset();
  center.post("N");
  EXPECT_EQ(d.text(), "fresh:N");
}

TEST(NSNotificationCenter, RemovalWaitsForABlockRunningOnAnotherThread) {
  NSNotificationCenter center;
  testsupport::Gate entered, gate;
  std::atomic<bool> returned{false};
  ObserverToken token = center.addObserver("N", nullptr, [&](const NSNotification&) {
    entered.open();
    gate.wait();
    returned = true;
  });
  std::thread poster([&] { center.post("N"); });
  ASSERT_TRUE(entered.wait());
  std::atomic<bool> returnedBeforeRemoval{false};
  // reset blocks until the running block returns, so returned is already true when it is read
  // straight after.
  std::thread remover([&] {
    token.reset();
    returnedBeforeRemoval = returned.load();
  });
  gate.open();
  remover.join();
  poster.join();
  EXPECT_TRUE(returnedBeforeRemoval.load());
}

TEST(NSNotificationCenter, RemovedObserverIsSkippedByAPostInProgressOnAnotherThread) {
  NSNotificationCenter center;
  testsupport::Gate entered, gate;
  std::atomic<int> secondCalls{0};
  ObserverToken first = center.addObserver("N", nullptr, [&](const NSNotification&) {
    entered.open();
    gate.wait();
  });
  ObserverToken second =
      center.addObserver("N", nullptr, [&](const NSNotification&) { ++secondCalls; });
  std::thread poster([&] { center.post("N"); });
  ASSERT_TRUE(entered.wait());
  second.reset();  // the post already has its snapshot
  gate.open();
  poster.join();
  EXPECT_EQ(secondCalls.load(), 0);
}

TEST(NSNotificationCenter, ConcurrentPostsAndRegistrations) {
  NSNotificationCenter center;
  std::atomic<int> delivered{0};
  ObserverToken counting =
      center.addObserver("N", nullptr, [&](const NSNotification&) { ++delivered; });
  std::vector<std::thread> threads;
  // Four threads post 200 times each, giving 800 calls to the counting observer; each temporary
  // observer is removed at the end of its iteration, so only counting remains.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ObserverToken temporary = center.addObserver("N", nullptr, [](const NSNotification&) {});
        center.post("N");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(delivered.load(), 800);
  EXPECT_EQ(center.observerCount(), 1u);
}

}  // namespace
}  // namespace platform
