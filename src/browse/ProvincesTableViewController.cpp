/*
 * Drives the province chooser's table. viewDidLoad builds the title button and loads the list, and
 * each guide reload reloads both the list and the table. Each row shows a name and a localized
 * place count. A tap stores the province and then tells the navigation controller's delegate. The
 * title button shows the province that was stored when the list was last loaded, and tapping it
 * only dismisses the chooser.
 */
#include "browse/ProvincesTableViewController.h"

#include "browse/BrowseKeys.h"
#include "browse/ProvinceTitle.h"
#include "browse/ProvincesNavigationViewController.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UILabel.h"
#include "ui/IconFont.h"
#include "ui/SettingNotSaved.h"

using platform::NSIndexPath;
using platform::UITableView;

namespace {

// Replaces every occurrence of `what`. The search resumes after the inserted text, so a
// replacement that itself contains `what` is not scanned again. Example: "{N} places" with "{N}" →
// "3" gives "3 places".
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

ProvincesTableViewController::ProvincesTableViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(Restaurants::shared()) {}

ProvincesTableViewController::~ProvincesTableViewController() = default;

void ProvincesTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(kEstimatedRowHeight);
  // The button starts with an empty frame, and loadProvinces sizes it to its title, so the button
  // must exist before that first call.
  header_ =
      std::make_shared<platform::UIButton>(platform::CGRect{}, platform::UIButtonType::custom);
  header_->addTarget(this, &ProvincesTableViewController::close,
                     platform::UIControlEvents::touchUpInside);
  navigationItem().setTitleView(header_);
  loadProvinces();
  // On each reload the list is rebuilt before reloadData, so the row count the table asks for next
  // matches the new list.
  reloadObserver_ = observeOnMain(
      browsekeys::kRestaurantsDidReload, *this,
      [](ProvincesTableViewController& self) {
        self.loadProvinces();
        self.tableView().reloadData();
      },
      Delivery::queued);
}

void ProvincesTableViewController::loadProvinces() {
  const int64_t current = defaults_.integerForKey(browsekeys::kProvince);
  setProvinceTitle(*header_, provinceDisplayName(*restaurants_, current), IconFont::glyph14);
  header_->sizeToFit();
  list_ = ProvinceList(restaurants_->provinces());
}

void ProvincesTableViewController::close() {
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // Dismissal runs later on the main queue, outside the button's event handling; the weak
  // reference makes it do nothing if the controller is gone by then.
  platform::mainQueue().async([weak] {
    if (auto self = std::dynamic_pointer_cast<ProvincesTableViewController>(weak.lock()))
      self->dismissViewControllerAnimated(true);
  });
}

int ProvincesTableViewController::numberOfRowsInSection(UITableView&, int) {
  return static_cast<int>(list_.size());
}

std::shared_ptr<platform::UITableViewCell> ProvincesTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("province-selection-cell", indexPath);
  // at yields nothing for a row past the end of the list, such as one the table still shows after
  // a reload shrank it; such a cell is returned unfilled.
  const auto entry = list_.at(static_cast<size_t>(indexPath.row));
  if (!entry) return cell;
  if (auto name = cell->viewWithTagAs<platform::UILabel>(1)) name->setText(entry->name);
  if (auto count = cell->viewWithTagAs<platform::UILabel>(2)) {
    // One place reads in the singular ("1 place"), any other number in the plural.
    const char* key =
        entry->places == 1 ? "provinces_number_of_places_one" : "provinces_number_of_places";
    count->setText(replaceAll(platform::Localization::shared().localized(key), "{N}",
                              std::to_string(entry->places)));
  }
  return cell;
}

void ProvincesTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& indexPath) {
  const auto entry = list_.at(static_cast<size_t>(indexPath.row));
  if (!entry) return;
  auto cell = table.cellForRowAtIndexPath(indexPath);
  const platform::NSUserDefaults::SetResult saved =
      defaults_.setInteger(browsekeys::kProvince, entry->id);
  // Any result other than stored is reported to the user. After that, notWritten still goes on to
  // highlight the row and tell the delegate, while every other result stops here.
  if (saved != platform::NSUserDefaults::SetResult::stored) {
    setting_not_saved::tell(*this, saved);
    // Refused: the province stays as it was, and the list stays for another choice.
    if (saved != platform::NSUserDefaults::SetResult::notWritten) return;
  }
  if (cell) cell->contentView().setBackgroundColor(platform::UIColor::colorWithWhite(1, 0.2));
  auto* nav = dynamic_cast<ProvincesNavigationViewController*>(navigationController());
  // The delegate is reached only through a ProvincesNavigationViewController parent. Without one,
  // the choice is stored and highlighted but nobody is told, and the chooser stays open.
  if (nav && nav->provincesDelegate) nav->provincesDelegate->provinceSelected(entry->id);
}
