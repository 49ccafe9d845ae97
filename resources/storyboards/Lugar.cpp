// The storyboard "Lugar": the place card with its row prototypes and segues, the phone-number
// sheet, the save-to-my-places sheet and the picture gallery with its picture page;
// LugarScreens.cpp adds the menu and the more-information screen. The offers of a place are the
// scene "offers-view-controller" of "Buscar".
#include "SceneBuilding.h"
#include "card/GalleryViewController.h"
#include "card/LugarTableViewController.h"
#include "card/PhoneNumbersViewController.h"
#include "card/PictureViewController.h"
#include "card/PicturesNavController.h"
#include "card/SaveToMyPlacesViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPageViewController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/ShadowView.h"
#include "ui/ShadowedCell.h"

using namespace platform;
using namespace scenes;

namespace {

// Storyboard name under which `registerLugarStoryboard` registers its scenes, and which `segueTo`
// looks up when one of the card's own segues fires.
constexpr const char* kLugarStoryboard = "Lugar";
// Every prototype and the save sheet are laid out at this fixed 320-point width, not at the
// screen's width.
constexpr CGFloat kLugarWidth = 320;
// Where the shadow strip of a detail or action row starts in the prototypes.
constexpr CGFloat kShadowLead = 12;

// Forwards to the shared Localization; only the buttons prototype uses it, and it reads its text
// when that cell is built.
std::string localizedInLugar(const std::string& key) {
  return Localization::shared().localized(key);
}

// Aspect-fill plus clipping makes the picture cover the whole frame and cuts off whatever spills
// past it; the view is tagged and already added to `parent` when returned.
std::shared_ptr<UIImageView> addImageView(UIView& parent, CGRect frame, int tag) {
  auto view = std::make_shared<UIImageView>(frame);
  view->setTag(tag);
  view->setContentMode(UIViewContentMode::scaleAspectFill);
  view->setClipsToBounds(true);
  parent.addSubview(view);
  return view;
}

// A card row with a shadow strip whose leading edge the card moves (ShadowedCell).
std::shared_ptr<ShadowedCell> makeShadowedCell(const std::string& identifier, CGFloat height) {
  // The strip is placed on the row's bottom 2 points, so a 64-point detail row gets its strip at y
  // 62, starting kShadowLead in from the left.
  auto cell = std::make_shared<ShadowedCell>(UITableViewCellStyle::defaultStyle, identifier,
                                             CGRect::make(0, 0, kLugarWidth, height));
  auto shadow = std::make_shared<ShadowView>(CGRect::make(kShadowLead, height - 2, kLugarWidth, 2));
  cell->contentView().addSubview(shadow);
  // The strip and its leading constraint are both stored on the ShadowedCell, so the card can move
  // the strip's leading edge later.
  cell->shadowView = shadow;
  // The constraint starts at kShadowLead so that it agrees with the x of the strip's frame.
  cell->shadowLeadingConstraint =
      addConstraint(cell->contentView(), shadow.get(), NSLayoutAttribute::leading, kShadowLead,
                    "shadow-leading-constraint");
  return cell;
}

// A 230-point header row holding a background image (tag 1), a profile picture (tag 4), a caption
// (tag 2) and a holder view (tag 5) laid over all of them.
std::shared_ptr<UITableViewCell> makePictureCell() {
  auto cell = makeCell("lugar-picture-cell", 230);
  UIView& content = cell->contentView();
  auto background = addImageView(content, CGRect::make(0, 0, kLugarWidth, 230), 1);
  auto profile = addImageView(content, CGRect::make(110, 60, 100, 100), 4);
  // A radius of half the 100-point side makes the profile picture a circle.
  profile->layer().setCornerRadius(50);
  addLabel(content, CGRect::make(12, 198, 296, 24), 2, "OpenSans-Semibold", 9,
           UIColor::whiteColor());
  auto holder = addView(content, CGRect::make(0, 0, kLugarWidth, 230), 5);
  // The holder covers the whole row but takes no touches, so they reach the views beneath it.
  holder->setUserInteractionEnabled(false);
  // A named height constraint of 200 on the holder's own height, with the holder as both the
  // owning view and the item.
  addConstraint(*holder, holder.get(), NSLayoutAttribute::height, 200,
                "picture-cell-height-constraint");
  // Named constraints with a constant of 0 on the background's top and the profile picture's
  // vertical centre, added to the content view.
  addConstraint(content, background.get(), NSLayoutAttribute::top, 0, "gallery-image-top");
  addConstraint(content, profile.get(), NSLayoutAttribute::centerY, 0, "profile-pic-y");
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// A score button (tag 1) and three progress bars tagged 2 to 4.
std::shared_ptr<UITableViewCell> makeOpinionsCell() {
  auto cell = makeCell("lugar-opinions-cell", 80);
  UIView& content = cell->contentView();
  auto button = addButton(content, CGRect::make(12, 10, 70, 60), 1);
  button->setBackgroundColor(Globals::colourD95b43());
  for (int i = 0; i < 3; ++i) {
    // The bars stack 20 points apart: for i = 0, 1, 2 they sit at y 18, 38 and 58 and start at
    // 0.25, 0.5 and 0.75.
    auto bar = std::make_shared<UIProgressView>(CGRect::make(100, 18 + 20.0 * i, 200, 6));
    bar->setTag(2 + i);
    bar->setProgress(0.25f * float(i + 1));
    content.addSubview(bar);
  }
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// A shadowed row with a caption (tag 1), a value under it (tag 2) and a grey place-marker glyph
// (tag 3) drawn in the icon font.
std::shared_ptr<UITableViewCell> makeDetailCell() {
  auto cell = makeShadowedCell("lugar-detail-cell", 64);
  UIView& content = cell->contentView();
  addLabel(content, CGRect::make(kShadowLead, 8, 260, 18), 1, "OpenSans-Semibold", 11,
           Globals::colourA29476());
  addLabel(content, CGRect::make(kShadowLead, 28, 260, 30), 2, "OpenSans-Light", 15);
  auto indicator = addLabel(content, CGRect::make(280, 20, 28, 24), 3, "Zarbuto-Icons", 18,
                            UIColor::grayColor());
  indicator->setText(std::string(IconFont::placeMarker));
  return cell;
}

// A plain row, not a ShadowedCell: a call glyph (tag 1) and a number label (tag 2) in the same
// green. The card's factory wires its selection to the phone-numbers segue.
std::shared_ptr<UITableViewCell> makeCallCell() {
  auto cell = makeCell("lugar-call-cell", 56);
  UIView& content = cell->contentView();
  auto icon = addLabel(content, CGRect::make(kShadowLead, 12, 32, 32), 1, "Zarbuto-Icons", 28,
                       Globals::colour9acb22());
  icon->setText(std::string(IconFont::call));
  addLabel(content, CGRect::make(52, 16, 256, 24), 2, "OpenSans", 15, Globals::colour9acb22());
  return cell;
}

// A single 60-point-high text label (tag 1); the row cannot be selected.
std::shared_ptr<UITableViewCell> makeTestimonyCell() {
  auto cell = makeCell("lugar-testimony-cell", 80);
  addLabel(cell->contentView(), CGRect::make(kShadowLead, 10, 296, 60), 1, "OpenSans", 12);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// A shadowed row with a title (tag 1), a centred white count on the accent colour (tag 2) and a
// disclosure indicator.
std::shared_ptr<UITableViewCell> makeLugarActionCell() {
  auto cell = makeShadowedCell("lugar-action-cell", 48);
  UIView& content = cell->contentView();
  addLabel(content, CGRect::make(kShadowLead, 12, 220, 24), 1, "OpenSans-Light", 16);
  auto count = addLabel(content, CGRect::make(240, 12, 40, 24), 2, "OpenSans-Semibold", 13,
                        UIColor::whiteColor());
  count->setBackgroundColor(Globals::colourD95b43());
  count->setTextAlignment(NSTextAlignment::center);
  cell->setAccessoryType(UITableViewCellAccessoryType::disclosureIndicator);
  return cell;
}

// A 16-point empty spacer row that cannot be selected.
std::shared_ptr<UITableViewCell> makeSeparatorCell() {
  auto cell = makeCell("lugar-separator-cell", 16);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// A note editor: a placeholder label (tag 2) lying over a text view (tag 3) that covers almost the
// whole 100-point row.
std::shared_ptr<UITableViewCell> makeNotesCell() {
  auto cell = makeCell("lugar-notes-cell", 100);
  UIView& content = cell->contentView();
  auto placeholder = addLabel(content, CGRect::make(16, 12, 288, 24), 2, "OpenSans-Semibold", 11,
                              Globals::colourA29476());
  // The placeholder lies on top of the text view, so it must not take touches or taps would never
  // reach the editor.
  placeholder->setUserInteractionEnabled(false);
  auto note = std::make_shared<UITextView>(CGRect::make(12, 8, 296, 84));
  note->setTag(3);
  // Falls back to the system font at the same size when the named font is not available.
  note->setFont(UIFont::fontWithName("OpenSans-Light", 15).value_or(UIFont::systemFontOfSize(15)));
  note->setReturnKeyType(UIReturnKeyType::done);
  note->setBackgroundColor(UIColor::clearColor());
  content.insertSubviewAtIndex(note, 0);  // the placeholder shows over the empty note
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeButtonsCell() {
  auto cell = makeCell("lugar-buttons-cell", 48);
  // The label has tag 0 and its text is fixed once, when the prototype is built, from the
  // localization key.
  addLabel(cell->contentView(), CGRect::make(kShadowLead, 12, 296, 24), 0, "OpenSans-Light", 15)
      ->setText(localizedInLugar("lugar_gifts_and_reservations"));
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

// A centred title (tag 1) with named top and bottom constraints at 0. The card's factory wires its
// selection to the my-places segue.
std::shared_ptr<UITableViewCell> makeMyPlacesCell() {
  auto cell = makeCell("lugar-myplaces-cell", 64);
  UIView& content = cell->contentView();
  auto label = addLabel(content, CGRect::make(kShadowLead, 12, 296, 40), 1, "OpenSans-Light", 18);
  label->setTextAlignment(NSTextAlignment::center);
  addConstraint(content, label.get(), NSLayoutAttribute::top, 0, "last-cell-top");
  addConstraint(content, label.get(), NSLayoutAttribute::bottom, 0, "last-cell-bottom");
  return cell;
}

// A full-width image (tag 1) and a corner badge view (tag 3) holding a label (tag 2); the label's
// frame is in the badge's coordinates.
std::shared_ptr<UITableViewCell> makeAdvertisingCell() {
  auto cell = makeCell("lugar-adv-cell", 120);
  UIView& content = cell->contentView();
  addImageView(content, CGRect::make(0, 0, kLugarWidth, 120), 1);
  auto badge = addView(content, CGRect::make(250, 8, 62, 20), 3);
  badge->setBackgroundColor(Globals::colourD95b43());
  // The label is 54 wide at x 4, which centres it in the 62-point badge.
  addLabel(*badge, CGRect::make(4, 2, 54, 16), 2, "OpenSans-Semibold", 10, UIColor::whiteColor())
      ->setTextAlignment(NSTextAlignment::center);
  return cell;
}

std::shared_ptr<UITableViewCell> makePhoneCell() {
  // The row height comes from PhoneNumbersInput, not from a literal.
  auto cell = makeCell("phone-cell", PhoneNumbersInput::kRowHeight);
  auto label = addLabel(cell->contentView(), CGRect::make(20, 20, 280, 35), 1, "OpenSans-Light", 22,
                        Globals::colourD95b43());
  label->setTextAlignment(NSTextAlignment::center);
  return cell;
}

// The sheet fills the screen until its presentation gives it the bottom of the screen: the
// table over a cancel button in the bottom 50 points.
std::shared_ptr<UIViewController> makePhoneNumbers(const std::shared_ptr<UIStoryboard>&) {
  auto sheet = std::make_shared<PhoneNumbersViewController>();
  // The builder is given the controller it was set on, so the cast to PhoneNumbersViewController
  // depends on this builder being attached only to this sheet.
  sheet->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<PhoneNumbersViewController&>(controller);
    const CGRect bounds = screenBounds();
    const CGFloat cancelHeight = PhoneNumbersInput::kCancelAreaHeight;
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::whiteColor());
    // The table gets everything above the cancel area: with a 50-point area on a 568-point screen
    // it is 518 high, and the button sits at y 518.
    auto table = std::make_shared<UITableView>(
        CGRect::make(0, 0, bounds.width(), bounds.height() - cancelHeight));
    table->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleHeight);
    table->registerCellFactory("phone-cell", makePhoneCell, true);
    root->addSubview(table);
    screen.tableView = table;
    // The height constraint starts at the table's frame height and is kept on the sheet so that
    // the sheet can change the table's height.
    screen.tableHeightConstraint =
        addConstraint(*root, table.get(), NSLayoutAttribute::height, table->frame().height());
    auto cancel = addButton(
        *root, CGRect::make(0, bounds.height() - cancelHeight, bounds.width(), cancelHeight));
    // A flexible top margin keeps the button pinned to the bottom edge when the root view is
    // resized.
    cancel->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                UIViewAutoresizing::flexibleTopMargin);
    cancel->setTitleColor(Globals::colourA29476(), UIControlState::normal);
    cancel->addTarget(&screen, &PhoneNumbersViewController::cancelButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.cancelButton = cancel;
    return root;
  });
  return sheet;
}

// A segue of the card to a scene of this storyboard (or of "Main").
SegueTemplate segueTo(const std::string& storyboard, const std::string& scene,
                      UIStoryboardSegueKind kind) {
  // A segue template whose destination is looked up by storyboard and scene name only when the
  // segue fires.
  SegueTemplate segue;
  segue.kind = kind;
  // The names are captured by value because the closure outlives this call.
  segue.destination = [storyboard, scene]() -> std::shared_ptr<UIViewController> {
    auto board = UIStoryboard::storyboardWithName(storyboard);
    // If the storyboard name is not registered, the destination is null.
    return board ? board->instantiateViewControllerWithIdentifier(scene) : nullptr;
  };
  return segue;
}

std::shared_ptr<UIViewController> makeCard(const std::shared_ptr<UIStoryboard>&) {
  auto card = std::make_shared<LugarTableViewController>();
  // The back and share items have empty titles; back sends dismiss to the card.
  auto back = std::make_shared<UIBarButtonItem>(std::string(), UIBarButtonItemStyle::plain);
  back->setTarget(card.get(), &LugarTableViewController::dismiss);
  card->navigationItem().setLeftBarButtonItem(back);
  auto share = std::make_shared<UIBarButtonItem>(std::string(), UIBarButtonItemStyle::plain);
  share->setTarget(card.get(), &LugarTableViewController::shareButtonTouched);
  card->navigationItem().setRightBarButtonItem(share);

  using K = UIStoryboardSegueKind;
  // Each segue is stored under a key owned by LugarTableViewController; the map lives in "Main"
  // and the offers in "Buscar".
  card->addSegue(LugarTableViewController::kShowMap,
                 segueTo("Main", "map-view-controller", K::show));
  card->addSegue(LugarTableViewController::kShowOffers,
                 segueTo("Buscar", "offers-view-controller", K::show));
  card->addSegue(LugarTableViewController::kShowMenu,
                 segueTo(kLugarStoryboard, "menu-view-controller", K::show));
  card->addSegue(LugarTableViewController::kShowMoreInfo,
                 segueTo(kLugarStoryboard, "more-info-view-controller", K::show));
  // The gallery scene is a navigation controller, presented modally to cover the full screen.
  SegueTemplate pictures = segueTo(kLugarStoryboard, "pictures-nav-controller", K::presentModally);
  pictures.presentationStyle = UIModalPresentationStyle::fullScreen;
  card->addSegue(LugarTableViewController::kShowPictures, pictures);
  // The card itself makes its two sheets custom presentations.
  card->addSegue(LugarTableViewController::kShowPhoneNumbers,
                 segueTo(kLugarStoryboard, "phone-numbers-vc", K::presentModally));
  card->addSegue(LugarTableViewController::kShowMyPlaces,
                 segueTo(kLugarStoryboard, "save-to-myplaces-view-controller", K::presentModally));

  card->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<LugarTableViewController&>(controller);
    // The card's view is the table itself, sized to the screen and drawn without separators.
    auto table = std::make_shared<UITableView>(screenBounds());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    table->registerCellFactory("lugar-picture-cell", makePictureCell, true);
    table->registerCellFactory("lugar-opinions-cell", makeOpinionsCell, true);
    table->registerCellFactory("lugar-detail-cell", makeDetailCell, true);
    table->registerCellFactory("lugar-testimony-cell", makeTestimonyCell, true);
    table->registerCellFactory("lugar-action-cell", makeLugarActionCell, true);
    table->registerCellFactory("lugar-separator-cell", makeSeparatorCell, true);
    table->registerCellFactory("lugar-notes-cell", makeNotesCell, true);
    table->registerCellFactory("lugar-buttons-cell", makeButtonsCell, true);
    table->registerCellFactory("lugar-adv-cell", makeAdvertisingCell, true);
    // The prototypes whose rows start a segue.
    std::weak_ptr<UIResponder> weak = screen.weak_from_this();
    table->registerCellFactory(
        "lugar-call-cell",
        [weak] {
          auto cell = makeCallCell();
          // weak_from_this yields a UIResponder, so it is cast back to the controller. If the card
          // is gone, the row is still made, only without its segue.
          if (auto card = std::static_pointer_cast<UIViewController>(weak.lock()))
            connectSelectionSegue(*cell, *card, LugarTableViewController::kShowPhoneNumbers);
          return cell;
        },
        true);
    table->registerCellFactory(
        "lugar-myplaces-cell",
        [weak] {
          auto cell = makeMyPlacesCell();
          if (auto card = std::static_pointer_cast<UIViewController>(weak.lock()))
            connectSelectionSegue(*cell, *card, LugarTableViewController::kShowMyPlaces);
          return cell;
        },
        true);
    // Swipes on the card: to the left opens the gallery (enabled for a place with gallery
    // pictures), to the right goes back.
    auto left = std::make_shared<UISwipeGestureRecognizer>(
        &screen, &LugarTableViewController::imageSwipedLeft);
    // The left swipe starts disabled and is kept on the card, so the card can turn it on.
    left->setDirection(UISwipeGestureRecognizerDirection::left);
    left->setEnabled(false);
    table->addGestureRecognizer(left);
    screen.imageSwipeLeftRecognizer = left;
    // The right swipe is neither configured nor stored, so nothing here changes it after it is
    // added.
    table->addGestureRecognizer(std::make_shared<UISwipeGestureRecognizer>(
        &screen, &LugarTableViewController::imageSwipedRight));
    return table;
  });
  return card;
}

std::shared_ptr<UIViewController> makeSaveSheet(const std::shared_ptr<UIStoryboard>&) {
  auto sheet = std::make_shared<SaveToMyPlacesViewController>();
  sheet->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<SaveToMyPlacesViewController&>(controller);
    // The sheet has a fixed size of 320 by 206 points; its bottom action bar (y 162, 44 high) ends
    // exactly at 206.
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, kLugarWidth, 206));
    root->setBackgroundColor(UIColor::whiteColor());
    screen.saveLabel = addLabel(*root, CGRect::make(16, 8, 240, 24), 0, "OpenSans-Semibold", 15);
    auto share = addButton(*root, CGRect::make(272, 4, 40, 32));
    share->setTitle(std::string(IconFont::share), UIControlState::normal);
    share->titleLabel().setFont(Globals::iconFont());
    share->setTitleColor(Globals::colourD95b43(), UIControlState::normal);
    share->addTarget(&screen, &SaveToMyPlacesViewController::shareButtonTouched,
                     UIControlEvents::touchUpInside);
    // Holding the outlet by reference lets the loop assign each new button straight into the
    // sheet's weak_ptr member.
    struct Toggle {
      std::weak_ptr<UIButton>& outlet;
      void (SaveToMyPlacesViewController::*action)();
    };
    const Toggle toggles[] = {
        {screen.favoriteButton, &SaveToMyPlacesViewController::favoriteButtonTouched},
        {screen.visitedButton, &SaveToMyPlacesViewController::visitedButtonTouched},
        {screen.toVisitButton, &SaveToMyPlacesViewController::toVisitButtonTouched}};
    // Three 96-point toggles 104 points apart sit at x 8, 112 and 216; the last one ends at 312,
    // leaving an 8-point margin on each side.
    CGFloat x = 8;
    for (const Toggle& t : toggles) {
      auto button = addButton(*root, CGRect::make(x, 40, 96, 116));
      // With zero lines the title can wrap over as many lines as the 116-point height allows.
      button->titleLabel().setNumberOfLines(0);
      button->addTarget(&screen, t.action, UIControlEvents::touchUpInside);
      t.outlet = button;
      x += 104;
    }
    auto action = addButton(*root, CGRect::make(0, 162, kLugarWidth, 44));
    action->setBackgroundColor(Globals::colourA29476());
    action->setTitleColor(UIColor::whiteColor(), UIControlState::normal);
    action->addTarget(&screen, &SaveToMyPlacesViewController::actionButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.actionButton = action;
    return root;
  });
  return sheet;
}

