// The storyboard "Buscar": the search screen with its three tabs and the province chooser behind
// its title ("present-provinces" to "provinces-nav-controller"), the places list on its own
// ("lugares-table-view-controller", for my places), and the nibs the browsing screens load:
// "RestaurantCard" (the place row) and "SearchBarView" (the search bar).
#include "SceneBuilding.h"
#include "browse/BuscarViewController.h"
#include "browse/DescubreTableViewCell.h"
#include "browse/DescubreTableViewController.h"
#include "browse/LugaresTableViewCell.h"
#include "browse/LugaresTableViewController.h"
#include "browse/OfertasTableViewController.h"
#include "browse/ProvincesNavigationViewController.h"
#include "browse/ProvincesTableViewController.h"
#include "browse/SearchBarView.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/GradientView.h"
#include "ui/IconFont.h"
#include "ui/MenuButton.h"

using namespace platform;
using namespace scenes;

namespace {

constexpr const char* kBuscarStoryboard = "Buscar";
// Height of a place row. The card's frame and the places table's row height both use it, so the
// two agree.
constexpr CGFloat kBuscarRowHeight = 80;

// Looks the key up in the shared localization and returns the text for the current language.
std::string localizedInBuscar(const char* key) {
  return Localization::shared().localized(key);
}

// The place row: picture, name, cuisines, address, warning, points badge, arrow and minus icon.
std::vector<std::shared_ptr<UIView>> makeRestaurantCard(UIResponder*) {
  // The card takes the screen width once, when it is built. On a 320-point screen the name,
  // cuisines and address labels start at x 106 and are 170 points wide (320 − 150). The warning
  // icon and the points badge sit at 256 and the arrow at 296.
  auto cell = std::make_shared<LugaresTableViewCell>(
      LugaresTableViewController::kRowIdentifier,
      CGRect::make(0, 0, screenBounds().size.width, kBuscarRowHeight));
  UIView& content = cell->contentView();
  const CGFloat width = screenBounds().size.width;
  // The minus button is at the row's left edge and is 30 points wide. The picture starts at 38,
  // just past the button plus a gap.
  auto minus = addButton(content, CGRect::make(0, 25, 30, 30));
  minus->setTitle(std::string("−"), UIControlState::normal);
  minus->setTitleColor(Globals::colourRed(), UIControlState::normal);
  cell->minusIcon = minus;
  auto image = std::make_shared<UIImageView>(CGRect::make(38, 10, 60, 60));
  content.addSubview(image);
  cell->restImage = image;
  cell->restName =
      addLabel(content, CGRect::make(106, 6, width - 150, 22), 0, "OpenSans-Semibold", 15);
  cell->cuisines = addLabel(content, CGRect::make(106, 30, width - 150, 20), 0, "OpenSans", 13);
  cell->address =
      addLabel(content, CGRect::make(106, 52, width - 150, 20), 0, "OpenSans-Light", 12);
  // Right-hand column: the warning icon above the points badge, both at width − 64, and the arrow
  // 24 points in from the right edge.
  cell->warningLabel = addLabel(content, CGRect::make(width - 64, 8, 20, 20), 0, "Zarbuto-Icons",
                                16, Globals::colourFdad0e());
  auto points = addLabel(content, CGRect::make(width - 64, 30, 30, 20), 0, "OpenSans-Semibold", 11,
                         UIColor::whiteColor());
  points->setBackgroundColor(Globals::colour68B213());
  cell->points = points;
  cell->rightArrow = addLabel(content, CGRect::make(width - 24, 30, 16, 20), 0, "OpenSans", 18,
                              Globals::colourA29476());
  // The field is a weak pointer, so it is locked to set the text; the label has just been added to
  // the content view.
  cell->rightArrow.lock()->setText("›");
  // The five constraints are stored in the cell's fields under their names, with these starting
  // constants: points width 30 and 4 to the arrow, minus width 30 and leading 0, and the content's
  // trailing space 0.
  cell->pointsWidthConstraint =
      addConstraint(content, points.get(), NSLayoutAttribute::width, 30, "points-width");
  cell->pointsArrowSpaceConstraint =
      addConstraint(content, points.get(), NSLayoutAttribute::trailing, 4, "points-arrow-space");
  cell->minusIconWidthConstraint =
      addConstraint(content, minus.get(), NSLayoutAttribute::width, 30, "minus-width");
  cell->minusIconLeadingSpaceConstraint =
      addConstraint(content, minus.get(), NSLayoutAttribute::leading, 0, "minus-leading");
  cell->trailingSpaceConstraint =
      addConstraint(content, &content, NSLayoutAttribute::trailing, 0, "trailing-space");
  // A nib yields a list of top-level views; this one holds just the cell.
  return {cell};
}

// The search bar: the search field, with its clear button while editing.
std::vector<std::shared_ptr<UIView>> makeSearchBar(UIResponder*) {
  // The bar and its field share one 240 × 30 frame. The field's flexible width lets it follow the
  // bar when the bar is resized.
  auto bar = std::make_shared<SearchBarView>(CGRect::make(0, 0, 240, 30));
  auto field = std::make_shared<UITextField>(CGRect::make(0, 0, 240, 30));
  field->setPlaceholder(localizedInBuscar("search_placeholder"));
  field->setClearButtonMode(UITextFieldViewMode::whileEditing);
  field->setReturnKeyType(UIReturnKeyType::search);
  field->setBackgroundColor(UIColor::whiteColor());
  field->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
  bar->addSubview(field);
  bar->textField = field;
  return {bar};
}

// Builds the places list. It serves as the search screen's second tab and, on its own, as the
// "lugares-table-view-controller" scene.
std::shared_ptr<LugaresTableViewController> makeLugares() {
  auto lugares = std::make_shared<LugaresTableViewController>();
  lugares->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    // The cast holds because this builder is only set on the LugaresTableViewController made just
    // above.
    auto& list = static_cast<LugaresTableViewController&>(controller);
    auto table = std::make_shared<UITableView>(screenBounds());
    table->setRowHeight(kBuscarRowHeight);
    table->setSectionIndexColor(Globals::colourD95b43());
    table->setSectionIndexBackgroundColor(UIColor::clearColor());
    // The hint covers the whole screen with one centred light label, 120 points down and 30 points
    // in from each side (width − 60).
    auto hint = std::make_shared<UIView>(screenBounds());
    auto text = addLabel(*hint, CGRect::make(30, 120, screenBounds().size.width - 60, 80), 0,
                         "OpenSans-Light", 17, Globals::colourA29476());
    text->setTextAlignment(NSTextAlignment::center);
    text->setText(localizedInBuscar("search_fewer_filters"));
    table->setBackgroundView(hint);  // the list puts it there too; the table keeps it
    list.fewerFilters = hint;
    return table;
  });
  return lugares;
}

