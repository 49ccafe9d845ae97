#include "platform/device/AnswerRule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIViewAnimation.h"

namespace platform {

namespace {

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whether two animations change a view in common.
bool shareAView(const RecordedAnimation& a, const RecordedAnimation& b) {
  for (const AnimatedChange& x : a.changes) {
    const auto view = x.view.lock();
    if (!view) continue;
    for (const AnimatedChange& y : b.changes) {
      if (y.view.lock() == view) return true;
    }
  }
  return false;
}

// The animations running now.
std::set<uint64_t> runningAnimations() {
  std::set<uint64_t> ids;
  for (const RecordedAnimation& a : recordedAnimations()) {
    if (!a.completed) ids.insert(a.id);
  }
  return ids;
}

bool hasOption(const RecordedAnimation& a, UIViewAnimationOptions option) {
  return (static_cast<unsigned>(a.options) & static_cast<unsigned>(option)) != 0;
}

// Whether the view is, or lies inside, a progress indicator (a bar, a spinner): the screen shows
// one by its state (indeterminate, a fraction, spinning), never by where its parts stand.
bool insideProgressIndicator(const UIView* view) {
  for (; view != nullptr; view = view->superview()) {
    if (dynamic_cast<const UIProgressView*>(view) != nullptr ||
        dynamic_cast<const UIActivityIndicatorView*>(view) != nullptr) {
      return true;
    }
  }
  return false;
}

// Whether an animation only decorates: every view it changes is part of a progress indicator
// (the bouncer of an indeterminate bar). It changes nothing the screen shows, and what its end
// starts is more of the same (the bar's next leg).
bool decorates(const RecordedAnimation& a) {
  bool any = false;
  for (const AnimatedChange& change : a.changes) {
    const auto view = change.view.lock();
    if (!view) continue;
    if (!insideProgressIndicator(view.get())) return false;
    any = true;
  }
  return any;
}

// Whether an answer waits for a running animation: one that will end by itself and bring what
// the screen is to show. Repeating animations end only when removed, and an animation that a
// completion of one on the same views started goes on in a loop as far as anyone can tell (a
// bouncing bar): neither is waited for, nor one that only decorates, nor those in `passedOver`.
// For a person, neither is an animation that lets the person go on while it runs
// (allowUserInteraction, such as the map's move to a region or a list's animated scroll): the
// screen already shows where it ends.
bool awaited(const RecordedAnimation& a, const std::map<uint64_t, const RecordedAnimation*>& byId,
             const std::set<uint64_t>& passedOver, bool person) {
  if (a.completed || passedOver.count(a.id) > 0) return false;
  if (a.animationsEnabled && hasOption(a, UIViewAnimationOptions::repeat)) return false;
  if (person && a.animationsEnabled && hasOption(a, UIViewAnimationOptions::allowUserInteraction)) {
    return false;
  }
  if (auto parent = byId.find(a.continues);
      parent != byId.end() && shareAView(a, *parent->second)) {
    return false;
  }
  return !(a.animationsEnabled && decorates(a));
}

// When the latest running animation an answer waits for ends (process clock); nothing when
// none runs.
std::optional<double> animationsEnd(const std::set<uint64_t>& passedOver, bool person) {
  const std::vector<RecordedAnimation> all = recordedAnimations();
  std::map<uint64_t, const RecordedAnimation*> byId;
  for (const RecordedAnimation& a : all) byId[a.id] = &a;
  std::optional<double> end;
  for (const RecordedAnimation& a : all) {
    if (!awaited(a, byId, passedOver, person)) continue;
    const double at = a.startTime + (a.animationsEnabled ? a.delay + a.duration : 0);
    end = std::max(end.value_or(at), at);
  }
  return end;
}

}  // namespace

AnswerRule::AnswerRule(BackgroundWork background) : background_(std::move(background)) {}

void AnswerRule::commandCame() {
  // A person's answer waits for the transitions the command brings, not for what already ran
  // on screen (the first leg of an update's bouncing bar, started by the update's work).
  if (forPerson()) runningBefore_ = runningAnimations();
  mark_ = newMainTaskMark();
  answerDue_ = now() + std::min(kPersonWait, kAnswerTarget - lastStepRoom());
  workDue_ = steadySeconds() + background_.scriptWorkLimit;
  workCutShort_ = false;
}

double AnswerRule::lastStepRoom() const {
  double room = kLastStepRoom;
  for (const double step : lastSteps_) room = std::max(room, step);
  return std::min(room, kLastStepRoomLimit);
}

void AnswerRule::answerGiven() {
  if (!forPerson()) return;
  // The dump and its writing, and what settling ran past the deadline (a `wait` let its time pass
  // before it settled: that is no part of it).
  lastSteps_.push_back(std::max(0.0, now() - settled_) + overrun_);
  if (lastSteps_.size() > kLastStepsKept) lastSteps_.erase(lastSteps_.begin());
}

std::vector<std::string> AnswerRule::answerWorkUnderWay() const {
  std::vector<std::string> coming;
  for (const AnswerWork& work : background_.answerWork) {
    if (workAwaited(work.kind) > 0) coming.push_back(work.stillComing);
  }
  return coming;
}

std::vector<std::string> AnswerRule::targetWorkUnderWay() const {
  std::vector<std::string> coming;
  for (const AnswerWork& work : background_.answerWork) {
    if (work.bringsTargets && workAwaited(work.kind) > 0) coming.push_back(work.stillComing);
  }
  return coming;
}

std::vector<const void*> AnswerRule::targetWorkFills() const {
  std::vector<const void*> fills;
  for (const AnswerWork& work : background_.answerWork) {
    if (!work.bringsTargets) continue;
    const std::vector<const void*> more = workAwaitedFills(work.kind);
    fills.insert(fills.end(), more.begin(), more.end());
  }
  return fills;
}

std::string AnswerRule::stillComingLine(const std::vector<std::string>& coming, double dueIn) {
  if (coming.empty()) return "";
  std::string line = "still coming: ";
  for (size_t i = 0; i < coming.size(); ++i) {
    if (i > 0) line += i + 1 == coming.size() ? " and " : ", ";
    line += coming[i];
  }
  const std::string shows = dueIn > 1 ? "wait " + std::to_string(long(std::ceil(dueIn)))
                                      : std::string("screen or wait 1");
  return line + " (" + shows + " shows " + (coming.size() == 1 ? "it)" : "them)");
}

std::string AnswerRule::settle() {
  const double started = now();
  const double limit = started + kSettleLimit;
  const bool script = background_.waitForAll && bool(background_.waitUntilFinished);
  for (;;) {
    // A person's answer shows the screen as it stands when it is due: a chain of tasks that each
    // post the next (work done a step a task) goes on after it.
    if (forPerson()) {
      runUntilIdleWithin(answerDue_);
    } else {
      runUntilIdle();
    }
    if (script) waitForBackgroundWork();
    const double current = now();
    if (current >= limit) break;
    // A person's answer looks again at the work its screen waits for every few milliseconds,
    // the main queue running meanwhile (and with it the ends of animations), until the work
    // ends or the answer is due.
    if (forPerson() && current < answerDue_ && !answerWorkUnderWay().empty()) {
      advance(std::min({answerDue_, current + kLookInterval, limit}) - current);
      continue;
    }
    // Nothing left that time would end: the transitions, and the actions the command posted
    // for later (each may start more of either).
    // A person's answer is not held past its time for them: it shows the screen as it stands
    // then, and names them.
    std::optional<double> end = animationsEnd(runningBefore_, forPerson());
    if (std::optional<double> delayed = latestAwaitedDeadline(mark_)) {
      if (forPerson()) delayed = std::min(*delayed, answerDue_);
      end = std::max(end.value_or(*delayed), *delayed);
    }
    if (!end || *end <= current) break;
    advance(std::min(*end, limit) - current);
  }
  std::vector<std::string> coming = forPerson() ? answerWorkUnderWay() : std::vector<std::string>{};
  // The answer shows the screen now: what is still coming shows as its loading state, not as
  // the rows (or the nothing) that were there before it.
  if (!coming.empty()) workIsLate();
  if (coming.empty() && (workCutShort_ || givenUpWorkGoesOn()))
    coming.push_back("the app's work in the background");
  // An action the command started for later than settling lets pass.
  double dueIn = 0;
  if (const std::optional<double> delayed = latestAwaitedDeadline(mark_)) {
    dueIn = *delayed - now();
    char text[64];
    std::snprintf(text, sizeof text, "the command's action due in %.0f s", std::ceil(dueIn));
    coming.push_back(text);
    if (forPerson()) earlierMarks_.push_back(mark_);
  }
  settled_ = now();
  overrun_ = std::max(0.0, settled_ - std::max(answerDue_, started));
  return stillComingLine(coming, dueIn);
}

void AnswerRule::letEarlierActionsRun() {
  const double bound = now() + kPersonWait;
  // What the actions set off runs with them, but a chain of steps they find going on does not
  // hold the command back past the bound.
  const RunUntilIdleDeadline chainsWait(bound);
  for (const uint64_t mark : earlierMarks_) {
    // Each action may post more for later, carrying the same mark.
    while (const std::optional<double> due = earliestAwaitedDeadline(mark)) {
      if (*due > bound) break;
      if (*due > now()) advance(*due - now());
      runUntilIdle();
    }
  }
  std::erase_if(earlierMarks_, [](uint64_t mark) { return !latestAwaitedDeadline(mark); });
}

bool AnswerRule::scriptWorkUnderWay() const {
  if (forPerson() || !background_.underWay) return false;
  for (uint64_t id : background_.underWay()) {
    if (!givenUp_.contains(id)) return true;
  }
  return false;
}

void AnswerRule::waitForBackgroundWork() {
  // Background work and the main-queue tasks it posts may hand over to each other several times
  // (a query, then the list built from its results): wait until neither is left, within the
  // answer's limit.
  // Work an earlier answer gave up on is not waited for again: the answer shows where it stands.
  while (!workCutShort_) {
    const double left = workDue_ - steadySeconds();
    if (left <= 0 || !background_.waitUntilFinished(left, givenUp_)) {
      workCutShort_ = true;
      if (background_.underWay) {
        const std::set<uint64_t> going = background_.underWay();
        givenUp_.insert(going.begin(), going.end());
      }
      runUntilIdle();  // what the work posted meanwhile shows in the answer
      return;
    }
    const std::optional<double> next = nextMainDeadline();
    if (!next || *next > now()) return;
    runUntilIdle();
  }
}

bool AnswerRule::givenUpWorkGoesOn() {
  if (givenUp_.empty() || !background_.underWay) return false;
  const std::set<uint64_t> going = background_.underWay();
  std::erase_if(givenUp_, [&](uint64_t id) { return going.count(id) == 0; });
  return !givenUp_.empty();
}

}  // namespace platform
