// The further information of one place: a link to its page on the web site, its e-mail
// addresses, service types, place options, payment options and restaurant group, in groups
// between separator rows, and one current campaign in the last row.
//
// The card sets `rid` before the screen's view loads ("lugar-show-more-info"); the screen reads
// the information and picks the campaign once, when its view loads (a language change retitles
// the screen only). Rows: a separator; the web site, e-mail, service types, place options and
// payment options that the place has; a separator; the restaurant group and a separator when it
// has one; the campaign when one is current. A tap on the web-site row opens the place's page
// (the deployment's "WebSite" + "/" + language + "/" + path + "/", where a path "a/b" becomes
// "a/restaurant/b"); on the e-mail row a message to the first address with the place's name as
// subject, address and subject percent-encoded so that no data adds to or cuts the link; on the
// campaign row the campaign's action. Taps never clear the row's selection. The campaign's
// picture is read and decoded off the main thread and set when ready (GuidePictures.h).
// Ownership: the scene owns the table and its prototypes ("more-info-info-cell" of class
// MoreInfoTableViewCell, "more-info-separator", "more-info-adv-cell" with tags 1 picture,
// 2 badge, 3 frame); the title label is the screen's.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Ad.h"
#include "database/ValueTypes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewController.h"
#include "ui/GuidePictures.h"

class Restaurants;

enum class MoreInfoCellType {
  website,
  email,
  serviceTypes,
  placeOptions,
  paymentOptions,
  restGroup,
  chef,
  separator,
  advertising
};

// The rows for a place's information, with or without a current campaign.
std::vector<MoreInfoCellType> moreInfoCells(const MoreInfo& info, bool hasAd);
// The place's page: the site's root (a "/" added when it lacks one), the language, the path
// (its one "/" written "/restaurant/"; each segment percent-encoded), "/". Nothing when the text
// is no valid address.
std::optional<platform::NSURL> moreInfoWebsiteURL(const std::string& root,
                                                  const std::string& language,
                                                  const std::string& path);
// "mailto:" + the address + "?subject=" + the name, each percent-encoded; without a subject
// when there is no name. Nothing when the text is no valid address.
std::optional<platform::NSURL> moreInfoMailURL(const std::string& address,
                                               const std::optional<std::string>& name);

class MoreInfoTableViewController : public platform::UITableViewController {
 public:
  static constexpr platform::CGFloat kEstimatedRowHeight = 60;

  MoreInfoTableViewController();
  ~MoreInfoTableViewController() override;

  // Set by the opener before the view loads.
  int64_t rid = -1;
  std::optional<MoreInfo> info;
  std::vector<MoreInfoCellType> cells;
  std::optional<Ad> ad;
  const std::shared_ptr<platform::UILabel> titleLabel;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setupCells();
  void localize();
  // The close button: pops the screen.
  void close();
  std::shared_ptr<platform::UITableViewCell> createAdvertisingCellFor(
      const platform::NSIndexPath& indexPath);

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

 private:
  const std::shared_ptr<Restaurants> restaurants_;
  GuidePictures pictures_;
  platform::ObserverToken languageObserver_;
};