// The card a promotion or a place row opens ("show-lugar").
SegueTemplate showLugar() {
  // The destination is a factory, not a controller. It looks up the storyboard "Lugar" each time
  // it is called, so that storyboard only needs to be registered by then. If the storyboard is not
  // found, the destination is null.
  SegueTemplate segue;
  segue.kind = UIStoryboardSegueKind::show;
  segue.destination = []() -> std::shared_ptr<UIViewController> {
    auto board = UIStoryboard::storyboardWithName("Lugar");
    return board ? board->instantiateViewControllerWithIdentifier("lugar-view-controller")
                 : nullptr;
  };
  return segue;
}

// A badge at the top left of a discover row.
void addBadge(UIView& content, std::weak_ptr<UILabel>& label, std::weak_ptr<UIView>& view) {
  // The badge is 80 × 18 at the row's top left. Its label is inset 4 points and is 72 wide,
  // leaving 4 on each side. Both weak fields are out-parameters, filled in for the caller's cell.
  auto badge = addView(content, CGRect::make(8, 8, 80, 18));
  badge->setBackgroundColor(Globals::colourD95b43());
  label = addLabel(*badge, CGRect::make(4, 0, 72, 18), 0, "OpenSans-Semibold", 10,
                   UIColor::whiteColor());
  view = badge;
}

