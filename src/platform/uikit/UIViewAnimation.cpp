/*
 * Records UIView animations as entries in one process-wide state, keyed by ids that only grow.
 * Each entry point builds a RecordedAnimation and opens it onto the open stack. It then runs the
 * block, so that property setters report changes through noteAnimatableChange into the innermost
 * open entry. Finally it closes the entry, which schedules the completion after delay + duration.
 * A view leaving its window, or CALayer::removeAllAnimations, cancels the entries that touch that
 * view by posting finish(false) to the main queue. A completion runs with its id on the completing
 * stack, so animations it starts are marked as continuing it. The inspection functions list, print
 * and prune the records.
 */
#include "platform/uikit/UIViewAnimation.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIKitInternal.h"

namespace platform {

namespace {

// views holds weak pointers, so a recorded animation never keeps a view alive; cancelPosted stops
// a second cancel from posting another finish.
struct Entry {
  RecordedAnimation record;
  UIView::Completion completion;
  std::vector<std::weak_ptr<UIView>> views;
  bool cancelPosted = false;
};

// Changes always go to the entry at the back of open, so a nested animation block collects its own
// changes while the outer block is still running.
struct AnimationState {
  std::map<uint64_t, Entry> entries;  // by id: chronological
  std::set<uint64_t> running;         // the entries not completed yet
  std::vector<uint64_t> open;         // animation blocks being run, innermost last
  std::vector<uint64_t> namedOpen;    // beginAnimations blocks, innermost last
  std::vector<uint64_t> completing;   // completions being run, innermost last
  bool enabled = true;
  int withoutAnimation = 0;
  uint64_t nextId = 1;  // never reset, so a stale completion task finds nothing
};

// The reset hook is registered on first use and clears everything except nextId.
AnimationState& state() {
  static AnimationState s;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      s.entries.clear();
      s.running.clear();
      s.open.clear();
      s.namedOpen.clear();
      s.completing.clear();
      s.enabled = true;
      s.withoutAnimation = 0;
    });
  });
  return s;
}

// A view not owned by a shared_ptr, for example one on the stack, has no live weak_from_this; it
// gets an empty weak pointer, and its changes are still recorded by description.
std::weak_ptr<UIView> weakOf(UIView& view) {
  auto w = view.weak_from_this().lock();
  if (!w) return {};
  return std::static_pointer_cast<UIView>(w);
}

// Idempotent: whichever of the timed finish(true) and a posted cancel finish(false) runs first
// wins, and the later one returns at the completed check. An id cleared by a reset or by
// clearRecordedAnimations is also ignored.
void finish(uint64_t id, bool finished) {
  auto& s = state();
  auto it = s.entries.find(id);
  if (it == s.entries.end() || it->second.record.completed) return;
  it->second.record.completed = true;
  it->second.record.finished = finished;
  s.running.erase(id);
  // The completion is moved out before it is called, so a re-entrant finish for the same id cannot
  // run it twice.
  auto completion = std::move(it->second.completion);
  it->second.completion = nullptr;
  if (!completion) return;
  // Animations the completion starts continue this one.
  struct Completing {
    std::vector<uint64_t>& stack;
    Completing(std::vector<uint64_t>& s, uint64_t id) : stack(s) { stack.push_back(id); }
    ~Completing() {
      if (!stack.empty()) stack.pop_back();
    }
  } completing(s.completing, id);
  completion(finished);
}

uint64_t open(RecordedAnimation record) {
  auto& s = state();
  requireMainThread("UIView animation");
  const uint64_t id = s.nextId++;
  record.id = id;
  record.startTime = now();
  // continues is 0 outside completions, otherwise the innermost completion's id.
  record.continues = s.completing.empty() ? 0 : s.completing.back();
  // Whether the animation is enabled is fixed when the entry opens; toggling setAnimationsEnabled
  // inside the block does not change this record.
  record.animationsEnabled = s.enabled && s.withoutAnimation == 0;
  s.entries[id].record = std::move(record);
  s.running.insert(id);
  s.open.push_back(id);
  return id;
}

