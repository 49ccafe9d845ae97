// Storyboard segues: a transition from one scene to another, identified by name.
//
// Models the platform's UIStoryboardSegue and the segue kinds of storyboards. A scene factory
// adds a SegueTemplate to the source controller (UIViewController::addSegue); performing it
// makes the destination with the template's factory, creates the segue object, lets the
// source prepare (prepareForSegue) and then performs it:
// - show: pushed onto the source's navigation controller (animated as the template says), or
//   presented when the source is in none;
// - presentModally: presented with the template's presentation and transition styles when set;
// - custom: the template's perform function.
// Ownership: the segue holds both controllers while it exists.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"

namespace platform {

class UIStoryboardSegue;

enum class UIStoryboardSegueKind { show, presentModally, custom };

struct SegueTemplate {
  UIStoryboardSegueKind kind = UIStoryboardSegueKind::show;
  // Makes the destination controller (normally a storyboard instantiation).
  std::function<std::shared_ptr<UIViewController>()> destination;
  bool animated = true;
  std::optional<UIModalPresentationStyle> presentationStyle;
  std::optional<UIModalTransitionStyle> transitionStyle;
  // custom: performs the segue.
  std::function<void(UIStoryboardSegue&)> perform;
};

class UIStoryboardSegue {
 public:
  UIStoryboardSegue(std::string identifier, std::shared_ptr<UIViewController> source,
                    std::shared_ptr<UIViewController> destination)
      : identifier_(std::move(identifier)),
        source_(std::move(source)),
        destination_(std::move(destination)) {}
  virtual ~UIStoryboardSegue() = default;
  UIStoryboardSegue(const UIStoryboardSegue&) = delete;
  UIStoryboardSegue& operator=(const UIStoryboardSegue&) = delete;

  const std::string& identifier() const { return identifier_; }
  const std::shared_ptr<UIViewController>& sourceViewController() const { return source_; }
  const std::shared_ptr<UIViewController>& destinationViewController() const {
    return destination_;
  }
  template <typename T>
  std::shared_ptr<T> destinationAs() const {
    return std::dynamic_pointer_cast<T>(destination_);
  }

  virtual void perform();

  // Set by performSegueWithIdentifier from the template.
  void setTemplate(const SegueTemplate& t) { template_ = t; }

 private:
  std::string identifier_;
  std::shared_ptr<UIViewController> source_;
  std::shared_ptr<UIViewController> destination_;
  SegueTemplate template_;
};

}  // namespace platform
