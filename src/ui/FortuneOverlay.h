// What the link actions need of the fortune overlay screen: its text and whether it is on
// screen. The overlay's controller (the app shell's FortunesViewController, scene
// "fortunes-view-controller" of storyboard "Main") implements it, so the shared helpers reach
// it without depending on the app shell.
// Thread contract: main thread only.
#pragma once

#include <string>

class FortuneOverlay {
 public:
  virtual ~FortuneOverlay() = default;

  // The text the overlay shows when it next appears.
  virtual const std::string& fortune() const = 0;
  virtual void setFortune(std::string fortune) = 0;
  // True from just before the overlay is shown until it has disappeared.
  virtual bool isVisible() const = 0;
};

// The storyboard and scene identifier of the fortune overlay.
inline constexpr const char* kFortunesStoryboard = "Main";
inline constexpr const char* kFortunesViewControllerIdentifier = "fortunes-view-controller";