std::shared_ptr<UIViewController> makePicturePage(const std::shared_ptr<UIStoryboard>&) {
  auto page = std::make_shared<PictureViewController>();
  page->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<PictureViewController&>(controller);
    const CGRect bounds = screenBounds();
    const auto flexible = UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight;
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::blackColor());
    auto scroll = std::make_shared<UIScrollView>(bounds);
    scroll->setAutoresizingMask(flexible);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    root->addSubview(scroll);
    // The picture starts with an empty frame inside the scroll view; the page sizes it later
    // through its imageView outlet.
    auto picture = std::make_shared<UIImageView>(CGRect{});
    scroll->addSubview(picture);
    // An 80-point strip at the top and a 100-point strip at the bottom lie over the picture and
    // are stored as the page's gradients.
    auto top = std::make_shared<UIImageView>(CGRect::make(0, 0, bounds.width(), 80));
    top->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    root->addSubview(top);
    auto bottom =
        std::make_shared<UIImageView>(CGRect::make(0, bounds.height() - 100, bounds.width(), 100));
    bottom->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                UIViewAutoresizing::flexibleTopMargin);
    root->addSubview(bottom);
    // The caption starts 84 points above the bottom and is 72 points high, so it ends 12 points
    // above the bottom edge, inside the bottom strip.
    auto caption = addLabel(*root, CGRect::make(12, bounds.height() - 84, bounds.width() - 24, 72),
                            0, "OpenSans", 13, UIColor::whiteColor());
    caption->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                 UIViewAutoresizing::flexibleTopMargin);
    // Every view the page works with is handed over through these outlets, since none of them
    // carries a tag.
    screen.scrollView = scroll;
    screen.imageView = picture;
    screen.topGradient = top;
    screen.bottomGradient = bottom;
    screen.label = caption;
    return root;
  });
  return page;
}