std::shared_ptr<DescubreTableViewController> makeDescubre() {
  auto list = std::make_shared<DescubreTableViewController>();
  list->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    // Both row kinds are sized from the screen width, read once when the view is built; the
    // factories capture it by value.
    auto table = std::make_shared<UITableView>(screenBounds());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    const CGFloat width = screenBounds().size.width;
    // Promotion rows keep a 320 × 150 ratio: 150 points high on a 320-point screen, about 175.8 on
    // a 375-point one.
    const CGFloat promoHeight = width * 150 / 320;
    // The factory holds the controller as a raw pointer, so the table and the cells it makes must
    // not outlive this controller.
    auto* source = &controller;
    table->registerCellFactory(
        DescubreTableViewController::kPromoCell,
        [width, promoHeight, source] {
          auto cell = std::make_shared<DescubreTableViewCell>(
              UITableViewCellStyle::defaultStyle, DescubreTableViewController::kPromoCell,
              CGRect::make(0, 0, width, promoHeight));
          UIView& content = cell->contentView();
          // The clipping view is exactly the row's size. The picture sits at y −20 and is
          // promoHeight + 40 high, so up to 20 points of movement each way stay hidden.
          auto clip = addView(content, CGRect::make(0, 0, width, promoHeight));
          clip->setClipsToBounds(true);
          cell->parallaxView = clip;
          // The picture is taller than its row, so it can slide as the list scrolls.
          auto picture =
              std::make_shared<UIImageView>(CGRect::make(0, -20, width, promoHeight + 40));
          picture->setContentMode(UIViewContentMode::scaleAspectFill);
          clip->addSubview(picture);
          cell->pictureView = picture;
          // The picture's vertical-centre constraint starts at 0. It is kept in the cell so its
          // constant can move the picture inside the clipping view.
          cell->parallaxYConstraint =
              addConstraint(*clip, picture.get(), NSLayoutAttribute::centerY, 0, "parallax-y");
          auto gradient = std::make_shared<GradientView>(CGRect::make(0, 0, width, promoHeight));
          content.addSubview(gradient);
          cell->gradientView = gradient;
          // The title and subtitle sit over the gradient at the row's bottom, 56 and 28 points up,
          // each 12 points in from both sides.
          cell->titleLabel = addLabel(content, CGRect::make(12, promoHeight - 56, width - 24, 26),
                                      0, "OpenSans-Bold", 18, UIColor::whiteColor());
          cell->subtitleLabel =
              addLabel(content, CGRect::make(12, promoHeight - 28, width - 24, 20), 0, "OpenSans",
                       12, UIColor::whiteColor());
          addBadge(content, cell->badgeLabel, cell->badgeView);
          // Selecting a promotion row performs kShowLugar on the list controller; that segue is
          // added after the view builder, below.
          connectSelectionSegue(*cell, *source, DescubreTableViewController::kShowLugar);
          return cell;
        },
        true);
    table->registerCellFactory(
        DescubreTableViewController::kAdCell,
        [width] {
          // Ad rows keep a 324 × 154 ratio. On a 320-point screen that is about 152.1 high, and
          // the picture, inset 2 points, is 316 × 148.1 and scaled to fit rather than cropped.
          const CGFloat height = width * 154 / 324;
          auto cell = std::make_shared<AdTableViewCell>(UITableViewCellStyle::defaultStyle,
                                                        DescubreTableViewController::kAdCell,
                                                        CGRect::make(0, 0, width, height));
          auto picture = std::make_shared<UIImageView>(CGRect::make(2, 2, width - 4, height - 4));
          picture->setContentMode(UIViewContentMode::scaleAspectFit);
          cell->contentView().addSubview(picture);
          cell->adImageView = picture;
          addBadge(cell->contentView(), cell->badgeLabel, cell->badgeView);
          return cell;
        },
        true);
    return table;
  });
  // This is the segue the promotion rows' selection is connected to.
  list->addSegue(DescubreTableViewController::kShowLugar, showLugar());
  return list;
}

// The header of a place's offers: its name on the app colour.
std::vector<std::shared_ptr<UIView>> makeOffersHeader(UIResponder*) {
  // The header carries its kHeader identifier. Its one label, tag 1, spans the width less 12
  // points on each side.
  auto header = std::make_shared<UITableViewHeaderFooterView>(
      OfertasTableViewController::kHeader, CGRect::make(0, 0, screenBounds().size.width, 30));
  header->setBackgroundColor(Globals::colourA29476());
  addLabel(*header, CGRect::make(12, 6, screenBounds().size.width - 24, 18), 1, "OpenSans-Semibold",
           12, UIColor::whiteColor());
  return {header};
}

std::shared_ptr<UITableViewCell> makeOfferCell() {
  const CGFloat width = screenBounds().size.width;
  // The row is 72 high. The description (tag 1) wraps with no line limit over 56 points, beside a
  // right-aligned figure (tag 2) and a small label (tag 3). On a 320-point screen: text from 12 to
  // 236, figure from 240 to 288, small label from 288 to 312.
  auto cell = makeCell(OfertasTableViewController::kOfferCell, 72);
  auto text = addLabel(cell->contentView(), CGRect::make(12, 8, width - 96, 56), 1, "OpenSans", 12);
  text->setNumberOfLines(0);
  addLabel(cell->contentView(), CGRect::make(width - 80, 20, 48, 28), 2, "OpenSans-Bold", 20,
           Globals::colourD95b43())
      ->setTextAlignment(NSTextAlignment::right);
  addLabel(cell->contentView(), CGRect::make(width - 32, 20, 24, 16), 3, "OpenSans-Bold", 11,
           Globals::colourD95b43());
  return cell;
}

