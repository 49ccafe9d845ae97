// Storyboards as code: scene factories registered by storyboard name and identifier.
//
// Models the platform's UIStoryboard. The app's storyboards live in resources/storyboards/*.cpp
// as explicit registration functions (not static initialisers: a static library drops objects
// nothing refers to) that call registerStoryboardScene for every scene: a factory that builds
// the controller (with setViewBuilder for its view, outlets, cell prototypes and segues).
// UIStoryboard::storyboardWithName finds a storyboard that has at least one scene;
// instantiateViewControllerWithIdentifier runs the scene's factory, gives the controller its
// storyboard and calls its awakeFromNib. An unknown storyboard or identifier gives nothing and
// prints one console line (the platform raises; the app's code treats nothing as absent).
// The registry is process-wide; the reset hook empties it, so test fixtures register the
// storyboards they use (registration is idempotent: a scene registered again replaces the
// earlier factory).
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {

class UIStoryboard;
class UIControl;
class UITableViewCell;

// Builds a scene's controller. The storyboard is the one instantiating it (for segues that
// instantiate further scenes).
using SceneFactory =
    std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<UIStoryboard>&)>;

// Registers (or replaces) a scene. `initial` marks the storyboard's initial scene.
void registerStoryboardScene(const std::string& storyboard, const std::string& identifier,
                             SceneFactory factory, bool initial = false);
// Whether the scene is registered (tests).
bool isStoryboardSceneRegistered(const std::string& storyboard, const std::string& identifier);

// Scene factories: a tap on the control performs the controller's segue, with the control
// (std::shared_ptr<UIView>) as sender. The controller is held weakly.
void connectSegue(UIControl& control, UIViewController& source, const std::string& identifier);
// Scene factories: selecting the prototype's row performs the controller's segue, with the cell
// (std::shared_ptr<UIView>) as sender. The controller is held weakly.
void connectSelectionSegue(UITableViewCell& cell, UIViewController& source,
                           const std::string& identifier);

class UIStoryboard final : public std::enable_shared_from_this<UIStoryboard> {
 public:
  // nullptr (and a console line) when no scene of that storyboard is registered.
  static std::shared_ptr<UIStoryboard> storyboardWithName(const std::string& name);

  const std::string& name() const { return name_; }
  // nullptr and a console line when the identifier is unknown.
  std::shared_ptr<UIViewController> instantiateViewControllerWithIdentifier(
      const std::string& identifier);
  // nullptr and a console line when the storyboard has no initial scene.
  std::shared_ptr<UIViewController> instantiateInitialViewController();
  // The instantiated controller as T (nullptr when unknown or of another class).
  template <typename T>
  std::shared_ptr<T> instantiate(const std::string& identifier) {
    return std::dynamic_pointer_cast<T>(instantiateViewControllerWithIdentifier(identifier));
  }

  // Use storyboardWithName.
  struct Private {};
  UIStoryboard(Private, std::string name) : name_(std::move(name)) {}

 private:
  std::shared_ptr<UIViewController> instantiate(const std::string& identifier,
                                                const SceneFactory& factory);
  std::string name_;
};

}  // namespace platform
