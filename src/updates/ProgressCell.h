// The info screen's progress row: shown in place of the update row while an update runs.
//
// A title line ("info_updating", or "info_applying_patches" while a patch is applied), a bar
// with an indeterminate mode, a status line in styled text (the megabytes received and
// expected, the percentage of a patch applied, or a message) and a cancel button. The bar and
// the line follow ProgressTexts.h: an unknown total (or 0) keeps the bar indeterminate and
// shows what is known. Messages travel inside a character-data section, so markup in them is
// shown as it is ("Error: " + text for errors). The cancel button, disabled at alpha 0.75 while a
// patch is applied, empties the bar and runs onCancel. The cell never talks to the downloader:
// the info screen drives it.
// Thread contract: main thread only.
// Ownership: owned by its table and kept by the info screen; outlets are weak references into
// the cell; onCancel is owned by the cell (the info screen gives it a weak reference to itself).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "text/RichString.h"
#include "ui/DownloadProgressView.h"

class ProgressCell : public platform::UITableViewCell {
 public:
  static constexpr double kDisabledAlpha = 0.75;

  explicit ProgressCell(std::string reuseIdentifier = "info-progress-cell",
                        platform::CGRect frame = platform::CGRect::make(0, 0, 320, 100));

  // Outlets.
  std::weak_ptr<platform::UILabel> titleLabel;
  std::weak_ptr<DownloadProgressView> progressView;
  std::weak_ptr<platform::UILabel> statusLabel;
  std::weak_ptr<platform::UIButton> cancelButton;

  std::function<void()> onCancel;

  void awakeFromNib() override;
  void setSelected(bool selected, bool animated) override;

  virtual void enableCancelButton();
  virtual void disableCancelButton();
  virtual void localize();
  virtual void setLabelText(const std::string& text);
  // An empty status line and the indeterminate bar.
  virtual void startDownload();
  virtual void cancelButtonTouched();
  virtual void downloadProgress(int64_t written, int64_t total);
  virtual void patchProgress(int64_t done, int64_t total);
  // The message, left-aligned, with an empty bar.
  virtual void showMsg(const std::string& text);
  virtual void showError(const std::string& text);

 private:
  void render(const std::string& markup);

  const std::shared_ptr<const RichString> R_;
};