// Example: delay 0.5 and duration 0.3 finish after 0.8 seconds. With animations disabled, the
// finish is still asynchronous, with a wait of 0.
void close(uint64_t id, UIView::Completion completion) {
  auto& s = state();
  std::erase(s.open, id);
  auto it = s.entries.find(id);
  if (it == s.entries.end()) return;
  Entry& e = it->second;
  e.completion = std::move(completion);
  const RecordedAnimation& r = e.record;
  // An enabled repeating animation gets no timed finish; it stays running until a cancel ends it
  // with finished = false.
  if (r.animationsEnabled && hasAny(r.options, UIViewAnimationOptions::repeat)) return;
  const double after = r.animationsEnabled ? r.delay + r.duration : 0;
  // Settling knows when animations end (AnswerRule.h): their ends are no delayed actions.
  asyncAfterUnawaited(after, [id] { finish(id, true); });
}

void run(RecordedAnimation record, const UIView::Animations& animations,
         UIView::Completion completion) {
  const uint64_t id = open(std::move(record));
  try {
    if (animations) animations();
  } catch (...) {
    // On a throw the entry leaves the open stack, so later changes are not recorded into it, but
    // it stays recorded and running with no finish scheduled.
    std::erase(state().open, id);
    throw;
  }
  close(id, std::move(completion));
}

// Only running animations are looked at: the recorded ones stay until cleared, and a long
// session records many.
void cancelWhere(const std::function<bool(const Entry&)>& touches) {
  // The finish is posted rather than called because finish erases from running, which is being
  // iterated, and because completions must never run synchronously.
  auto& s = state();
  for (uint64_t id : s.running) {
    Entry& e = s.entries[id];
    if (e.record.completed || e.cancelPosted || !touches(e)) continue;
    e.cancelPosted = true;
    mainQueue().async([id] { finish(id, false); });
  }
}

// An expired weak pointer locks to null, which never matches a live view.
bool touchesView(const Entry& e, const UIView& view) {
  for (auto& w : e.views) {
    if (auto v = w.lock(); v.get() == &view) return true;
  }
  return false;
}

}  // namespace

// --- Recording hooks.

namespace uikit_internal {

// Returns false outside any block, inside performWithoutAnimation, or when the innermost block
// opened with animations disabled.
bool recordingAnimatableChanges() {
  auto& s = state();
  if (s.open.empty() || s.withoutAnimation > 0) return false;
  return s.entries[s.open.back()].record.animationsEnabled;
}

void noteAnimatableChange(UIView& view, const char* property, const std::string& from,
                          const std::string& to) {
  if (!recordingAnimatableChanges()) return;
  auto& s = state();
  Entry& e = s.entries[s.open.back()];
  auto weak = weakOf(view);
  // Every change is kept in order, while each view is added to views at most once.
  e.record.changes.push_back({weak, view.debugDescription(), property, from, to});
  if (!touchesView(e, view)) e.views.push_back(weak);
}

namespace {
// A nesting counter: each begin needs its own end, and an end at zero is ignored rather than going
// negative.
int& ignoringCount() {
  static int count = 0;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { count = 0; }); });
  return count;
}
}  // namespace

void beginIgnoringInteractionEvents() {
  ++ignoringCount();
}

void endIgnoringInteractionEvents() {
  if (ignoringCount() > 0) --ignoringCount();
}

bool isIgnoringInteractionEvents() {
  return ignoringCount() > 0;
}

void viewLeftWindow(UIView& view) {
  cancelWhere([&](const Entry& e) { return touchesView(e, view); });
}

void removeAnimationsOfView(UIView& view) {
  cancelWhere([&](const Entry& e) { return touchesView(e, view); });
}

}  // namespace uikit_internal

