/*
 * Builds the further-information screen of one place. viewDidLoad calls setupCells, which reads
 * the place's information and the current campaign and turns them into cells, a list of row kinds;
 * the row count, cell and tap methods all index that list by row number. The free functions build
 * the row list and the web and mail links without needing a view. The campaign row loads its
 * picture through pictures_ and sends a "Show" event each time it is built; a tap on it sends
 * "Action" and runs the campaign's link action.
 */
#include "card/MoreInfoTableViewController.h"

#include "app/ShellServices.h"
#include "card/CampaignPicture.h"
#include "card/MoreInfoTableViewCell.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/LinkActions.h"
#include "ui/OpaqueNavigationBar.h"

using platform::Localization;
using platform::NSIndexPath;
using platform::UITableView;

namespace {

// Joins with ", ": {"a", "b", "c"} gives "a, b, c", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

// Splits at every separator and keeps empty pieces: "a/b" gives {"a", "b"}, and "a//b" gives {"a",
// "", "b"}. The result always holds at least one piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// Sent only when the shell has a default tracker; the category and label are fixed, and only the
// action and the campaign's image id vary.
void sendCampaignEvent(const char* action, int64_t imageId) {
  ShellServices& services = shellServices();
  if (services.hasDefaultTracker())
    services.sendAnalyticsEvent({"ADV Campaigns", action, "+Info", imageId});
}

}  // namespace

std::vector<MoreInfoCellType> moreInfoCells(const MoreInfo& info, bool hasAd) {
  using T = MoreInfoCellType;
  // The first and second separators are always added. A place with a web site, e-mails and a
  // group, shown with a campaign, gives: separator, website, email, separator, restGroup,
  // separator, advertising.
  std::vector<T> cells{T::separator};
  if (!info.website.empty()) cells.push_back(T::website);
  if (!info.emails.empty()) cells.push_back(T::email);
  if (!info.service_types.empty()) cells.push_back(T::serviceTypes);
  if (!info.place_options.empty()) cells.push_back(T::placeOptions);
  if (!info.payment_options.empty()) cells.push_back(T::paymentOptions);
  cells.push_back(T::separator);
  if (!info.rest_group.empty()) {
    cells.push_back(T::restGroup);
    cells.push_back(T::separator);
  }
  if (hasAd) cells.push_back(T::advertising);
  return cells;
}

std::optional<platform::NSURL> moreInfoWebsiteURL(const std::string& root,
                                                  const std::string& language,
                                                  const std::string& path) {
  std::vector<std::string> segments = split(path, '/');
  // Only a two-segment path gets the extra segment: "lisboa/casa" becomes
  // "lisboa/restaurant/casa", while paths of one or three segments stay as they are.
  if (segments.size() == 2) segments.insert(segments.begin() + 1, "restaurant");
  std::string text = root;
  // The root gets a trailing "/" only when it lacks one, so a root that already ends in "/" is not
  // doubled.
  if (text.empty() || text.back() != '/') text += '/';
  text += platform::percentEncodePathComponent(language) + "/";
  for (size_t i = 0; i < segments.size(); ++i)
    text += (i ? "/" : "") + platform::percentEncodePathComponent(segments[i]);
  // With language "pt" and path "lisboa/casa", the text is root + "pt/lisboa/restaurant/casa/";
  // URLWithString gives nothing when the text does not parse.
  return platform::NSURL::URLWithString(text + "/");
}

std::optional<platform::NSURL> moreInfoMailURL(const std::string& address,
                                               const std::optional<std::string>& name) {
  std::string text = "mailto:" + platform::percentEncodePathComponent(address);
  // The subject uses query-component encoding, so an "&" or "?" in the name stays inside the
  // subject.
  if (name) text += "?subject=" + platform::percentEncodeQueryComponent(*name);
  return platform::NSURL::URLWithString(text);
}

MoreInfoTableViewController::MoreInfoTableViewController()
    : titleLabel(std::make_shared<platform::UILabel>()), restaurants_(Restaurants::shared()) {}

MoreInfoTableViewController::~MoreInfoTableViewController() = default;

void MoreInfoTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // The tapped row stays selected, also when the screen comes back.
  setClearsSelectionOnViewWillAppear(false);
  UITableView& table = tableView();
  table.setRowHeight(platform::UITableViewAutomaticDimension);
  table.setEstimatedRowHeight(kEstimatedRowHeight);

  titleLabel->setFont(Globals::lightFont());
  titleLabel->setTextAlignment(platform::NSTextAlignment::center);
  titleLabel->setTextColor(platform::UIColor::whiteColor());
  navigationItem().setTitleView(titleLabel);
  if (auto item = navigationItem().leftBarButtonItem()) {
    item->setTitle(std::string(IconFont::back) + "   ");
    platform::NSAttributes attributes;
    attributes.font = Globals::iconFont();
    item->setTitleTextAttributes(attributes, platform::UIControlState::normal);
    item->setTarget(this, &MoreInfoTableViewController::close);
  }
  setupCells();
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &MoreInfoTableViewController::localize);
  localize();
}

void MoreInfoTableViewController::setupCells() {
  // The information and the campaign are read once, here.
  info = restaurants_->moreInfo(rid);
  ad = restaurants_->ads();
  const auto rows = moreInfoCells(*info, ad.has_value());
  // Appends rather than replaces, so a second call would list every row twice; viewDidLoad is the
  // one caller.
  cells.insert(cells.end(), rows.begin(), rows.end());
}

void MoreInfoTableViewController::localize() {
  titleLabel->setText(Localization::shared().localized("moreinfo_title"));
  titleLabel->sizeToFit();
}

