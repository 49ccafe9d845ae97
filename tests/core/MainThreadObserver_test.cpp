// Weak, main-thread observers: the owner's action runs on the main thread, at once or queued, and
// not at all once the owner is gone or the token is dropped.
#include "core/MainThreadObserver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Each test makes its Owner with make_shared; releasing that pointer is how the third test makes
// an owner gone.
class Owner : public std::enable_shared_from_this<Owner> {
 public:
  // Records which thread delivered each call, so the tests check the thread as well as the count.
  void heard() { log.push_back(platform::isMainThread() ? "main" : "other"); }
  std::vector<std::string> log;
  // Holding the token keeps the observation alive, and assigning a new token replaces the old one.
  platform::ObserverToken token;
};

void post(const char* name) {
  platform::NSNotificationCenter::defaultCenter().post(name);
}

TEST(MainThreadObserver, OnTheMainThreadAtOnceOrQueuedAsAsked) {
  auto owner = std::make_shared<Owner>();
  owner->token = observeOnMain("Ping", *owner, &Owner::heard);
  post("Ping");
  EXPECT_EQ(owner->log, (std::vector<std::string>{"main"}));
  // Reassigning drops the immediate observer, so the next post adds nothing until the main queue
  // runs.
  owner->token = observeOnMain("Ping", *owner, &Owner::heard, Delivery::queued);
  post("Ping");
  EXPECT_EQ(owner->log.size(), 1u);  // waits for the main queue
  platform::runUntilIdle();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"main", "main"}));
}

TEST(MainThreadObserver, APostFromAnotherThreadReachesTheOwnerOnTheMainThread) {
  auto owner = std::make_shared<Owner>();
  owner->token = observeOnMain("Ping", *owner, [](Owner& o) { o.heard(); });
  // Joining before the check makes sure the post has happened; the log still stays empty until the
  // main queue runs.
  std::thread([] { post("Ping"); }).join();
  EXPECT_TRUE(owner->log.empty());
  platform::runUntilIdle();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"main"}));
}

TEST(MainThreadObserver, NothingRunsForAnOwnerThatIsGoneOrATokenDropped) {
  int runs = 0;
  auto count = [&runs](Owner&) { ++runs; };
  auto owner = std::make_shared<Owner>();
  // The token is a local rather than owner->token, so it outlives the owner, and only the owner's
  // absence can stop the queued call.
  platform::ObserverToken token = observeOnMain("Ping", *owner, count, Delivery::queued);
  post("Ping");
  owner.reset();  // gone before its turn
  platform::runUntilIdle();
  // A later post, with the owner gone, must not run the action either.
  post("Ping");
  auto other = std::make_shared<Owner>();
  other->token = observeOnMain("Ping", *other, count);
  // Resetting the token stops delivery even though its owner is still alive.
  other->token.reset();
  post("Ping");
  EXPECT_EQ(runs, 0);
}

TEST(MainThreadObserver, AKeyObserverRunsOnTheMainThreadAfterAChange) {
  auto owner = std::make_shared<Owner>();
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  owner->token = observeKeyOnMain(defaults, "observed-key", *owner, &Owner::heard);
  defaults.setBool("observed-key", true);
  // The change made on the main thread is delivered at once, as the next check shows; the one from
  // another thread arrives only after runUntilIdle.
  std::thread([&defaults] { defaults.setBool("observed-key", false); }).join();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"main"}));
  platform::runUntilIdle();
  EXPECT_EQ(owner->log, (std::vector<std::string>{"main", "main"}));
}

}  // namespace
