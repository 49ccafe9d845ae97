#include "platform/services/MFMessageComposeViewController.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

bool& canSendTextSetting() {
  static bool canSend = [] {
    addResetHook([] { canSendTextSetting() = false; });
    return false;
  }();
  return canSend;
}

}  // namespace

bool MFMessageComposeViewController::canSendText() {
  return canSendTextSetting();
}

void MFMessageComposeViewController::setCanSendText(bool canSend) {
  if (canSendTextSetting() == canSend) return;
  canSendTextSetting() = canSend;
  NSNotificationCenter::defaultCenter().post(kTextMessageAvailabilityDidChangeNotification);
}

void MFMessageComposeViewController::finishWithResult(MessageComposeResult result) {
  auto keepAlive = sharedFromThis();
  if (auto delegate = delegate_.lock())
    delegate->messageComposeViewControllerDidFinishWithResult(*this, result);
}

}  // namespace platform
