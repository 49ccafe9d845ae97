// A test fixture for the app shell's screens: a fresh data container with the test guide key,
// the app's storyboards registered, a phone whose carrier and text ability the test sets, the
// recording shell services (the platform's services are tested on their own), and helpers to launch
// the app as the process entry does. Header-only: it needs the whole app, which only the app's test
// programs link. Thread contract: main thread of the test.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "app/ShellServices.h"
#include "app/Subscription.h"
#include "core/SharedQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "storyboards/AppStoryboards.h"
#include "support/GuideFixture.h"
#include "support/RecordingShellServices.h"
#include "updates/InstallUpdateMachinery.h"

namespace test {

// A phone with a carrier country code (nothing: no SIM) that can or cannot send texts; it
// answers MFMessageComposeViewController's setting for the text ability.
class FakePhone final : public PhoneCapabilities {
 public:
  explicit FakePhone(std::optional<std::string> countryCode)
      : countryCode_(std::move(countryCode)) {}
  std::optional<Carrier> subscriberCellularProvider() const override {
    if (!countryCode_) return std::nullopt;
    return Carrier{*countryCode_};
  }
  bool canSendText() const override {
    return platform::MFMessageComposeViewController::canSendText();
  }

 private:
  std::optional<std::string> countryCode_;
};

class AppShellTest : public GuideTest {
 protected:
  AppShellTest() {
    registerAppStoryboards();
    installUpdateMachinery();
    services_ = std::make_shared<RecordingShellServices>();
    setShellServices(services_);
  }

  // A phone on the subscription's network that can send texts (or not).
  void useSubscribingPhone(bool canSubscribe = true) {
    Subscription::setPhoneCapabilities(std::make_shared<FakePhone>("368"));
    platform::MFMessageComposeViewController::setCanSendText(canSubscribe);
  }

  RecordingShellServices& services() { return *services_; }

  // Launches the app as the process entry does, with the app's window; returns the delegate.
  std::shared_ptr<AppDelegate> launch() {
    auto delegate = std::make_shared<AppDelegate>();
    launchApp(delegate);
    platform::runUntilIdle();
    return delegate;
  }

  // Puts the platform back in its initial state with a new empty container, for tables of
  // cases that each launch the app.
  void startOver() {
    platform::resetForTests();
    caseContainer_.reset();  // first: its end points the container back at the default home
    caseContainer_ = std::make_unique<ScopedContainer>();
    platform::overrideDeploymentSettingForTests("GuideKey", kTestGuideKey);
    registerAppStoryboards();
    installUpdateMachinery();
    services_ = std::make_shared<RecordingShellServices>();
    setShellServices(services_);
  }

  // Lets every animation and transition finish.
  void settle(double seconds = 2) { platform::advance(seconds); }

  // Finishes the work on the shared operation queue (the screens' queues and guide pictures run
  // on it) and the main-queue tasks it posts, as often as they hand over to each other; does
  // not move the clock.
  static void finishWork() {
    for (;;) {
      sharedOperationQueue().waitUntilAllOperationsAreFinished();
      const std::optional<double> next = platform::nextMainDeadline();
      if (!next || *next > platform::now()) return;
      platform::runUntilIdle();
    }
  }

 private:
  std::shared_ptr<RecordingShellServices> services_;
  std::unique_ptr<ScopedContainer> caseContainer_;
};

}  // namespace test
