/*
 * Checks how a message composer reports its result, keeps its answers and tells the app whether
 * texts can be sent. Finishing a composer records the result and an entry in a process-wide log of
 * answered messages at once, but the delegate only hears of it when the main queue is drained with
 * runUntilIdle. The composer holds its delegate weakly, and its pending delivery keeps the
 * composer alive. Availability changes post a notification synchronously on whichever thread makes
 * them. resetForTests returns both the availability and the log to their starting state.
 */
#include "platform/services/MFMessageComposeViewController.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

// Records each callback as "body:result". It appends " off main" when called off the main thread,
// so comparing the recorded lines also checks which thread delivered them.
class Delegate : public MFMessageComposeViewControllerDelegate {
 public:
  void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& c,
                                                       MessageComposeResult result) override {
    heard.push_back(c.body() + ":" + toString(result) + (isMainThread() ? "" : " off main"));
  }
  std::vector<std::string> heard;
};

// Builds a composer with one recipient and the given delegate. Callers may still replace the
// recipients before finishing, as KeepsEveryAnsweredMessage does.
std::shared_ptr<MFMessageComposeViewController> composer(const std::string& body,
                                                         const std::shared_ptr<Delegate>& d) {
  auto c = std::make_shared<MFMessageComposeViewController>();
  c->setBody(body);
  c->setRecipients({"5551234"});
  c->setMessageComposeDelegate(d);
  return c;
}

TEST(MFMessageComposeViewController, EachResultReachesTheDelegateOnTheMainQueue) {
  auto delegate = std::make_shared<Delegate>();
  const std::vector<MessageComposeResult> results = {
      MessageComposeResult::cancelled, MessageComposeResult::sent, MessageComposeResult::failed};
  // Each result needs a fresh composer, because a composer that has been answered refuses a second
  // answer.
  for (MessageComposeResult result : results) {
    auto c = composer("hi", delegate);
    c->finishWithResult(result);
    // result() is set as soon as finishWithResult returns, even though the delegate has not heard
    // anything yet.
    EXPECT_EQ(c->result(), result);
  }
  EXPECT_TRUE(delegate->heard.empty());  // not inline
  // Draining the main queue delivers the three results in the order they were finished.
  runUntilIdle();
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"hi:cancelled", "hi:sent", "hi:failed"}));
  // The raw values are pinned to 0, 1 and 2, so any code that stores or compares the integers
  // keeps working.
  EXPECT_EQ(static_cast<int>(MessageComposeResult::cancelled), 0);
  EXPECT_EQ(static_cast<int>(MessageComposeResult::sent), 1);
  EXPECT_EQ(static_cast<int>(MessageComposeResult::failed), 2);
}

TEST(MFMessageComposeViewController, KeepsEveryAnsweredMessage) {
  auto delegate = std::make_shared<Delegate>();
  auto first = composer("one", delegate);
  first->setRecipients({"111", "222"});
  first->finishWithResult(MessageComposeResult::sent);
  // This temporary composer is destroyed at the end of the statement, yet its answer still reaches
  // the log.
  composer("two", delegate)->finishWithResult(MessageComposeResult::failed);
  runUntilIdle();
  std::vector<std::string> texts;
  // The log is process-wide, so this exact expectation holds only if it starts the test empty.
  for (const auto& m : MFMessageComposeViewController::answeredMessages())
    texts.push_back(m.toString());
  // Each entry reads "result to recipients: body", with the recipients joined by ", ". The first
  // entry shows the replaced recipients, not the ones composer() set.
  EXPECT_EQ(texts, (std::vector<std::string>{"sent to 111, 222: one", "failed to 5551234: two"}));
}

TEST(MFMessageComposeViewController, AComposerIsAnsweredOnce) {
  auto delegate = std::make_shared<Delegate>();
  auto c = composer("hi", delegate);
  c->finishWithResult(MessageComposeResult::sent);
  // The second answer throws, and no second delivery is queued: the delegate hears only "hi:sent".
  EXPECT_THROW(c->finishWithResult(MessageComposeResult::cancelled), InputRefused);
  runUntilIdle();
  EXPECT_EQ(delegate->heard, (std::vector<std::string>{"hi:sent"}));
}

TEST(MFMessageComposeViewController, ADelegateGoneBeforeDeliveryHearsNothing) {
  auto delegate = std::make_shared<Delegate>();
  // The weak copy lets the test prove that the composer did not take a strong reference to the
  // delegate.
  std::weak_ptr<Delegate> weak = delegate;
  auto c = composer("hi", delegate);
  c->finishWithResult(MessageComposeResult::sent);
  delegate.reset();
  EXPECT_TRUE(weak.expired());  // held weakly
  // The delivery finds its delegate gone and simply does nothing.
  runUntilIdle();
  // The composer itself may go once answered: the pending delivery keeps it.
  auto other = std::make_shared<Delegate>();
  // No one keeps this composer, yet "late:cancelled" still arrives, because the queued delivery
  // holds it.
  composer("late", other)->finishWithResult(MessageComposeResult::cancelled);
  runUntilIdle();
  EXPECT_EQ(other->heard, (std::vector<std::string>{"late:cancelled"}));
}

TEST(MFMessageComposeViewController, AvailabilityChangesAreAnnouncedOnTheChangingThread) {
  std::vector<std::string> posts;
  // A null object means the observer hears this notification from any sender.
  ObserverToken token = NSNotificationCenter::defaultCenter().addObserver(
      MFMessageComposeViewController::kTextMessageAvailabilityDidChangeNotification, nullptr,
      [&](const NSNotification& n) {
        posts.push_back(std::string(n.object ? "object" : "no object") +
                        (isMainThread() ? "" : " off main"));
      });
  EXPECT_FALSE(MFMessageComposeViewController::canSendText());
  MFMessageComposeViewController::setCanSendText(true);
  MFMessageComposeViewController::setCanSendText(true);  // unchanged: no notification
  EXPECT_TRUE(MFMessageComposeViewController::canSendText());
  // The observer runs on the changing thread during the call. So after join the post is already
  // recorded, and it is marked " off main", without running the main loop.
  std::thread([] { MFMessageComposeViewController::setCanSendText(false); }).join();
  EXPECT_FALSE(MFMessageComposeViewController::canSendText());
  // There are two posts for three calls: only actual changes are announced, and the notification
  // carries no object.
  EXPECT_EQ(posts, (std::vector<std::string>{"no object", "no object off main"}));
}

TEST(MFMessageComposeViewController, ResetRestoresTheDeviceWithoutTexts) {
  MFMessageComposeViewController::setCanSendText(true);
  auto delegate = std::make_shared<Delegate>();
  composer("hi", delegate)->finishWithResult(MessageComposeResult::sent);
  runUntilIdle();
  // After the reset the device can no longer send texts and the answered log is empty again.
  resetForTests();
  EXPECT_FALSE(MFMessageComposeViewController::canSendText());
  EXPECT_TRUE(MFMessageComposeViewController::answeredMessages().empty());
}

}  // namespace
}  // namespace platform
