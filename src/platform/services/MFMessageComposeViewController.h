// The text-message composer: a screen, presented by the app, where the user sends or cancels a
// prepared SMS.
//
// Models the platform's MFMessageComposeViewController as far as the app uses it: the body and
// recipients the app prepares, the delegate told of the outcome (0 cancelled, 1 sent, 2
// failed), whether the device can send text messages (canSendText, a device setting the device
// layer installs) and the notification posted when that changes.
// - The user's answer is simulated by finishWithResult (tests, the device's input). The
//   delegate hears it on the main queue, after the current task, as on the platform; a delegate
//   gone by then hears nothing. A composer is answered at most once. The composer never
//   dismisses itself (the delegate does).
// - Every answer is kept, with the message as it was when answered, for tests
//   (answeredMessages).
// - canSendText is false until the device layer (or a test) sets it; the reset hook restores
//   that and forgets the answered messages. The availability notification is posted on the
//   thread that changes the setting, with no object.
// Not modelled: sending anything anywhere, attachments, subjects, the user editing the prepared
// text or recipients, the availability of subjects and attachments, iMessage.
// Ownership: the delegate is held weakly; it normally presents the composer and outlives it.
// Thread contract: main thread only, except canSendText/setCanSendText (any thread).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {

enum class MessageComposeResult : int { cancelled = 0, sent = 1, failed = 2 };

// "cancelled", "sent", "failed".
const char* toString(MessageComposeResult result);

class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
 public:
  virtual ~MFMessageComposeViewControllerDelegate() = default;
  virtual void messageComposeViewControllerDidFinishWithResult(
      MFMessageComposeViewController& controller, MessageComposeResult result) = 0;
};

// A message as the user answered it.
struct ComposedMessage {
  std::string body;
  std::vector<std::string> recipients;
  MessageComposeResult result = MessageComposeResult::cancelled;

  // "sent to 5551234: hello" (recipients joined with ", ").
  std::string toString() const;
  bool operator==(const ComposedMessage&) const = default;
};

class MFMessageComposeViewController : public UIViewController {
 public:
  static constexpr const char* kTextMessageAvailabilityDidChangeNotification =
      "MFMessageComposeViewControllerTextMessageAvailabilityDidChangeNotification";

  // Whether the device can send text messages.
  static bool canSendText();
  // The device setting; posts the availability notification when it changes.
  static void setCanSendText(bool canSend);

  const std::string& body() const { return body_; }
  void setBody(std::string body) { body_ = std::move(body); }
  const std::vector<std::string>& recipients() const { return recipients_; }
  void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }

  std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const {
    return delegate_.lock();
  }
  void setMessageComposeDelegate(const std::shared_ptr<MFMessageComposeViewControllerDelegate>& d) {
    delegate_ = d;
  }

  // The user sends or cancels, or sending fails: the delegate is told on the main queue.
  // Throws InputRefused when this composer was already answered.
  void finishWithResult(MessageComposeResult result);
  // The answer given, if any.
  const std::optional<MessageComposeResult>& result() const { return result_; }

  // Test inspection: every answered message since the last reset, oldest first.
  static std::vector<ComposedMessage> answeredMessages();

 private:
  std::string body_;
  std::vector<std::string> recipients_;
  std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate_;
  std::optional<MessageComposeResult> result_;
};

}  // namespace platform
