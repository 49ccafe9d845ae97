/*
 * Keeps two pieces of process-wide composer state: the atomic device setting, which any thread may
 * read or change, and the list of answered messages, which only the main thread touches.
 * finishWithResult records an answer once, appends a copy of the message to that list and queues
 * the delegate call on the main queue. The reset hook clears both.
 */
#include "platform/services/MFMessageComposeViewController.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

struct ComposerState {
  std::atomic<bool> canSendText{false};
  std::vector<ComposedMessage> answered;  // main thread only
};

ComposerState& state() {
  static ComposerState s;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      state().canSendText = false;
      state().answered.clear();
    });
  });
  return s;
}

}  // namespace

const char* toString(MessageComposeResult result) {
  switch (result) {
    case MessageComposeResult::cancelled:
      return "cancelled";
    case MessageComposeResult::sent:
      return "sent";
    case MessageComposeResult::failed:
      return "failed";
  }
  return "unknown";
}

std::string ComposedMessage::toString() const {
  std::string to;
  // Joins without a leading separator: recipients {"a","b"} give "a, b", and no recipients give an
  // empty string.
  for (const std::string& r : recipients) to += (to.empty() ? "" : ", ") + r;
  return std::string(platform::toString(result)) + " to " + to + ": " + body;
}

bool MFMessageComposeViewController::canSendText() {
  return state().canSendText;
}

void MFMessageComposeViewController::setCanSendText(bool canSend) {
  // exchange returns the old value, so setting the value already held posts no notification.
  if (state().canSendText.exchange(canSend) == canSend) return;
  NSNotificationCenter::defaultCenter().post(kTextMessageAvailabilityDidChangeNotification);
}

void MFMessageComposeViewController::finishWithResult(MessageComposeResult result) {
  requireMainThread("MFMessageComposeViewController::finishWithResult");
  // result_ is set before the delegate call is queued, so a second answer throws even before the
  // first has been delivered.
  if (result_) throw InputRefused("the message composer was already answered");
  result_ = result;
  state().answered.push_back(ComposedMessage{body_, recipients_, result});
  // Capturing the composer strongly keeps it alive until the queued call runs. The delegate is
  // looked up only then, so one released by that time hears nothing.
  mainQueue().async([self = sharedFromThis(), result] {
    auto& composer = static_cast<MFMessageComposeViewController&>(*self);
    if (auto delegate = composer.delegate_.lock())
      delegate->messageComposeViewControllerDidFinishWithResult(composer, result);
  });
}

std::vector<ComposedMessage> MFMessageComposeViewController::answeredMessages() {
  return state().answered;
}

}  // namespace platform