// The offers list: the whole province's (the search screen's tab) or one place's
// ("offers-view-controller", with its back button).
std::shared_ptr<OfertasTableViewController> makeOfertas(bool withBackButton) {
  auto list = std::make_shared<OfertasTableViewController>();
  list->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto table = std::make_shared<UITableView>(screenBounds());
    table->registerCellFactory(OfertasTableViewController::kOfferCell, makeOfferCell, true);
    return table;
  });
  // Only the standalone "offers-view-controller" scene passes true; the search screen's tab passes
  // false and gets no back item.
  if (withBackButton) {
    list->navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        std::string(IconFont::back), UIBarButtonItemStyle::plain));
  }
  // Both variants get the card segue, so an offer opens the place card either way.
  list->addSegue(OfertasTableViewController::kShowLugar, showLugar());
  return list;
}

std::shared_ptr<UITableViewCell> makeProvinceCell() {
  // A title (tag 1) and a 70%-white subtitle (tag 2) over a clear cell background, so the table's
  // colour shows through.
  auto cell = makeCell("province-selection-cell", 56);
  addLabel(cell->contentView(), CGRect::make(20, 8, 280, 24), 1, "OpenSans-Light", 18,
           UIColor::whiteColor());
  addLabel(cell->contentView(), CGRect::make(20, 32, 280, 18), 2, "OpenSans", 12,
           UIColor::colorWithWhite(1, 0.7));
  cell->setBackgroundColor(UIColor::clearColor());
  return cell;
}

std::shared_ptr<UIViewController> makeBuscarProvinces() {
  // Used as the province segue's destination factory. It builds the chooser from the registered
  // "provinces-nav-controller" scene and returns null if "Buscar" is not found.
  auto board = UIStoryboard::storyboardWithName(kBuscarStoryboard);
  return board ? board->instantiateViewControllerWithIdentifier("provinces-nav-controller")
               : nullptr;
}

// Ignores the storyboard argument. The chooser is a table of province rows inside its own
// navigation controller, with an opaque bar in the same colour as the table.
std::shared_ptr<UIViewController> makeProvincesScene(const std::shared_ptr<UIStoryboard>&) {
  auto table = std::make_shared<ProvincesTableViewController>();
  table->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto view = std::make_shared<UITableView>(screenBounds());
    view->setBackgroundColor(Globals::colourD95b43());
    view->registerCellFactory("province-selection-cell", makeProvinceCell, true);
    return view;
  });
  auto nav = std::make_shared<ProvincesNavigationViewController>(table);
  nav->navigationBar().setBarTintColor(Globals::colourD95b43());
  nav->navigationBar().setTranslucent(false);
  return nav;
}

std::shared_ptr<UIViewController> makeSearch(const std::shared_ptr<UIStoryboard>& board) {
  auto search = std::make_shared<BuscarViewController>();
  // On the left is the menu button. On the right is the search item, whose title uses the icon
  // font so the IconFont::search glyph draws; it calls searchTapped on this controller.
  addMenuButtonItem(*search);
  auto searchButton =
      std::make_shared<UIBarButtonItem>(std::string(IconFont::search), UIBarButtonItemStyle::plain);
  NSAttributes icons;
  icons.font = Globals::iconFont();
  searchButton->setTitleTextAttributes(icons, UIControlState::normal);
  searchButton->setTarget(search.get(), &BuscarViewController::searchTapped);
  search->navigationItem().setRightBarButtonItem(searchButton);
  // The offers tab pushes one place's offers from its storyboard.
  auto offers = makeOfertas(false);
  offers->setStoryboard(board);
  // The tabs in order are discover, places and offers; only the offers list is given the
  // storyboard.
  search->setViewControllers({makeDescubre(), makeLugares(), offers});
  SegueTemplate provinces;
  // The chooser is presented modally, and its controller comes from the storyboard lookup in
  // makeBuscarProvinces rather than being built here.
  provinces.kind = UIStoryboardSegueKind::presentModally;
  provinces.destination = makeBuscarProvinces;
  search->addSegue("present-provinces", provinces);
  return search;
}

}  // namespace

// Registers four scenes under "Buscar" and three nibs. The builders that take no storyboard are
// wrapped in lambdas that ignore it.
void registerBuscarStoryboard() {
  registerStoryboardScene(kBuscarStoryboard, "search-view-controller", makeSearch);
  registerStoryboardScene(kBuscarStoryboard, "provinces-nav-controller", makeProvincesScene);
  registerStoryboardScene(kBuscarStoryboard, "lugares-table-view-controller",
                          [](const std::shared_ptr<UIStoryboard>&) { return makeLugares(); });
  registerNib("RestaurantCard", makeRestaurantCard);
  registerNib("SearchBarView", makeSearchBar);
  registerNib("OfertasHeaderView", makeOffersHeader);
  registerStoryboardScene(kBuscarStoryboard, OfertasTableViewController::kScene,
                          [](const std::shared_ptr<UIStoryboard>&) { return makeOfertas(true); });
}