void MoreInfoTableViewController::viewWillAppear(bool animated) {
  UITableViewController::viewWillAppear(animated);
  showOpaqueNavigationBar(*this);
}

void MoreInfoTableViewController::close() {
  if (platform::UINavigationController* nav = navigationController())
    nav->popViewControllerAnimated(true);
}

int MoreInfoTableViewController::numberOfRowsInSection(UITableView&, int) {
  // A single section whose rows are exactly the entries of cells.
  return static_cast<int>(cells.size());
}

std::shared_ptr<platform::UITableViewCell> MoreInfoTableViewController::createAdvertisingCellFor(
    const NSIndexPath& indexPath) {
  auto cell = tableView().dequeueReusableCellWithIdentifier("more-info-adv-cell", indexPath);
  // Without a campaign, the prototype is returned as dequeued, with no picture or badge.
  if (!ad) return cell;
  if (auto picture = cell->viewWithTagAs<platform::UIImageView>(1))
    loadCampaignPicture(pictures_, restaurants_, ad->image_id, picture);
  if (auto badge = cell->viewWithTagAs<platform::UILabel>(2))
    badge->setText(Localization::shared().localized("discover_ad_badge"));
  // The view tagged 3 gets corners of radius 4 and clips its content to them.
  if (auto frame = cell->viewWithTag(3)) {
    frame->layer().setCornerRadius(4);
    frame->setClipsToBounds(true);
  }
  // Sent on every build of the row, so scrolling the row back into view sends it again.
  sendCampaignEvent("Show", ad->image_id);
  return cell;
}

std::shared_ptr<platform::UITableViewCell> MoreInfoTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  using T = MoreInfoCellType;
  const T kind = cells[static_cast<size_t>(indexPath.row)];
  if (kind == T::advertising) return createAdvertisingCellFor(indexPath);
  if (kind == T::separator)
    return table.dequeueReusableCellWithIdentifier("more-info-separator", indexPath);
  auto dequeued = table.dequeueReusableCellWithIdentifier("more-info-info-cell", indexPath);
  auto cell = std::dynamic_pointer_cast<MoreInfoTableViewCell>(dequeued);
  if (!cell || !info) return dequeued;  // a fault of the scene
  auto header = cell->headerLabel.lock();
  auto value = cell->label.lock();
  // Reused cells keep the old text, so the optional label is cleared first.
  if (auto optional = cell->optionalLabel.lock()) optional->setText(std::string());
  cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::none);
  // The value takes the header's colour, which undoes the link colour left behind by a reused link
  // row.
  if (value && header) value->setTextColor(header->textColor());
  const size_t next = static_cast<size_t>(indexPath.row) + 1;
  // A row is last when the next row is a separator or there is no next row. In separator, website,
  // email, separator, the email row is last and its shadow runs full width; the website row is
  // not.
  cell->setLast(next >= cells.size() || cells[next] == T::separator);

  const Localization& l = Localization::shared();
  std::string headerKey;
  std::string text;
  bool link = false;
  // The web-site row shows the place's name, not its address. Only the web-site and e-mail rows
  // are links; chef, separator and advertising set nothing here.
  switch (kind) {
    case T::website:
      headerKey = "moreinfo_website_header";
      text = info->name;
      link = true;
      break;
    case T::email:
      headerKey = "moreinfo_email_header";
      text = joined(info->emails);
      link = true;
      break;
    case T::serviceTypes:
      headerKey = "moreinfo_service_types_header";
      text = joined(info->service_types);
      break;
    case T::placeOptions:
      headerKey = "moreinfo_place_options_header";
      text = joined(info->place_options);
      break;
    case T::paymentOptions:
      headerKey = "moreinfo_payment_options_header";
      text = joined(info->payment_options);
      break;
    case T::restGroup:
      headerKey = "moreinfo_rest_group_header";
      text = info->rest_group;
      break;
    case T::chef:
    case T::separator:
    case T::advertising:
      break;
  }
  if (header) header->setText(l.localized(headerKey));
  if (value) {
    value->setText(text);
    if (link) value->setTextColor(Globals::colourD95b43());
  }
  // Only link rows get the default selection highlight; all other rows keep none.
  if (link) cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::defaultStyle);
  return cell;
}

void MoreInfoTableViewController::didSelectRowAtIndexPath(UITableView&,
                                                          const NSIndexPath& indexPath) {
  using T = MoreInfoCellType;
  const T kind = cells[static_cast<size_t>(indexPath.row)];
  std::optional<platform::NSURL> url;
  // The page address is built from the deployment's "WebSite" setting, the current language and
  // the place's path.
  if (kind == T::website && info) {
    url = moreInfoWebsiteURL(platform::deploymentSetting("WebSite"),
                             Localization::shared().currentLanguage(), info->website);
  } else if (kind == T::email && info && !info->emails.empty()) {
    std::optional<std::string> name;
    // The subject is the place's name from its brief; with no brief, or an empty name, the message
    // has no subject.
    if (auto brief = restaurants_->brief(rid); brief && !brief->name.empty()) name = brief->name;
    url = moreInfoMailURL(info->emails.front(), name);
  } else if (kind == T::advertising && ad) {
    sendCampaignEvent("Action", ad->image_id);
    handleLinkAction(*ad, this);
    // The campaign row returns here; its link action decides what opens, and no URL is opened
    // below.
    return;
  }
  // When a URL could not be built, or the row is not a link, the tap does nothing.
  if (url) platform::UIApplication::sharedApplication().openURL(*url);
}
