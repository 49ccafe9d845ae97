// Nibs as code: factories that build a nib's top-level views, registered by name.
//
// Models the platform's UINib. resources/storyboards/*.cpp register each nib the app names
// ("SearchBarView", "RestaurantCard", …) with registerNib; UINib::nibWithName finds it (nothing
// and a console line for an unknown name); instantiateWithOwner builds the top-level views,
// lets the factory connect the owner's outlets, and calls awakeFromNib on every view built.
// The registry is process-wide and emptied by the reset hook (fixtures register what they use).
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {

// Builds the nib's top-level views; `owner` (may be null) is the File's Owner whose outlets
// the factory connects.
using NibFactory = std::function<std::vector<std::shared_ptr<UIView>>(UIResponder* owner)>;

void registerNib(const std::string& name, NibFactory factory);

class UINib final {
 public:
  // nullptr and a console line when no nib of that name is registered.
  static std::shared_ptr<UINib> nibWithName(const std::string& name);
  // A nib over a factory that is not registered by name.
  static std::shared_ptr<UINib> nibWithFactory(std::string name, NibFactory factory);

  const std::string& name() const { return name_; }
  std::vector<std::shared_ptr<UIView>> instantiateWithOwner(UIResponder* owner) const;

  struct Private {};
  UINib(Private, std::string name, NibFactory factory)
      : name_(std::move(name)), factory_(std::move(factory)) {}

 private:
  std::string name_;
  NibFactory factory_;
};

// Calls awakeFromNib on the view and all its descendants (parents first).
void awakeFromNibRecursively(UIView& view);

}  // namespace platform
