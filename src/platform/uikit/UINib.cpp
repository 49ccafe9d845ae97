/*
 * Keeps a process-wide map from names to factories and builds nibs from it. registerNib overwrites
 * a name that is already registered, and nibWithName copies the factory into a new UINib, so later
 * registrations leave nibs already made unchanged. instantiateWithOwner calls the factory, then
 * walks each returned view tree and calls awakeFromNib on every view.
 */
#include "platform/uikit/UINib.h"

#include <map>
#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"

namespace platform {

namespace {

std::map<std::string, NibFactory>& nibs() {
  static std::map<std::string, NibFactory> r;
  static std::once_flag once;
  // The reset hook is installed once, on first use of the registry, and empties it so each fixture
  // starts with no nibs.
  std::call_once(once, [] { addResetHook([] { r.clear(); }); });
  return r;
}

}  // namespace

void registerNib(const std::string& name, NibFactory factory) {
  requireMainThread("registerNib");
  nibs()[name] = std::move(factory);
}

std::shared_ptr<UINib> UINib::nibWithName(const std::string& name) {
  requireMainThread("UINib::nibWithName");
  auto it = nibs().find(name);
  if (it == nibs().end()) {
    log("Could not load NIB in bundle with name '" + name + "'");
    return nullptr;
  }
  return std::make_shared<UINib>(Private{}, name, it->second);
}

std::shared_ptr<UINib> UINib::nibWithFactory(std::string name, NibFactory factory) {
  return std::make_shared<UINib>(Private{}, std::move(name), std::move(factory));
}

std::vector<std::shared_ptr<UIView>> UINib::instantiateWithOwner(UIResponder* owner) const {
  requireMainThread("UINib::instantiateWithOwner");
  auto views = factory_(owner);
  for (auto& v : views) {
    // Null entries get no awake call but are still returned.
    if (v) awakeFromNibRecursively(*v);
  }
  return views;
}

void awakeFromNibRecursively(UIView& view) {
  view.awakeFromNib();
  // The loop runs over a copy, so an awakeFromNib that adds or removes subviews does not break it;
  // a view's awake always runs before its children's.
  auto subviews = view.subviews();
  for (auto& sub : subviews) awakeFromNibRecursively(*sub);
}

}  // namespace platform
