/*
 * Runs the copy-in screen. Each appearance queues a new load operation, reports its attempts on
 * the status line, and waits for its loaded notification, which switches the screen to the
 * checkmark and start button. The callbacks compare the operation they came from with operation_,
 * so reports from an operation replaced since then are dropped. localize renders the four
 * instruction steps as styled markup and re-shows the last outcome.
 */
#include "updates/WTiTunesViewController.h"

#include "core/Helpers.h"
#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/UIDevice.h"
#include "text/MarkupEscaping.h"
#include "text/StringParser.h"

using platform::Localization;

namespace {

// Font rules for the markup the steps are rendered with: light 16 for body text, and the regular
// face at 16 for u and 14 for c.
constexpr const char* kStyleSheet =
    "body { font-name: OpenSans-Light; font-size: 16; }"
    "u { font-name: OpenSans; font-size: 16; }"
    "c { font-name: OpenSans; font-size: 14; }";

// The status line's localisation key for an attempt's outcome; none for an empty line.
const char* statusKey(CopyInWatch::Status status) {
  switch (status) {
    case CopyInWatch::Status::misnamed:
      return "itunes_status_misnamed";
    case CopyInWatch::Status::arriving:
      return "itunes_status_arriving";
    case CopyInWatch::Status::unreadable:
      return "itunes_status_unreadable";
    case CopyInWatch::Status::damaged:
      return "itunes_status_damaged";
    case CopyInWatch::Status::waiting:
    // waiting and opened leave the status line empty; opened shows as the checkmark instead.
    case CopyInWatch::Status::opened:
      return nullptr;
  }
  // Reached only for a value outside the listed cases.
  return nullptr;
}

}  // namespace

WTiTunesViewController::WTiTunesViewController()
    : R_(std::make_shared<const RichString>(kStyleSheet)) {}

WTiTunesViewController::~WTiTunesViewController() {
  // An operation still queued or running is cancelled along with the screen.
  if (operation_) operation_->cancel();
}

void WTiTunesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(platform::UIColor::clearColor());
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &WTiTunesViewController::localize);
  localize();
}

void WTiTunesViewController::localize() {
  const Localization& l = Localization::shared();
  const std::string first =
      replacingPlaceholder(l.localized("open_itunes_and_connect_your_DEVICE"), "{DEVICE}",
                           escapeForMarkup(platform::UIDevice::currentDevice().localizedModel()));
  const std::string steps[] = {first, l.localized("go_to_applications"),
                               l.localized("in_shared_files_click_the_app_zarbuto"),
                               l.localized("add_the_file_to_the_documents_panel")};
  const std::weak_ptr<platform::UILabel>* labels[] = {&step1, &step2, &step3, &step4};
  for (size_t i = 0; i < 4; ++i) {
    if (auto label = labels[i]->lock())
      label->setAttributedText(StringParser::render("<body>" + steps[i] + "</body>", R_));
  }
  if (auto button = cancelButton.lock())
    button->setTitle(l.localized("itunes_cancel"), platform::UIControlState::normal);
  if (auto button = startButton.lock())
    button->setTitle(l.localized("wt_start"), platform::UIControlState::normal);
  // Re-applies the last outcome, so the status line follows a language change too.
  showAttempt(lastOutcome_);
}

void WTiTunesViewController::viewWillAppear(bool animated) {
  // operation_ is replaced on every appearance. The observer and notification below compare
  // against this pointer, so an earlier operation's reports are ignored.
  operation_ = std::make_shared<LoadRestaurantsOperation>();
  UIViewController::viewWillAppear(animated);
  if (auto spinner = activityIndicator.lock()) spinner->startAnimating();
  std::weak_ptr<WTiTunesViewController> weak =
      std::static_pointer_cast<WTiTunesViewController>(sharedFromThis());
  // Used only for identity: it names the notification sender to observe and lets callbacks tell
  // this operation from later ones.
  const LoadRestaurantsOperation* current = operation_.get();
  operation_->setAttemptObserver([weak, current](const CopyInWatch::Outcome& outcome) {
    auto self = weak.lock();
    if (self && self->operation_.get() == current) self->showAttempt(outcome);
  });
  loadedObserver_ = platform::NSNotificationCenter::defaultCenter().addObserver(
      LoadRestaurantsOperation::kLoadedNotification, current,
      [weak](const platform::NSNotification& n) {
        const void* object = n.object;
        // The handler moves to the main queue before touching the screen, carrying only the sender
        // pointer and a weak reference.
        platform::mainQueue().async([weak, object] {
          if (auto self = weak.lock()) self->notificationReceived(object);
        });
      });
  copyInQueue().addOperation(operation_);
}

void WTiTunesViewController::notificationReceived(const void* operation) {
  // Checked again on the main queue, where a notification from an operation replaced in the
  // meantime is dropped.
  if (operation != operation_.get()) return;
  // Resetting the token ends the observation after the first matching report.
  loadedObserver_ = platform::ObserverToken();
  restaurantsLoaded();
}

void WTiTunesViewController::restaurantsLoaded() {
  if (auto spinner = activityIndicator.lock()) spinner->stopAnimating();
  // opened has no status key, so this clears the line. Storing it in lastOutcome_ keeps the line
  // empty after a language change.
  showAttempt({CopyInWatch::Status::opened, ""});
  if (auto mark = checkmark.lock()) mark->setHidden(false);
  if (auto button = cancelButton.lock()) {
    button->setEnabled(false);
    button->setHidden(true);
  }
  if (auto button = startButton.lock()) {
    button->setEnabled(true);
    button->setHidden(false);
  }
}

void WTiTunesViewController::showAttempt(const CopyInWatch::Outcome& outcome) {
  lastOutcome_ = outcome;
  auto label = statusLabel.lock();
  if (!label) return;
  const char* key = statusKey(outcome.status);
  label->setText(
      key ? replacingPlaceholder(Localization::shared().localized(key), "{FILE}", outcome.file)
          : std::string());
}

void WTiTunesViewController::startButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->databaseReady();
}

// The first page is told first, then the spinner stops and the operation is cancelled; operation_
// itself stays until the next appearance.
void WTiTunesViewController::cancelTouched() {
  if (auto delegate = delegate_.lock()) delegate->iTunesCanceled();
  if (auto spinner = activityIndicator.lock()) spinner->stopAnimating();
  if (operation_) operation_->cancel();
}
