// Test helpers for screens on the user-interface stand-in: a window to show a controller in,
// and a log of appearance callbacks.
// Header-only, so test programs that do not use the user-interface stand-in need not link it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace testing_support {

// A key, visible window of the main screen's size whose root is `root`. The caller keeps the
// window (the application does not own it).
inline std::shared_ptr<platform::UIWindow> showInWindow(
    std::shared_ptr<platform::UIViewController> root) {
  auto window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
  window->setRootViewController(std::move(root));
  window->makeKeyAndVisible();
  return window;
}

// Lines such as "A viewWillAppear animated", in call order.
struct CallLog {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  // The lines joined with "; " (then cleared).
  std::string take() {
    std::string out;
    for (auto& l : lines) out += (out.empty() ? "" : "; ") + l;
    lines.clear();
    return out;
  }
};

// A controller that logs its lifecycle callbacks into a shared log under its name.
class RecordingViewController : public platform::UIViewController {
 public:
  RecordingViewController(std::string name, std::shared_ptr<CallLog> log)
      : name_(std::move(name)), log_(std::move(log)) {
    setTitle(name_);
  }
  void viewDidLoad() override { log_->add(name_ + " viewDidLoad"); }
  void viewWillAppear(bool a) override { log_->add(name_ + " viewWillAppear" + flag(a)); }
  void viewDidAppear(bool a) override { log_->add(name_ + " viewDidAppear" + flag(a)); }
  void viewWillDisappear(bool a) override { log_->add(name_ + " viewWillDisappear" + flag(a)); }
  void viewDidDisappear(bool a) override { log_->add(name_ + " viewDidDisappear" + flag(a)); }
  void didMoveToParentViewController(platform::UIViewController* parent) override {
    log_->add(name_ + " didMoveToParent " + (parent ? "parent" : "nil"));
  }
  const std::string& name() const { return name_; }

 private:
  static std::string flag(bool animated) { return animated ? " animated" : ""; }
  std::string name_;
  std::shared_ptr<CallLog> log_;
};

}  // namespace testing_support
