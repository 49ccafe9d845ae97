/*
 * Keeps a process-wide registry that maps a storyboard name to its scene factories and its initial
 * identifier. Registration fills the registry, and storyboardWithName hands out a storyboard only
 * for a name already present. Instantiation looks a factory up by the storyboard's name, runs it,
 * and then attaches the storyboard and calls awakeFromNib on the controller. The connect helpers
 * wire controls and table cells to segues on a weakly held controller.
 */
#include "platform/uikit/UIStoryboard.h"

#include <map>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITableViewCell.h"

namespace platform {

namespace {

struct StoryboardEntry {
  std::map<std::string, SceneFactory> scenes;
  std::string initial;
};

// The registry is a function-local static, so it exists on first use. call_once installs the reset
// hook exactly once, and that hook empties the map between tests.
std::map<std::string, StoryboardEntry>& registry() {
  static std::map<std::string, StoryboardEntry> r;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { r.clear(); }); });
  return r;
}

}  // namespace

void registerStoryboardScene(const std::string& storyboard, const std::string& identifier,
                             SceneFactory factory, bool initial) {
  requireMainThread("registerStoryboardScene");
  // operator[] creates the storyboard's entry on its first scene, which is what makes
  // storyboardWithName find it. Registering the same identifier again overwrites the factory.
  // Passing initial for a later scene moves the initial mark to it.
  auto& entry = registry()[storyboard];
  entry.scenes[identifier] = std::move(factory);
  if (initial) entry.initial = identifier;
}

bool isStoryboardSceneRegistered(const std::string& storyboard, const std::string& identifier) {
  // Uses find rather than operator[], so a query never creates an empty entry that
  // storyboardWithName would then accept.
  auto it = registry().find(storyboard);
  return it != registry().end() && it->second.scenes.count(identifier) != 0;
}

void connectSegue(UIControl& control, UIViewController& source, const std::string& identifier) {
  // A weak pointer, so the control's action does not keep the controller alive. The cast back is
  // sound because the pointer was taken from a UIViewController.
  std::weak_ptr<UIResponder> weak = source.weak_from_this();
  control.addAction(
      [weak, identifier](UIControl& sender) {
        auto controller = std::static_pointer_cast<UIViewController>(weak.lock());
        // Does nothing once the controller is gone. Otherwise the control itself, as a shared
        // view, becomes the segue's sender.
        if (controller) controller->performSegueWithIdentifier(identifier, sender.sharedFromThis());
      },
      UIControlEvents::touchUpInside);
}

void connectSelectionSegue(UITableViewCell& cell, UIViewController& source,
                           const std::string& identifier) {
  std::weak_ptr<UIResponder> weak = source.weak_from_this();
  cell.selectionAction() = [weak, identifier](UITableViewCell& sender) {
    auto controller = std::static_pointer_cast<UIViewController>(weak.lock());
    if (controller) controller->performSegueWithIdentifier(identifier, sender.sharedFromThis());
  };
}

std::shared_ptr<UIStoryboard> UIStoryboard::storyboardWithName(const std::string& name) {
  requireMainThread("UIStoryboard::storyboardWithName");
  if (registry().count(name) == 0) {
    log("Could not find a storyboard named '" + name + "' in bundle");
    return nullptr;
  }
  return std::make_shared<UIStoryboard>(Private{}, name);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiate(const std::string& identifier,
                                                            const SceneFactory& factory) {
  // shared_from_this requires that this storyboard is owned by a shared_ptr, which
  // storyboardWithName guarantees. The factory receives that pointer so its segues can instantiate
  // further scenes.
  auto self = shared_from_this();
  auto controller = factory(self);
  if (!controller) {
    log("Storyboard (" + name_ + ") scene '" + identifier + "' made no view controller");
    return nullptr;
  }
  // The storyboard is attached before awakeFromNib, so the controller can already reach it inside
  // that call.
  controller->setStoryboard(self);
  controller->awakeFromNib();
  return controller;
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(
    const std::string& identifier) {
  requireMainThread("UIStoryboard::instantiateViewControllerWithIdentifier");
  auto it = registry().find(name_);
  if (it == registry().end() || it->second.scenes.count(identifier) == 0) {
    log("Storyboard (" + name_ + ") doesn't contain a view controller with identifier '" +
        identifier + "'");
    return nullptr;
  }
  // Copy: the factory may register scenes.
  SceneFactory factory = it->second.scenes.at(identifier);
  return instantiate(identifier, factory);
}

std::shared_ptr<UIViewController> UIStoryboard::instantiateInitialViewController() {
  requireMainThread("UIStoryboard::instantiateInitialViewController");
  auto it = registry().find(name_);
  if (it == registry().end() || it->second.initial.empty()) {
    log("Storyboard (" + name_ + ") has no initial view controller");
    return nullptr;
  }
  // Looks the initial identifier up among the scenes. It was set only together with a factory in
  // registerStoryboardScene.
  SceneFactory factory = it->second.scenes.at(it->second.initial);
  return instantiate(it->second.initial, factory);
}

}  // namespace platform
