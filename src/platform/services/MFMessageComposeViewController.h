// The text-message composer: a screen, presented by the app, where the user sends or cancels a
// prepared SMS.
//
// Models the platform's MFMessageComposeViewController as far as the app uses it: the body and
// recipients the app prepares, the delegate told of the outcome, whether the device can send
// text messages (canSendText, a device setting), and the notification posted when that
// changes. The user's answer is simulated by finishWithResult (tests, the device's input), which
// tells the delegate; the composer never dismisses itself (the delegate does).
// Not modelled: attachments, subjects, editing of the prepared text by the user.
// Ownership: the delegate is held weakly; it normally presents the composer and outlives it.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {

enum class MessageComposeResult : int { cancelled = 0, sent = 1, failed = 2 };

class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
 public:
  virtual ~MFMessageComposeViewControllerDelegate() = default;
  virtual void messageComposeViewControllerDidFinishWithResult(
      MFMessageComposeViewController& controller, MessageComposeResult result) = 0;
};

class MFMessageComposeViewController : public UIViewController {
 public:
  static constexpr const char* kTextMessageAvailabilityDidChangeNotification =
      "MFMessageComposeViewControllerTextMessageAvailabilityDidChangeNotification";

  // Whether the device can send text messages (false until set; the reset hook restores that).
  static bool canSendText();
  // The device setting; posts the availability notification (no object) when it changes.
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

  // The user sends or cancels, or sending fails: tells the delegate.
  void finishWithResult(MessageComposeResult result);

 private:
  std::string body_;
  std::vector<std::string> recipients_;
  std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate_;
};

}  // namespace platform