void CALayer::removeAllAnimations() {
  uikit_internal::removeAnimationsOfView(view_);
}

// --- The UIView entry points.

void UIView::animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                 const Animations& animations, Completion completion) {
  RecordedAnimation r;
  r.kind = RecordedAnimation::Kind::animation;
  r.duration = duration;
  r.delay = delay;
  r.options = options;
  run(std::move(r), animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, const Animations& animations,
                                 Completion completion) {
  animateWithDuration(duration, 0, UIViewAnimationOptions::none, animations, std::move(completion));
}

void UIView::animateWithDuration(double duration, const Animations& animations) {
  animateWithDuration(duration, 0, UIViewAnimationOptions::none, animations, nullptr);
}

void UIView::animateWithDuration(double duration, double delay, CGFloat dampingRatio,
                                 CGFloat velocity, UIViewAnimationOptions options,
                                 const Animations& animations, Completion completion) {
  RecordedAnimation r;
  r.kind = RecordedAnimation::Kind::spring;
  r.duration = duration;
  r.delay = delay;
  r.options = options;
  r.dampingRatio = dampingRatio;
  r.velocity = velocity;
  run(std::move(r), animations, std::move(completion));
}

// The transition view counts as touched even if the block changes nothing, so its leaving the
// window cancels the transition; the delay keeps its default.
void UIView::transitionWithView(UIView& view, double duration, UIViewAnimationOptions options,
                                const Animations& animations, Completion completion) {
  RecordedAnimation r;
  r.kind = RecordedAnimation::Kind::transition;
  r.duration = duration;
  r.options = options;
  r.transitionView = view.debugDescription();
  const uint64_t id = open(std::move(r));
  Entry& e = state().entries[id];
  e.views.push_back(weakOf(view));
  try {
    if (animations) animations();
  } catch (...) {
    std::erase(state().open, id);
    throw;
  }
  close(id, std::move(completion));
}

// A counter rather than a flag, so nested calls work; the decrement also happens when the block
// throws.
void UIView::performWithoutAnimation(const Animations& actions) {
  auto& s = state();
  ++s.withoutAnimation;
  try {
    if (actions) actions();
  } catch (...) {
    --s.withoutAnimation;
    throw;
  }
  --s.withoutAnimation;
}

void UIView::setAnimationsEnabled(bool enabled) {
  state().enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
  return state().enabled;
}

// The entry opens at once and stays on the open stack until commit, so changes made in between are
// recorded into it unless a block opened later is innermost.
void UIView::beginAnimations(const std::string& name) {
  RecordedAnimation r;
  r.kind = RecordedAnimation::Kind::named;
  r.name = name;
  r.duration = 0.2;  // the platform's default
  const uint64_t id = open(std::move(r));
  state().namedOpen.push_back(id);
}

namespace {
Entry* currentNamed() {
  auto& s = state();
  if (s.namedOpen.empty()) return nullptr;
  return &s.entries[s.namedOpen.back()];
}
}  // namespace

void UIView::setAnimationDuration(double duration) {
  if (Entry* e = currentNamed()) e->record.duration = duration;
}

void UIView::setAnimationDelay(double delay) {
  if (Entry* e = currentNamed()) e->record.delay = delay;
}

// Replaces all options with the curve bits: easeOut (2) becomes 2 << 16, which is curveEaseOut.
void UIView::setAnimationCurve(UIViewAnimationCurve curve) {
  if (Entry* e = currentNamed()) {
    e->record.options = static_cast<UIViewAnimationOptions>(static_cast<unsigned>(curve) << 16);
  }
}

void UIView::setAnimationDidStop(Completion completion) {
  if (Entry* e = currentNamed()) e->completion = std::move(completion);
}

// An unmatched commit is ignored. The completion is taken out of the entry because close stores
// its parameter back into that same field.
void UIView::commitAnimations() {
  auto& s = state();
  if (s.namedOpen.empty()) return;
  const uint64_t id = s.namedOpen.back();
  s.namedOpen.pop_back();
  auto completion = std::move(s.entries[id].completion);
  close(id, std::move(completion));
}

// --- Inspection.

std::string AnimatedChange::toString() const {
  return viewDescription + " " + property + " " + from + " -> " + to;
}

// The text is a kind prefix, then the duration with "s", then the delay only when it is non-zero,
// the spring parameters, the option names in brackets, "(not animated)", and the changes separated
// by "; ".
std::string RecordedAnimation::toString() const {
  std::string out;
  switch (kind) {
    case Kind::spring:
      out = "spring ";
      break;
    case Kind::transition:
      out = "transition " + transitionView + " ";
      break;
    case Kind::named:
      out = "\"" + name + "\" ";
      break;
    case Kind::animation:
      break;
  }
  out += numberText(duration) + "s";
  if (delay != 0) out += " delay " + numberText(delay);
  if (kind == Kind::spring)
    out += " damping " + numberText(dampingRatio) + " velocity " + numberText(velocity);
  if (options != UIViewAnimationOptions::none) out += " [" + platform::toString(options) + "]";
  if (!animationsEnabled) out += " (not animated)";
  for (size_t i = 0; i < changes.size(); ++i) out += (i == 0 ? ": " : "; ") + changes[i].toString();
  return out;
}

std::vector<RecordedAnimation> recordedAnimations() {
  std::vector<RecordedAnimation> out;
  for (auto& [id, e] : state().entries) out.push_back(e.record);
  return out;
}

std::string recordedAnimationsText() {
  std::string out;
  for (auto& [id, e] : state().entries) {
    if (!out.empty()) out += "\n";
    out += e.record.toString();
  }
  return out;
}

// Running entries are kept so their timed or cancel finish still finds them; only their change
// lists are emptied.
void clearRecordedAnimations() {
  auto& s = state();
  std::erase_if(s.entries, [](const auto& p) { return p.second.record.completed; });
  for (auto& [id, e] : s.entries) e.record.changes.clear();
}

// Counts entries whose completed flag is unset, which are the ids in running.
size_t runningAnimationCount() {
  size_t n = 0;
  for (auto& [id, e] : state().entries) n += e.record.completed ? 0 : 1;
  return n;
}

// The curve sits in bits 16–17, the transition in bits 20–22, and the flags in bits 0–9. Zero
// values have empty names, so curveEaseInOut and transitionNone are never printed. Example:
// curveEaseOut|repeat is (2 << 16) | 8, which prints "curveEaseOut|repeat".
std::string toString(UIViewAnimationOptions options) {
  const unsigned raw = static_cast<unsigned>(options);
  static const char* const kFlags[] = {"layoutSubviews",
                                       "allowUserInteraction",
                                       "beginFromCurrentState",
                                       "repeat",
                                       "autoreverse",
                                       "overrideInheritedDuration",
                                       "overrideInheritedCurve",
                                       "allowAnimatedContent",
                                       "showHideTransitionViews",
                                       "overrideInheritedOptions"};
  static const char* const kCurves[] = {"", "curveEaseIn", "curveEaseOut", "curveLinear"};
  static const char* const kTransitions[] = {"",
                                             "transitionFlipFromLeft",
                                             "transitionFlipFromRight",
                                             "transitionCurlUp",
                                             "transitionCurlDown",
                                             "transitionCrossDissolve",
                                             "transitionFlipFromTop",
                                             "transitionFlipFromBottom"};
  std::string out;
  auto add = [&](const char* name) {
    if (!*name) return;
    if (!out.empty()) out += "|";
    out += name;
  };
  add(kCurves[(raw >> 16) & 3]);
  add(kTransitions[(raw >> 20) & 7]);
  for (int i = 0; i < 10; ++i) {
    if (raw & (1u << i)) add(kFlags[i]);
  }
  return out;
}

}  // namespace platform
