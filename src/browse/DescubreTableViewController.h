// The discover list: the search screen's tab of the current province's promoted places and the
// guide's current campaigns, in large picture rows.
//
// Rows (DiscoverRows.h): the promotions in the order the database gives them (a new random
// order each time) with a campaign after every second one, the other campaigns at the end. A
// promotion row shows the place's picture under a dark gradient with its name and a subtitle of
// its first cuisine and address (guide texts shown whole, whatever markup characters they hold);
// a tap opens the place's card (segue "show-lugar"). A campaign row shows the campaign's picture;
// a tap performs its action through the shared link actions (mail, web page, call, or the tip
// in the fortunes overlay). A picture that is missing or does not decode leaves the row without
// one. Rows are W×150/320 (promotions) and W×154/324 (campaigns) high for a table W wide. As the
// list scrolls, the visible promotion pictures slide inside their rows together, from minus half
// their travel at the top to plus half at the bottom.
// The rows are built when the view loads and again on a change of language, of province or
// closed-places setting ("ZarbutoReloadRestaurants") and after the guide reloads; each rebuild
// empties the picture cache (one picture per row, kept until the next rebuild). After a reload
// the rows are read off the main thread (the notification reaches every screen in one main-queue
// task) and shown once read; the list keeps its rows until then, and while it is on screen the
// reading is work an answer waits for (ScreenWork's places). A read that lasts shows the list's
// loading state (ListLoading.h: after a moment, or at once when a person's answer is given while
// it goes on) instead of the earlier guide's rows. A rebuild asked for meanwhile wins: rows read
// for an earlier one are dropped. A row's picture is read and decoded off the main
// thread (GuidePictures.h): the row shows none until it is ready, and a picture of a rebuilt
// list, or one that arrives after its row's view was given another row, is never shown.
// Analytics: "ADV Campaigns"/"Show"/"Promo"/ad_id each time a campaign row is configured,
// "ADV Campaigns"/"Action"/"Promo"/ad_id on its tap, "Navigation"/"Tapped"/"Promo"/1 when a
// promotion opens its card.
// Thread contract: main thread only (notifications from other threads hop to the main queue).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "browse/DiscoverRows.h"
#include "browse/ListLoading.h"
#include "core/Ad.h"
#include "database/ValueTypes.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITableViewController.h"
#include "text/RichString.h"
#include "ui/GuidePictures.h"

class Restaurants;

class DescubreTableViewController : public platform::UITableViewController {
 public:
  static constexpr const char* kPromoCell = "promo-cell";
  static constexpr const char* kAdCell = "ad-cell";
  static constexpr const char* kShowLugar = "show-lugar";

  DescubreTableViewController();
  ~DescubreTableViewController() override;

  const std::vector<Promo>& promos() const { return promos_; }
  const std::vector<Ad>& ads() const { return ads_; }
  const std::vector<DiscoverRow>& rows() const { return rows_; }
  bool showsLoading() const { return loading_.showing(); }
  size_t cachedPictures() const { return img_cache_.size(); }

  void viewDidLoad() override;
  // Empties the picture cache, rebuilds the rows, titles the tab and reloads the table.
  void reload();
  // Rebuilds promos, ads and rows from the database; the table is not touched.
  void loadRows();
  // After the guide reloaded: reads promos and ads off the main thread, then empties the picture
  // cache, shows the rows and titles the tab as reload() does (see the header comment).
  void reloadFromGuide();

  std::shared_ptr<platform::UITableViewCell> promoCell(size_t index,
                                                       const platform::NSIndexPath& indexPath);
  std::shared_ptr<platform::UITableViewCell> adCell(size_t index,
                                                    const platform::NSIndexPath& indexPath);

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  platform::CGFloat heightForRowAtIndexPath(platform::UITableView& table,
                                            const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;
  void scrollViewDidScroll(platform::UIScrollView& scrollView) override;
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;

 private:
  // Shows the row's picture in `view`: the cached one, or the one `read` gives once decoded,
  // sized for a view `width` points wide (and then cached).
  void showPicture(const std::shared_ptr<platform::UIImageView>& view, int row,
                   platform::CGFloat width, std::function<std::vector<uint8_t>()> read);
  // Rows of rebuild `rebuild` are shown: the loading state ends if it showed.
  void rowsShown(uint64_t rebuild);
  // Shows or hides the loading state, the table reloaded.
  void showLoading(bool loading);

  const std::shared_ptr<const RichString> R_;
  const std::shared_ptr<Restaurants> restaurants_;
  platform::NSUserDefaults& defaults_;
  std::vector<Promo> promos_;
  std::vector<Ad> ads_;
  std::vector<DiscoverRow> rows_;
  // Rebuilds asked for: rows read off the main thread for an earlier one are not shown.
  uint64_t rebuilds_ = 0;
  ListLoading loading_;
  ListSpinner spinner_;
  std::shared_ptr<void> lateLook_;  // shows the loading state when the rows are late
  std::map<int, std::shared_ptr<const platform::UIImage>> img_cache_;
  GuidePictures pictures_;
  std::vector<platform::ObserverToken> observers_;
};
