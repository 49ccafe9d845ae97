// The info screen: the app's and the guide's versions, the update (started, followed and
// cancelled here), the maker's contact points, rating the app and the fortunes hint.
//
// One section of nine rows (InfoCellType); only row 1 changes, between the update row and the
// progress row (ProgressCell.h, one cell kept for the screen's life). The update row shows
// "Zarbuto App v" + the bundle's short version, the guide's state (with its version) and, when
// an update is available (the guide expired, the update checker knows a newer guide, or the
// developer switch "dev-update-always-enabled"), the update button. Without an update the
// guide is called up to date (with a checkmark) only when the update checker's last check
// succeeded; while one runs the row says it checks, and when none succeeded it says the check
// could not be made, and the console says why (UpdateChecker::sayWhyNotChecked). A tap on the row
// asks the update checker to check (at most every 10 s after a successful one); a newer date it
// stores under "newest-database-known", and every check starting or ending, reload the table. The
// update button starts the downloader's update and shows the progress row; the screen is the
// downloader's delegate from the time its view loads. Every final report of the downloader brings
// the progress cell's cancel button back; errors stay on the progress row, under the title
// "info_updating" (not one that says the guide is being installed), until the person cancels,
// which cancels the downloader and brings the update row back. Once the update installs its guide
// (a patch is applied, a whole guide is moved into place) it can no longer be cancelled: the cancel
// button is disabled, and a cancel the downloader refuses keeps the progress row, saying that the
// guide is being installed. A whole new guide is reloaded here. When a source of the update could
// not deliver its guide (downloadSourceFailed), the update row says so under its status, naming
// the first source that failed and, once the update installed the guide of the next source, that
// this one was taken; the line stays until the next update starts.
// Thread contract: main thread only.
// Ownership: created once by the side menu, which keeps it; the downloader holds it as its
// delegate. It shares the database object and refers to the downloader weakly; its observers end
// with it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewController.h"
#include "updates/DownloaderDelegate.h"
#include "updates/ProgressCell.h"
#include "updates/UpdateOffer.h"

class Downloader;
class Restaurants;

enum class InfoCellType : uint8_t {
  versionHeader,
  update,
  progress,
  contactHeader,
  website,
  email,
  socialNetworks,
  separator,
  rateApp,
  shake,
};

class InfoTableViewController : public platform::UITableViewController, public DownloaderDelegate {
 public:
  static constexpr int kUpdateButtonTag = 258;
  static constexpr double kManualCheckInterval = 10.0;

  InfoTableViewController();
  ~InfoTableViewController() override;

  // Outlet: the title label.
  std::weak_ptr<platform::UILabel> titleLabel;

  // A progress message the screen may be given; the screen itself neither sets nor reads it.
  std::string progressMsg;

  void viewDidLoad() override;
  // Reloads the table (the rows stay).
  void reload();
  void localize();
  void showMenu();
  void showDownloadError(const std::string& text);

  int numberOfSectionsInTableView(platform::UITableView&) override { return 1; }
  int numberOfRowsInSection(platform::UITableView& tableView, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& tableView, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& tableView,
                               const platform::NSIndexPath& indexPath) override;

  void updateButtonTouched();
  void showProgressCell();
  void cancelButtonTouched();
  void showInfoCell();
  void facebookButtonTouched(platform::UIControl& sender);
  void twitterButtonTouched(platform::UIControl& sender);
  void googlePlusButtonTouched(platform::UIControl& sender);

  // --- DownloaderDelegate.
  void downloadDidFinishWithError(const platform::NSError& error) override;
  void downloadProgress(int64_t written, int64_t total) override;
  void downloadInstalling() override;
  void downloadDidComplete() override;
  void downloadingPatch() override {}
  void patchStarted() override;
  void patchProgress(int64_t done, int64_t total) override;
  void patchSuceeded() override;
  void patchFailed(const std::string& message) override;
  void downloadUpToDate() override;
  void downloadSourceFailed(const UpdateSourceFailure& failure) override;

  const std::vector<InfoCellType>& cells() const { return cells_; }
  const std::shared_ptr<ProgressCell>& progressCell() const { return progressCell_; }

 private:
  void setupCells();
  void updateProgressRow(InfoCellType kind, platform::UITableViewRowAnimation leaving,
                         platform::UITableViewRowAnimation arriving);
  void fillUpdateCell(platform::UITableViewCell& cell);
  // Whether an update is offered and what the update row says (UpdateOffer.h).
  UpdateOffer updateOffer();
  // Enables the progress cell's cancel button, shows "Error: " + text, reloads row 2.
  void showError(const std::string& text);
  // The update installs its guide: no cancel offered, and the title says so.
  void showInstalling();
  void openSocialPage(platform::UIControl& sender, const std::string& settingName);
  static void openAddress(const std::string& address);

  const std::shared_ptr<Restaurants> restaurants_;
  // Weak: the downloader holds this screen as its delegate.
  const std::weak_ptr<Downloader> downloader_;
  std::vector<InfoCellType> cells_;
  std::shared_ptr<ProgressCell> progressCell_;
  platform::ObserverToken languageObserver_;
  platform::ObserverToken reloadObserver_;
  platform::ObserverToken newestKnownObserver_;
  platform::ObserverToken checkObserver_;
  // The first source of the update that failed (with the source it went on with, the last one),
  // and whether the update then installed that source's guide.
  std::optional<UpdateSourceFailure> sourceFailure_;
  bool nextSourceTaken_ = false;
};
