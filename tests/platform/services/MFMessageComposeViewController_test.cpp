#include "platform/services/MFMessageComposeViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"

namespace platform {
namespace {

class Delegate : public MFMessageComposeViewControllerDelegate {
 public:
  void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& c,
                                                       MessageComposeResult result) override {
    results.push_back(c.body() + ":" + std::to_string(static_cast<int>(result)));
  }
  std::vector<std::string> results;
};

TEST(MFMessageComposeViewController, TellsItsDelegateTheOutcome) {
  auto composer = std::make_shared<MFMessageComposeViewController>();
  auto delegate = std::make_shared<Delegate>();
  composer->setBody("hi");
  composer->setRecipients({"123"});
  composer->setMessageComposeDelegate(delegate);
  composer->finishWithResult(MessageComposeResult::sent);
  composer->finishWithResult(MessageComposeResult::cancelled);
  EXPECT_EQ(delegate->results, (std::vector<std::string>{"hi:1", "hi:0"}));
  delegate.reset();
  composer->finishWithResult(MessageComposeResult::failed);  // a gone delegate hears nothing
}

TEST(MFMessageComposeViewController, AvailabilityChangesAreAnnounced) {
  int posts = 0;
  ObserverToken token = NSNotificationCenter::defaultCenter().addObserver(
      MFMessageComposeViewController::kTextMessageAvailabilityDidChangeNotification, nullptr,
      [&](const NSNotification&) { ++posts; });
  EXPECT_FALSE(MFMessageComposeViewController::canSendText());
  MFMessageComposeViewController::setCanSendText(true);
  MFMessageComposeViewController::setCanSendText(true);
  EXPECT_TRUE(MFMessageComposeViewController::canSendText());
  MFMessageComposeViewController::setCanSendText(false);
  EXPECT_EQ(posts, 2);
}

}  // namespace
}  // namespace platform
