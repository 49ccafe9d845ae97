// The storyboard "Filtros": the filters sheet ("filters-view-controller"), a 185-point panel at
// the right edge with its title, the three pane buttons with their dots, the pane container,
// "clear all" and the filter button; and its panes, the list filter
// ("location-filter-view-controller") and the price filter ("price-filter-view-controller"),
// with their row prototypes.
#include "SceneBuilding.h"
#include "browse/FilterTableViewController.h"
#include "browse/FiltersViewController.h"
#include "browse/PriceFilterTableViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/RightToLeftAnimator.h"

using namespace platform;
using namespace scenes;

namespace {

// The storyboard name is taken from FiltersViewController's own constant, so the scenes are
// registered under the name that class declares.
constexpr const char* kFiltrosStoryboard = FiltersViewController::kStoryboard;
// Every frame in this file is laid out against this width, so the sheet, its panes and their rows
// all match the sliding panel.
constexpr CGFloat kFiltrosWidth = RightToLeftAnimator::kPanelWidth;
constexpr CGFloat kFiltrosRowHeight = 44;
// The sheet from top to bottom: the title at 24; the pane buttons from 56 in steps of 30 (56, 86,
// 116, the last ending at 144); the pane container from 150; and a 96-point footer. The footer
// holds "clear all" (8 down, 36 high) and the 48-point filter button at the bottom.
constexpr CGFloat kPaneTop = 150;
constexpr CGFloat kFooterHeight = 96;
constexpr CGFloat kDotSize = 8;

std::string localizedInFiltros(const char* key) {
  return Localization::shared().localized(key);
}

// List-pane row: an icon label (tag 1) at the left, the text (tag 2) beside it, and a one-point
// separator along the bottom edge.
std::shared_ptr<UITableViewCell> makeListCell() {
  auto cell = makeCell(FilterTableViewController::kCellIdentifier, kFiltrosRowHeight);
  // The frame is set to the panel width so the row matches its panel-wide separator.
  cell->setFrame(CGRect::make(0, 0, kFiltrosWidth, kFiltrosRowHeight));
  UIView& content = cell->contentView();
  addLabel(content, CGRect::make(8, 12, 20, 20), 1, "Zarbuto-Icons", 16);
  addLabel(content, CGRect::make(32, 4, kFiltrosWidth - 40, 36), 2, "OpenSans", 13);
  auto separator = addView(content, CGRect::make(0, kFiltrosRowHeight - 1, kFiltrosWidth, 1));
  separator->setBackgroundColor(Globals::colourF0ede8());
  // The separator's leading constraint starts at 35, just past the icon column, and is named with
  // the constant FilterTableViewController declares.
  addConstraint(content, separator.get(), NSLayoutAttribute::leading, 35,
                FilterTableViewController::kSeparatorConstraint);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makePriceCell() {
  auto cell = makeCell(PriceFilterTableViewController::kCellIdentifier, kFiltrosRowHeight);
  cell->setFrame(CGRect::make(0, 0, kFiltrosWidth, kFiltrosRowHeight));
  UIView& content = cell->contentView();
  // Price rows swap the list rows' tags: the text is tag 1 and the icon tag 2. Tags 3 and 4 are
  // two 4 × 12 bars at x 16, covering the row's top 12 and bottom 12 points, above and below the
  // icon.
  addLabel(content, CGRect::make(32, 4, kFiltrosWidth - 40, 36), 1, "OpenSans", 13);
  addLabel(content, CGRect::make(8, 12, 20, 20), 2, "Zarbuto-Icons", 16);
  addView(content, CGRect::make(16, 0, 4, 12), 3);
  addView(content, CGRect::make(16, 32, 4, 12), 4);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// Builds either pane the same way. The identifier is kept as a raw pointer, so it must outlive the
// builder, as the static identifiers passed below do. The table is six rows tall: 6 × 44 = 264
// points.
template <typename Pane>
std::shared_ptr<UIViewController> makePane(const char* identifier,
                                           std::function<std::shared_ptr<UITableViewCell>()> cell) {
  auto pane = std::make_shared<Pane>();
  pane->setViewBuilder([identifier, cell](UIViewController&) -> std::shared_ptr<UIView> {
    auto table =
        std::make_shared<UITableView>(CGRect::make(0, 0, kFiltrosWidth, kFiltrosRowHeight * 6));
    table->setRowHeight(kFiltrosRowHeight);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    table->registerCellFactory(identifier, cell, true);
    return table;
  });
  return pane;
}

std::shared_ptr<UIViewController> makeSheet(const std::shared_ptr<UIStoryboard>&) {
  auto sheet = std::make_shared<FiltersViewController>();
  sheet->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    // The cast holds because this builder is only set on the FiltersViewController made above. The
    // targets below point at that controller without owning it.
    auto& screen = static_cast<FiltersViewController&>(controller);
    const CGFloat height = screenBounds().size.height;
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, kFiltrosWidth, height));
    root->setBackgroundColor(UIColor::whiteColor());
    // The background behind the controls closes the sheet.
    auto background = addView(*root, root->bounds());
    background->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        &screen, &FiltersViewController::backgroundTouched));
    screen.filtersLabel = addLabel(*root, CGRect::make(12, 24, kFiltrosWidth - 24, 26), 0,
                                   "OpenSans-Semibold", 17, Globals::colour5e190b());
    // Each entry holds references to the controller's own weak fields, so the loop fills
    // locationButton, cuisinesDot and the rest directly.
    struct Pane {
      std::weak_ptr<UIButton>& button;
      std::weak_ptr<UILabel>& dot;
      const char* title;
      void (FiltersViewController::*action)();
    };
    const Pane panes[] = {
        {screen.locationButton, screen.locationDot, "filters_location",
         &FiltersViewController::locationTouched},
        {screen.cuisinesButton, screen.cuisinesDot, "filters_cuisines",
         &FiltersViewController::cuisinesTouched},
        {screen.priceButton, screen.priceDot, "filters_price",
         &FiltersViewController::priceTouched},
    };
    CGFloat y = 56;
    for (const Pane& pane : panes) {
      auto button = addButton(*root, CGRect::make(12, y, kFiltrosWidth - 40, 28));
      button->setTitle(localizedInFiltros(pane.title), UIControlState::normal);
      button->addTarget(&screen, pane.action, UIControlEvents::touchUpInside);
      pane.button = button;
      // Each 8-point dot sits 22 points from the right edge and 10 below its button's top, at y
      // 66, 96 and 126.
      auto dot = addLabel(*root, CGRect::make(kFiltrosWidth - 22, y + 10, kDotSize, kDotSize), 0,
                          "OpenSans", 6);
      dot->setText("\u25cf");
      dot->setTextColor(Globals::colour94cf3c());
      dot->setBackgroundColor(Globals::colour94cf3c());
      pane.dot = dot;
      y += 30;
    }
    auto container =
        addView(*root, CGRect::make(0, kPaneTop, kFiltrosWidth, height - kPaneTop - kFooterHeight));
    container->setClipsToBounds(true);
    screen.containerView = container;
    auto clear =
        addButton(*root, CGRect::make(12, height - kFooterHeight + 8, kFiltrosWidth - 24, 36));
    clear->setTitleColor(Globals::colourA29476(), UIControlState::normal);
    clear->addTarget(&screen, &FiltersViewController::clearAllFilters,
                     UIControlEvents::touchUpInside);
    screen.clearAllButton = clear;
    // The filter button fills the footer's bottom 48 points. The clear button above ends at height
    // − 52, leaving 4 points between them.
    auto filter = addButton(*root, CGRect::make(0, height - 48, kFiltrosWidth, 48));
    filter->setBackgroundColor(Globals::colour68B213());
    filter->setTitleColor(UIColor::whiteColor(), UIControlState::normal);
    filter->addTarget(&screen, &FiltersViewController::filterButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.filterButton = filter;
    return root;
  });
  return sheet;
}

}  // namespace

// Registers one sheet and two panes; the panes' lambdas ignore the storyboard argument.
void registerFiltrosStoryboard() {
  registerStoryboardScene(kFiltrosStoryboard, FiltersViewController::kScene, makeSheet);
  registerStoryboardScene(kFiltrosStoryboard, FiltersViewController::kListPaneScene,
                          [](const std::shared_ptr<UIStoryboard>&) {
                            return makePane<FilterTableViewController>(
                                FilterTableViewController::kCellIdentifier, makeListCell);
                          });
  registerStoryboardScene(kFiltrosStoryboard, FiltersViewController::kPricePaneScene,
                          [](const std::shared_ptr<UIStoryboard>&) {
                            return makePane<PriceFilterTableViewController>(
                                PriceFilterTableViewController::kCellIdentifier, makePriceCell);
                          });
}
