// A percent-driven interactive transition that remembers the context it was started with.
//
// No transitioning delegate of the app offers it as an interaction controller, so every
// transition runs non-interactively; it is kept for screens that may drive one.
// Ownership: `context` is valid only while its transition runs; `presentingController` is held
// strongly (nothing sets it).
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class InteractiveAnimator : public platform::UIPercentDrivenInteractiveTransition {
 public:
  InteractiveAnimator() = default;

  void startInteractiveTransition(
      platform::UIViewControllerContextTransitioning& context) override {
    UIPercentDrivenInteractiveTransition::startInteractiveTransition(context);
    context_ = &context;
  }

  platform::UIViewControllerContextTransitioning* context() const { return context_; }
  void setContext(platform::UIViewControllerContextTransitioning* context) { context_ = context; }
  const std::shared_ptr<platform::UIViewController>& presentingController() const {
    return presentingController_;
  }
  void setPresentingController(std::shared_ptr<platform::UIViewController> controller) {
    presentingController_ = std::move(controller);
  }

 private:
  platform::UIViewControllerContextTransitioning* context_ = nullptr;
  std::shared_ptr<platform::UIViewController> presentingController_;
};
