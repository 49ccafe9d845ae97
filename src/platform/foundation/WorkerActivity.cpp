#include "platform/foundation/WorkerActivity.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerEnd.h"

namespace platform {

namespace {

struct Park {
  bool onMain = false;
  double deadline = 0;    // clock parks
  bool posted = false;    // main parks: the task is on the main queue
  bool done = false;      // main parks: the task has run (or was dropped)
  uint64_t activity = 0;  // the activity that parks (0: not known)
};

// What beginActivity's token points to: the activity goes on while it lives.
struct ActivityToken {
  uint64_t id = 0;
  ActivityToken() = default;
  ActivityToken(const ActivityToken&) = delete;
  ActivityToken& operator=(const ActivityToken&) = delete;
  ~ActivityToken();
};

struct ActivityRegistry {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t nextActivity = 1;
  // The activities going on, by the address of their tokens.
  std::map<const void*, uint64_t> live;
  int nextPark = 1;
  std::map<int, Park> parks;

  // The activities busy, not counting those passed over (nor their parks). A park of no known
  // activity counts against the others.
  // REQUIRES: `mutex` held.
  size_t busy(const std::set<uint64_t>& passedOver) const {
    const double current = now();
    size_t counted = 0;
    for (const auto& [token, id] : live) {
      if (passedOver.count(id) == 0) ++counted;
    }
    size_t parked = 0;
    for (const auto& [id, park] : parks) {
      if (passedOver.count(park.activity) > 0) continue;
      if (park.onMain ? park.posted && !park.done : park.deadline > current) ++parked;
    }
    return counted > parked ? counted - parked : 0;
  }
};

ActivityRegistry& activityRegistry() {
  static ActivityRegistry* instance =
      new ActivityRegistry;  // outlives every thread that may use it
  return *instance;
}

ActivityToken::~ActivityToken() {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  r.live.erase(static_cast<const void*>(this));
  r.changed.notify_all();
}

thread_local int activityDepth = 0;
thread_local uint64_t threadActivity = 0;

int addParkOfAnyThread(Park park) {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  const int id = r.nextPark++;
  r.parks.emplace(id, park);
  r.changed.notify_all();
  return id;
}

int addPark(Park park) {
  if (activityDepth == 0) return 0;
  park.activity = threadActivity;
  return addParkOfAnyThread(park);
}

void removePark(int id) {
  if (id == 0) return;
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  r.parks.erase(id);
  r.changed.notify_all();
}

void markPosted(int id) {
  if (id == 0) return;
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.parks.find(id);
  if (it != r.parks.end()) it->second.posted = true;
  r.changed.notify_all();
}

void markDone(int id) {
  if (id == 0) return;
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.parks.find(id);
  if (it != r.parks.end()) it->second.done = true;
  r.changed.notify_all();
}

}  // namespace

std::shared_ptr<void> beginActivity() {
  auto token = std::make_shared<ActivityToken>();
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  token->id = r.nextActivity++;
  r.live.emplace(static_cast<const void*>(token.get()), token->id);
  return token;
}

uint64_t activityId(const std::shared_ptr<void>& token) {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.live.find(token.get());
  return it == r.live.end() ? 0 : it->second;
}

ActivityThreadScope::ActivityThreadScope(uint64_t activity) : outer_(threadActivity) {
  ++activityDepth;
  threadActivity = activity;
}
ActivityThreadScope::~ActivityThreadScope() {
  --activityDepth;
  threadActivity = outer_;
}

ClockPark::ClockPark(double deadline) : id_(addPark(Park{false, deadline, false, false, 0})) {}
ClockPark::~ClockPark() {
  removePark(id_);
}

std::shared_ptr<void> parkActivityUntil(double deadline, uint64_t activity) {
  const int id = addParkOfAnyThread(Park{false, deadline, false, false, activity});
  return std::shared_ptr<void>(nullptr, [id](void*) { removePark(id); });
}

namespace {

// One wait of runOnMainAndWait: settled once, by the main task or by the end of the workers
// (the main queue runs no more then).
struct MainWait {
  std::mutex mutex;
  bool settled = false;
  std::promise<bool> ran;
  void settle(bool value) {
    std::lock_guard lock(mutex);
    if (settled) return;
    settled = true;
    ran.set_value(value);
  }
};

// The waits under way, which the end of the workers gives up.
struct MainWaits {
  std::mutex mutex;
  std::set<std::shared_ptr<MainWait>> waiting;
};

MainWaits& mainWaits() {
  static MainWaits* instance = [] {
    auto* waits = new MainWaits;  // outlives every thread that may use it
    addWorkerEndStep(WorkerEndStage::services, [waits] {
      std::set<std::shared_ptr<MainWait>> given;
      {
        std::lock_guard lock(waits->mutex);
        given.swap(waits->waiting);
      }
      for (const auto& wait : given) wait->settle(false);
    });
    return waits;
  }();
  return *instance;
}

}  // namespace

bool runOnMainAndWait(std::function<void()> fn) {
  if (isMainThread()) throw std::logic_error("runOnMainAndWait: called on the main thread");
  MainWaits& waits = mainWaits();
  auto wait = std::make_shared<MainWait>();
  std::future<bool> result = wait->ran.get_future();
  {
    std::lock_guard lock(waits.mutex);
    if (workersEnding()) return false;  // the main queue runs no more
    waits.waiting.insert(wait);
  }
  // Busy until the task is on the main queue: a waiter that sees it parked finds the task there.
  const int id = addPark(Park{true, 0, false, false, 0});
  // A dropped task (a test reset clears the main queue) settles the wait as not run.
  std::shared_ptr<void> dropped(nullptr, [wait](void*) { wait->settle(false); });
  mainQueue().async([wait, dropped, id, fn = std::move(fn)] {
    fn();
    // Marked done before the waiter wakes, so it counts as busy from here on.
    markDone(id);
    wait->settle(true);
  });
  dropped.reset();
  markPosted(id);
  const bool done = result.get();
  removePark(id);
  {
    std::lock_guard lock(waits.mutex);
    waits.waiting.erase(wait);
  }
  return done;
}

size_t busyActivities() {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  return r.busy({});
}

std::set<uint64_t> activitiesUnderWay() {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  std::set<uint64_t> ids;
  for (const auto& [token, id] : r.live) ids.insert(id);
  return ids;
}

std::optional<double> nextParkDeadline() {
  ActivityRegistry& r = activityRegistry();
  std::lock_guard lock(r.mutex);
  const double current = now();
  std::optional<double> next;
  for (const auto& [id, park] : r.parks) {
    if (!park.onMain && park.deadline > current)
      next = std::min(next.value_or(park.deadline), park.deadline);
  }
  return next;
}

bool waitUntilActivitiesSettle(double timeoutSeconds, const std::set<uint64_t>& passedOver) {
  ActivityRegistry& r = activityRegistry();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  std::unique_lock lock(r.mutex);
  for (;;) {
    if (r.busy(passedOver) == 0) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    // Clock moves do not notify: look again every few milliseconds.
    r.changed.wait_for(lock, std::chrono::milliseconds(2));
  }
}

}  // namespace platform
