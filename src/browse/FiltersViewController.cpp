/*
 * Runs the filters sheet. viewDidLoad builds the three panes from the storyboard, seeds them from
 * `filters` and the stored province, and wires each pane's callback back through a weak reference.
 * Each callback writes its set into the shared `filters`, refreshes the dots and the clear-all
 * button, and reports through the delegate while `apply` is true. The tab actions only swap which
 * pane's view fills the container and recolour the buttons.
 */
#include "browse/FiltersViewController.h"

#include "browse/BrowseKeys.h"
#include "core/MainThreadObserver.h"
#include "database/Province.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIStoryboard.h"
#include "ui/Globals.h"

using platform::UIControlState;

namespace {

template <typename T>
std::shared_ptr<T> instantiatePane(const std::shared_ptr<platform::UIStoryboard>& storyboard,
                                   const char* identifier) {
  // A missing storyboard yields null, which viewDidLoad handles like a missing scene.
  return storyboard ? storyboard->instantiate<T>(identifier) : nullptr;
}

}  // namespace

FiltersViewController::FiltersViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(Restaurants::shared()) {}

FiltersViewController::~FiltersViewController() = default;

void FiltersViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The municipalities and cuisines panes are two instances of one scene, filled differently
  // below.
  locationVC_ = instantiatePane<FilterTableViewController>(storyboard(), kListPaneScene);
  cuisinesVC_ = instantiatePane<FilterTableViewController>(storyboard(), kListPaneScene);
  priceVC_ = instantiatePane<PriceFilterTableViewController>(storyboard(), kPricePaneScene);
  // If any one pane is missing the sheet stays bare; the actions and clearAllFilters check the
  // pane pointers for that case.
  if (!locationVC_ || !cuisinesVC_ || !priceVC_) {
    platform::log("FiltersViewController: the storyboard lacks the filter panes");
    return;
  }
  // Callbacks hold the sheet weakly, so panes the sheet owns form no cycle back to it. A callback
  // that arrives after the sheet is gone does nothing.
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  auto relay = [weak](void (FiltersViewController::*method)(const std::set<int64_t>&)) {
    return [weak, method](const std::set<int64_t>& ids) {
      if (auto sheet = std::dynamic_pointer_cast<FiltersViewController>(weak.lock()))
        (sheet.get()->*method)(ids);
    };
  };

  // An unknown province leaves the location pane with no entries, so only its all row shows.
  const auto province = restaurants_->province(defaults_.integerForKey(browsekeys::kProvince));
  locationVC_->entries = province ? province->municipalities : std::map<int64_t, std::string>{};
  locationVC_->selected = filters->municipalities;
  locationVC_->updateCallback = relay(&FiltersViewController::updateMunicipalities);
  cuisinesVC_->entries = restaurants_->cuisineNames();
  cuisinesVC_->selected = filters->cuisines;
  cuisinesVC_->updateCallback = relay(&FiltersViewController::updateCuisines);
  priceVC_->updateCallback = relay(&FiltersViewController::updatePriceRank);
  priceVC_->selectPrices(filters->prices);
  addChildViewController(locationVC_);
  addChildViewController(cuisinesVC_);
  addChildViewController(priceVC_);

  // Each dot is made round with a corner radius of half its width: an 8-point dot gets radius 4.
  for (const auto& dot : {locationDot.lock(), cuisinesDot.lock(), priceDot.lock()}) {
    if (!dot) continue;
    dot->layer().setCornerRadius(dot->frame().width() / 2);
    dot->setClipsToBounds(true);
  }
  updateUI();
  // The sheet opens on the location pane, with its button highlighted.
  if (auto button = locationButton.lock()) highlightButton(*button);
  showView(locationVC_->view());

  // The sheet retitles on each language change; the immediate call covers the current language.
  languageObserver_ = observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                    &FiltersViewController::localize);
  localize();
}

void FiltersViewController::localize() {
  const platform::Localization& l = platform::Localization::shared();
  if (auto label = filtersLabel.lock()) label->setText(l.localized("filters_title"));
  if (auto button = clearAllButton.lock())
    button->setTitle(l.localized("filters_clear_all"), UIControlState::normal);
  if (auto button = filterButton.lock())
    button->setTitle(l.localized("filters_filter_action"), UIControlState::normal);
}

void FiltersViewController::updateUI() {
  auto show = [](const std::weak_ptr<platform::UILabel>& dot, bool on) {
    if (auto view = dot.lock()) view->setHidden(!on);
  };
  show(locationDot, !filters->municipalities.empty());
  show(cuisinesDot, !filters->cuisines.empty());
  show(priceDot, !filters->prices.empty());
  if (auto button = clearAllButton.lock()) button->setHidden(filters->isEmpty());
}

void FiltersViewController::highlightButton(platform::UIButton& button) {
  for (const auto& each : {locationButton.lock(), cuisinesButton.lock(), priceButton.lock()}) {
    if (each) each->setTitleColor(Globals::colourA29476(), UIControlState::normal);
  }
  button.setTitleColor(Globals::colour68B213(), UIControlState::normal);
}

void FiltersViewController::showView(const std::shared_ptr<platform::UIView>& view) {
  auto container = containerView.lock();
  // Replaces whatever pane was showing by removing the container's subviews and its own
  // constraints. It then frames the new view to the container's bounds.
  if (!container || !view) return;
  const auto subviews = container->subviews();
  for (const auto& sub : subviews) sub->removeFromSuperview();
  const auto constraints = container->constraints();
  for (const auto& constraint : constraints) container->removeConstraint(constraint.get());
  container->addSubview(view);
  const platform::CGRect bounds = container->bounds();
  view->setFrame(platform::CGRect::make(0, 0, bounds.width(), bounds.height()));
}

void FiltersViewController::locationTouched() {
  if (!locationVC_) return;
  if (auto button = locationButton.lock()) highlightButton(*button);
  showView(locationVC_->view());
}

void FiltersViewController::cuisinesTouched() {
  if (!cuisinesVC_) return;
  if (auto button = cuisinesButton.lock()) highlightButton(*button);
  showView(cuisinesVC_->view());
}

void FiltersViewController::priceTouched() {
  if (!priceVC_) return;
  if (auto button = priceButton.lock()) highlightButton(*button);
  showView(priceVC_->view());
}

void FiltersViewController::changed() {
  updateUI();
  // Every pane change refreshes the dots, but the delegate hears of it only while apply is true
  // and a delegate is set.
  if (apply && filtersDelegate) filtersDelegate->filtersChanged(filters);
}

void FiltersViewController::updateMunicipalities(const std::set<int64_t>& ids) {
  filters->municipalities = ids;
  changed();
}

void FiltersViewController::updateCuisines(const std::set<int64_t>& ids) {
  filters->cuisines = ids;
  changed();
}

void FiltersViewController::updatePriceRank(const std::set<int64_t>& ids) {
  filters->prices = ids;
  changed();
}

void FiltersViewController::clearAllFilters() {
  if (!locationVC_ || !cuisinesVC_ || !priceVC_) return;
  // The two list panes report synchronously from clear(), so with apply off those reports only
  // store and redraw. apply is back on before the price pane clears, so its report reaches the
  // delegate with all three sets already emptied.
  apply = false;
  locationVC_->clear();
  cuisinesVC_->clear();
  apply = true;
  priceVC_->clear();
}

void FiltersViewController::filterButtonTouched() {
  // Closing reports nothing, because every change was already reported as it happened.
  dismissViewControllerAnimated(true);
}

void FiltersViewController::backgroundTouched() {
  dismissViewControllerAnimated(true);
}