// An icon-font bar button item sending `action` to the gallery.
std::shared_ptr<UIBarButtonItem> galleryItem(GalleryViewController& gallery, const char* glyph,
                                             void (GalleryViewController::*action)()) {
  // The glyph is the item's title text; drawing it in the icon font through the title attributes
  // turns it into an icon.
  auto item = std::make_shared<UIBarButtonItem>(std::string(glyph), UIBarButtonItemStyle::plain);
  NSAttributes attributes;
  attributes.font = Globals::iconFont();
  item->setTitleTextAttributes(attributes, UIControlState::normal);
  item->setTintColor(UIColor::whiteColor());
  item->setTarget(&gallery, action);
  return item;
}

// The gallery: close and share buttons in the bar, and the page view controller (scroll style,
// a page indicator) embedded in the container view that fills the screen.
std::shared_ptr<UIViewController> makePictures(const std::shared_ptr<UIStoryboard>& storyboard) {
  auto gallery = std::make_shared<GalleryViewController>();
  // The gallery keeps the storyboard this scene was built from.
  gallery->setStoryboard(storyboard);
  gallery->navigationItem().setLeftBarButtonItem(
      galleryItem(*gallery, IconFont::back, &GalleryViewController::closeButtonTouched));
  gallery->navigationItem().setRightBarButtonItem(
      galleryItem(*gallery, IconFont::share, &GalleryViewController::shareButtonTouched));
  gallery->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<GalleryViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::blackColor());
    // The container has the same bounds as the root view and resizes with it.
    auto container = addView(*root, bounds);
    container->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                   UIViewAutoresizing::flexibleHeight);
    screen.containerView = container;
    // The embed segue: the page view controller is the gallery's first child.
    auto pages = std::make_shared<UIPageViewController>(
        UIPageViewControllerTransitionStyle::scroll,
        UIPageViewControllerNavigationOrientation::horizontal, 10);
    // Child containment runs in this order: add the child, give its view the container's bounds,
    // add that view, then tell the child it has moved into its parent.
    screen.addChildViewController(pages);
    pages->view()->setFrame(container->bounds());
    pages->view()->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                       UIViewAutoresizing::flexibleHeight);
    container->addSubview(pages->view());
    pages->didMoveToParentViewController(&screen);
    return root;
  });
  // The scene returns a navigation controller wrapping the gallery; this is what the card's
  // full-screen modal segue presents.
  auto nav = std::make_shared<PicturesNavController>(gallery);
  nav->navigationBar().setBarTintColor(UIColor::blackColor());
  return nav;
}

// Makes a bare screen of the given type, with no view builder and no bar items.
template <typename Screen>
std::shared_ptr<UIViewController> makePlain(const std::shared_ptr<UIStoryboard>&) {
  return std::make_shared<Screen>();
}

}  // namespace

// Registers this file's five scenes, then the menu and more-information scenes. The card's segues
// look scenes up by name only when they fire, so all seven must be registered before then.
void registerLugarStoryboard() {
  registerStoryboardScene(kLugarStoryboard, LugarTableViewController::kScene, makeCard);
  registerStoryboardScene(kLugarStoryboard, "phone-numbers-vc", makePhoneNumbers);
  registerStoryboardScene(kLugarStoryboard, "save-to-myplaces-view-controller", makeSaveSheet);
  registerStoryboardScene(kLugarStoryboard, "pictures-nav-controller", makePictures);
  registerStoryboardScene(kLugarStoryboard, PictureViewController::kScene, makePicturePage);
  registerLugarScreensStoryboard();
}
