/*
 * Drives the progress row's outlets for the info screen. Each call locks the weak outlet it needs
 * and does nothing when that view is gone. Every status line is built as markup and rendered
 * through StringParser with the cell's one style sheet. Bar fractions and progress lines come from
 * ProgressTexts.h, so the bar and the line always agree.
 */
#include "updates/ProgressCell.h"

#include "platform/foundation/Localization.h"
#include "text/MarkupEscaping.h"
#include "text/StringParser.h"
#include "updates/ProgressTexts.h"

using platform::Localization;

namespace {

// The two styles the status markup uses: p for the text, and right to align a progress line to the
// right.
constexpr const char* kStyleSheet =
    "p { font-name: OpenSans-Light; font-size: 13; line-height: 0.85; }"
    "right { align: right; }";

}  // namespace

ProgressCell::ProgressCell(std::string reuseIdentifier, platform::CGRect frame)
    : UITableViewCell(platform::UITableViewCellStyle::defaultStyle, std::move(reuseIdentifier),
                      frame),
      R_(std::make_shared<const RichString>(kStyleSheet)) {}

// localize() only reaches outlets that are connected; on a cell whose outlets are still empty, it
// sets nothing.
void ProgressCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  localize();
}

void ProgressCell::setSelected(bool selected, bool animated) {
  UITableViewCell::setSelected(selected, animated);
}

void ProgressCell::localize() {
  const Localization& l = Localization::shared();
  if (auto label = titleLabel.lock()) label->setText(l.localized("info_updating"));
  if (auto button = cancelButton.lock())
    button->setTitle(l.localized("info_cancel_update"), platform::UIControlState::normal);
}

void ProgressCell::setLabelText(const std::string& text) {
  if (auto label = titleLabel.lock()) label->setText(text);
}

void ProgressCell::enableCancelButton() {
  auto button = cancelButton.lock();
  // A button already in the wanted state is left alone, so repeated calls do not touch its alpha
  // again.
  if (!button || button->isEnabled()) return;
  button->setEnabled(true);
  button->setAlpha(1.0);
}

void ProgressCell::disableCancelButton() {
  auto button = cancelButton.lock();
  if (!button || !button->isEnabled()) return;
  button->setEnabled(false);
  button->setAlpha(kDisabledAlpha);
}

void ProgressCell::render(const std::string& markup) {
  if (auto label = statusLabel.lock()) label->setAttributedText(StringParser::render(markup, R_));
}

void ProgressCell::startDownload() {
  render("<body><p></p></body>");
  // A negative progress puts the bar in its indeterminate mode until the first report with a known
  // total.
  if (auto bar = progressView.lock()) bar->setProgress(-1.0f);
}

// For 12 300 000 of 50 000 000 bytes the bar is at 0.246 and the right-aligned line reads "12.3 /
// 50.0 MB"; with a total of -1 or 0 the bar stays indeterminate and the line reads "12.3 MB".
void ProgressCell::downloadProgress(int64_t written, int64_t total) {
  const ProgressDisplay display = downloadProgressDisplay(written, total);
  if (auto bar = progressView.lock()) bar->setProgress(display.fraction);
  render("<body><right><p>" + display.line + "</p></right></body>");
}

// For 1 of 3 statements the bar is at 0.333 and the line reads "33.3%"; without a total the line
// is empty.
void ProgressCell::patchProgress(int64_t done, int64_t total) {
  const ProgressDisplay display = patchProgressDisplay(done, total);
  if (auto bar = progressView.lock()) bar->setProgress(display.fraction);
  render("<body><right><p>" + display.line + "</p></right></body>");
}

void ProgressCell::showMsg(const std::string& text) {
  if (auto bar = progressView.lock()) bar->setProgress(0.0f);
  // Progress lines are right-aligned by their markup; a message sets the label back to the left.
  if (auto label = statusLabel.lock()) label->setTextAlignment(platform::NSTextAlignment::left);
  // The escaped text inside the character-data section is shown literally, so a "<p>" in an error
  // message appears as typed.
  render("<body><p><![CDATA[" + escapeForCData(text) + "]]></p></body>");
}

void ProgressCell::showError(const std::string& text) {
  showMsg("Error: " + text);
}

void ProgressCell::cancelButtonTouched() {
  // The bar is emptied even when no onCancel is set.
  if (auto bar = progressView.lock()) bar->setProgress(0.0f);
  if (onCancel) onCancel();
}
