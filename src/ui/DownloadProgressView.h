// A progress bar with an indeterminate mode.
//
// While no amount of work can be shown (a negative progress), a bar one third as wide as the
// view, the bouncer, slides from one end to the other and back, one second a leg, over and
// over; any other progress hides the bouncer and shows the value (a value that is not a number
// counts as 0). A running loop ends by itself at the end of the leg during which the bouncer
// was hidden. It also ends when the view leaves its window or a leg's animation ends unfinished,
// and starts again when the view enters a window while the bouncer is shown, away from the end
// where the bouncer stopped (every leg moves it).
// The bouncer takes the progress tint colour (the tint colour when that is unset) once, when
// the view is set up; a scene that sets the progress tint after making the bar calls
// setupBouncer again.
// Ownership: owned like any view (shared_ptr); the bouncer is a subview. The animation
// completions hold the view weakly.
// Thread contract: main thread only; callers switch to the main queue before setProgress.
#pragma once

#include <memory>

#include "platform/uikit/UIProgressView.h"

class DownloadProgressView : public platform::UIProgressView {
 public:
  // The end of the bar the bouncer moves towards.
  enum class Direction { right, left };

  explicit DownloadProgressView(platform::CGRect frame = platform::CGRect::make(0, 0, 150, 2));

  // Colours the bouncer, gives it the first third of the bounds, hides it and adds it.
  void setupBouncer();
  // One leg of the indeterminate animation towards `direction`.
  void bounce(Direction direction);

  // p < 0: indeterminate (bouncer shown, the loop started unless running, progress 0);
  // otherwise determinate (bouncer hidden, progress p).
  using UIProgressView::setProgress;
  void setProgress(float progress, bool animated) override;

  platform::UIView& bouncer() const { return *bouncer_; }
  // Whether a bounce loop is running.
  bool bouncing() const { return bouncing_; }
  void setBouncing(bool bouncing) { bouncing_ = bouncing; }

  void didMoveToWindow() override;

 private:
  std::shared_ptr<platform::UIView> bouncer_;
  bool bouncing_ = false;
};
