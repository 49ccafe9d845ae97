// The user-defaults viewer of the developer section: every key of the user defaults with its
// value (secrets masked), and deletion of a key.
//
// The decisions (the pairs, masking, deletion) live in UserDefaultsViewerModel. The viewer reads
// the defaults when it loads and after each deletion; it does not follow later changes.
// Reached from the settings screen through the segue "show-user-defaults".
// Thread contract: main thread only.
#pragma once

#include "app/UserDefaultsViewerModel.h"
#include "platform/uikit/UITableViewController.h"

namespace platform {
class NSUserDefaults;
}

class UserDefaultsTableViewController : public platform::UITableViewController {
 public:
  UserDefaultsTableViewController();

  platform::NSUserDefaults& defaults() const { return defaults_; }
  const std::vector<UserDefaultsViewerModel::Pair>& pairs() const { return model_.pairs(); }

  void viewDidLoad() override;
  void loadPairs() { model_.loadPairs(); }

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::UITableView& table,
                             const platform::NSIndexPath& indexPath) override;
  void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                          const platform::NSIndexPath& indexPath) override;
  bool implementsCommitEditingStyle() const override { return true; }

 private:
  platform::NSUserDefaults& defaults_;
  UserDefaultsViewerModel model_;
};
