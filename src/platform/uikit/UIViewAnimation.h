// Test inspection of view animations.
//
// Every animation the app starts (UIView animateWithDuration…, the spring variant,
// transitionWithView, begin/commitAnimations, and the transitions of controllers) is recorded
// with its kind, duration, delay, options and the property changes its block made (view,
// property, from, to as text). The changes are applied to the model at once. The completion
// runs on the main queue: with finished = true once the manual clock has passed delay +
// duration (advance()), or with finished = false when one of its views leaves its window or its
// layer's animations are removed first. A repeating animation completes only when removed. An
// animation started inside another's completion records which one it continues.
// Not modelled: intermediate values, curves' shapes, additive blending, key-frame animations.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {

struct AnimatedChange {
  std::weak_ptr<UIView> view;
  std::string viewDescription;  // UIView::debugDescription() when the change was made
  std::string property;         // "frame", "center", "alpha", "backgroundColor", …
  std::string from;
  std::string to;

  // "UILabel tag 2 alpha 0 -> 1".
  std::string toString() const;
};

struct RecordedAnimation {
  enum class Kind { animation, spring, transition, named };

  uint64_t id = 0;
  Kind kind = Kind::animation;
  std::string name;  // beginAnimations' name; "" otherwise
  double duration = 0;
  double delay = 0;
  UIViewAnimationOptions options = UIViewAnimationOptions::none;
  CGFloat dampingRatio = 0;    // spring only
  CGFloat velocity = 0;        // spring only
  std::string transitionView;  // transitionWithView's view description
  bool animationsEnabled = true;
  double startTime = 0;  // process clock when the block ran
  std::vector<AnimatedChange> changes;
  bool completed = false;  // the completion has run (or there was none and the end passed)
  bool finished = false;   // the finished flag it ran with
  // The animation whose completion started this one (0 when none): a chain such as a bar that
  // bounces to and fro, each leg started when the last one ends.
  uint64_t continues = 0;

  // "0.3s [curveLinear] UIView tag 1 alpha 0 -> 1; …" (delay and name when set).
  std::string toString() const;
};

// Every animation recorded since the last reset, oldest first.
std::vector<RecordedAnimation> recordedAnimations();
// The recorded animations as toString() lines joined with "\n".
std::string recordedAnimationsText();
void clearRecordedAnimations();
// Animations whose completion has not run yet.
size_t runningAnimationCount();
// The names of the options set in a mask, e.g. "curveLinear|allowUserInteraction".
std::string toString(UIViewAnimationOptions options);

}  // namespace platform
