// The settings screen: interface language, the SMS-subscription status, closed places, usage
// analytics and, in developer mode, the developer section with its switches and maintenance
// actions.
//
// The decisions (rows, cells, taps, switches, the developer tap rule) live in SettingsModel;
// this screen shows them and carries out what they ask. Every choice takes effect at once. A
// language tap sets the database object's language first, then the localisation helper's, whose
// notification makes every screen (this one included) apply its texts again.
// Comes from the storyboard "Info_Settings" as "settings-view-controller"; the side menu makes it
// once and keeps it.
// Thread contract: main thread only.
// Ownership: the title label is a weak outlet; the screen shares the database object.
#pragma once

#include <memory>
#include <set>

#include "app/SettingsModel.h"
#include "app/SubscribeProvincesDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewController.h"

class Restaurants;

namespace platform {
class NSUserDefaults;
class UIControl;
}

class SettingsTableViewController : public platform::UITableViewController,
                                    public SubscribeProvincesDelegate {
 public:
  // The constant the language cell's "shadow-leading-constraint" constraints have in the
  // storyboard's prototype.
  static constexpr platform::CGFloat kShadowLeadingPrototypeConstant = 15;
  static constexpr const char* kUserDefaultsSegue = "show-user-defaults";

  SettingsTableViewController();
  ~SettingsTableViewController() override;

  // Outlet.
  std::weak_ptr<platform::UILabel> titleLabel;

  platform::NSUserDefaults& defaults() const { return defaults_; }
  const std::vector<SettingsRow>& rows() const { return model_.rows(); }
  int devtaps() const { return model_.devtaps(); }
  void setDevtaps(int devtaps) { model_.setDevtaps(devtaps); }

  void viewDidLoad() override;
  void localize();
  void subscriptionChanged();
  void populateCells();
  void showMenu();

  // Table.
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

  // A switch changed.
  void toggleChanged(platform::UIControl& sender);

  // SubscribeProvincesDelegate: both bring the user back here.
  void provinceSelectionDidFinish(const std::set<int64_t>& provinces) override;
  void provinceSelectionDidCancel() override;

 private:
  void performAction(const std::string& name);
  void openProvinceSelection();
  void confirmDatabaseDeletion();

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;
  SettingsModel model_;
  platform::ObserverToken languageObserver_;
  platform::ObserverToken subscriptionObserver_;
};
