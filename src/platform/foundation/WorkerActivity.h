// Work under way off the main thread that the main thread will hear of, counted so that a
// scripted run of the device can wait until the app has settled.
//
// An activity is a unit of such work: an operation added to a queue other than the main one
// (until it has finished), a URL transfer (from its start until its completion has been
// delivered), a block queued for a URL session's delegate (until it has run). A thread that
// runs an operation may park: it sleeps on the process clock (sleepForTimeInterval) or waits
// for the main thread (runOnMainAndWait). A parked activity is not busy while its deadline
// lies ahead on the process clock, or while its main-queue task has not run; the moment the
// clock reaches the deadline (or the task has run) it counts as busy again, before its thread
// wakes, so a waiter never misses the step between two parks.
// Each activity has an id of its own, never used again in the process, so that a waiter can
// pass over work it has given up on (a script's answer that stopped waiting for a patch) and
// still wait for the rest. A park belongs to the activity its thread runs, or that its holder
// names; a park of no known activity counts against the work waited for.
// Not modelled: work that reaches the main thread by other paths (threads of its own).
// Thread contract: any thread. runOnMainAndWait: not on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace platform {

// Starts an activity; it ends when the last copy of the token goes.
std::shared_ptr<void> beginActivity();

// The id of the activity whose token this is while it goes on; 0 for anything else.
uint64_t activityId(const std::shared_ptr<void>& token);

// While alive, the calling thread runs an activity (its parks count against it): the one with
// the id given, or one not known (0).
class ActivityThreadScope final {
 public:
  explicit ActivityThreadScope(uint64_t activity = 0);
  ~ActivityThreadScope();
  ActivityThreadScope(const ActivityThreadScope&) = delete;
  ActivityThreadScope& operator=(const ActivityThreadScope&) = delete;

 private:
  uint64_t outer_ = 0;  // the activity of an enclosing scope on this thread
};

// The calling thread sleeps until `deadline` on the process clock (Clock.h calls it).
class ClockPark final {
 public:
  explicit ClockPark(double deadline);
  ~ClockPark();
  ClockPark(const ClockPark&) = delete;
  ClockPark& operator=(const ClockPark&) = delete;

 private:
  int id_ = 0;
};

// An activity that waits on the process clock without a thread of its own (a transfer that
// nothing will answer before its time-out): while the token lives, the activity with the id
// given (or one not known: 0) counts as parked until `deadline`, and busy from then on.
// REQUIRES: an activity (beginActivity) that the token's holder ends no later than the token
// goes.
std::shared_ptr<void> parkActivityUntil(double deadline, uint64_t activity = 0);

// Runs `fn` on the main queue and blocks until it has run. Returns false (without running it)
// when the task was dropped (a test reset clears the main queue) or the workers end
// (WorkerEnd.h: the main queue runs no more).
// REQUIRES: not on the main thread (std::logic_error).
bool runOnMainAndWait(std::function<void()> fn);

// Activities that are not parked.
size_t busyActivities();

// The earliest deadline on the process clock at which a thread parked on the clock wakes;
// nothing when none sleeps.
std::optional<double> nextParkDeadline();

// The ids of the activities going on now, parked or busy.
std::set<uint64_t> activitiesUnderWay();

// Blocks until no activity is busy, other than those `passedOver` names, or `timeoutSeconds`
// of real time have passed; returns whether they settled.
bool waitUntilActivitiesSettle(double timeoutSeconds, const std::set<uint64_t>& passedOver = {});

}  // namespace platform
