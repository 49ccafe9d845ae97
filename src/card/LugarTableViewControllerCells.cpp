// What each row of the place card shows.
#include "app/ShellServices.h"
#include "card/CampaignPicture.h"
#include "card/LugarTableViewController.h"
#include "card/LugarTexts.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UILabel.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/ShadowedCell.h"

using platform::UIColor;
using platform::UIImageView;
using platform::UILabel;
using platform::UITableViewCell;
using platform::UITableViewCellSelectionStyle;
using T = LugaresCellType;

namespace {

std::string localized(const std::string& key) {
  return platform::Localization::shared().localized(key);
}

// setText and setHidden do nothing when the cell has no view with the tag, so a prototype that
// lacks one is tolerated.
std::shared_ptr<UILabel> labelOf(UITableViewCell& cell, int tag) {
  return cell.viewWithTagAs<UILabel>(tag);
}

void setText(UITableViewCell& cell, int tag, const std::string& text) {
  if (auto label = labelOf(cell, tag)) label->setText(text);
}

void setHidden(UITableViewCell& cell, int tag, bool hidden) {
  if (auto view = cell.viewWithTag(tag)) view->setHidden(hidden);
}

}  // namespace

// Maps each kind to its storyboard prototype. Several kinds share one prototype, and the fill
// methods tell them apart by kind.
const char* lugarCellIdentifier(LugaresCellType type) {
  switch (type) {
    case T::picture:
      return "lugar-picture-cell";
    case T::opinions:
      return "lugar-opinions-cell";
    case T::outOfService:
    case T::address:
    case T::prices:
    case T::cuisines:
    case T::horario:
      return "lugar-detail-cell";
    case T::call:
      return "lugar-call-cell";
    case T::description:
      return "lugar-testimony-cell";
    case T::comments:
    case T::gallery:
    case T::offers:
    case T::menu:
    case T::moreInfo:
      return "lugar-action-cell";
    case T::infoHeader:  // never listed
    case T::separator:
      return "lugar-separator-cell";
    case T::notes:
      return "lugar-notes-cell";
    case T::giftsAndReservations:
      return "lugar-buttons-cell";
    case T::myPlaces:
      return "lugar-myplaces-cell";
    case T::advertising:
      return "lugar-adv-cell";
  }
  // Reached only by values outside the enumeration, which the switch does not cover because it has
  // no default.
  return "lugar-separator-cell";
}

// Returns a bare cell when place data is missing or the row is out of range, so the table always
// gets a cell. Otherwise it dequeues the kind's prototype and fills it. Reused cells keep the
// previous row's state, which is why fillDetail and fillAction set hidden flags both ways.
std::shared_ptr<UITableViewCell> LugarTableViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& indexPath) {
  if (!restInfo || indexPath.row < 0 || size_t(indexPath.row) >= cells.size())
    return std::make_shared<UITableViewCell>();
  const LugaresCellType kind = cells[size_t(indexPath.row)];
  // The identifier must name a prototype the table knows.
  auto cell = table.dequeueReusableCellWithIdentifier(lugarCellIdentifier(kind), indexPath);
  switch (kind) {
    case T::picture:
      fillPicture(*cell);
      break;
    case T::opinions:
      setupOpinionsCell(*cell);
      break;
    case T::outOfService:
    case T::address:
    case T::prices:
    case T::cuisines:
    case T::horario:
      fillDetail(*cell, kind);
      break;
    case T::call:
      fillCall(*cell);
      break;
    case T::description:
      fillDescription(*cell);
      break;
    case T::comments:
    case T::gallery:
    case T::offers:
    case T::menu:
    case T::moreInfo:
      fillAction(*cell, kind);
      break;
    case T::notes:
      fillNotes(*cell);
      break;
    case T::advertising:
      fillAdvertising(*cell);
      break;
    case T::myPlaces:
      fillMyPlaces(*cell);
      break;
    case T::infoHeader:
    case T::separator:
    // These rows show their prototype unchanged.
    case T::giftsAndReservations:
      break;
  }
  return cell;
}

// Wraps the markup in "<body>" and renders it with R_. The step is skipped when the cell has no
// label with the tag.
void LugarTableViewController::renderMarkup(UITableViewCell& cell, int tag,
                                            const std::string& markup) {
  if (auto label = labelOf(cell, tag))
    label->setAttributedText(StringParser::render(lugar_texts::body(markup), R_));
}

// With pictures, the first gallery picture loads into the background view and the caption shows
// the count. Without pictures, the profile picture (tag 4) and the background come from
// showHeaderPictures, and the caption is emptied.
void LugarTableViewController::fillPicture(UITableViewCell& cell) {
  auto background = cell.viewWithTagAs<UIImageView>(1);
  // Kept so scrolling can stretch the header picture.
  galleryImageView = background;
  if (!gallery.empty()) {
    // A picture that does not decode leaves the header without one.
    if (background) {
      pictures_.loadInto(background,
                         GuidePictures::decoding([restaurants = restaurants_, id = gallery[0]] {
                           return restaurants->galleryImage(id);
                         }));
    }
    renderMarkup(cell, 2,
                 lugar_texts::pictureCaptionMarkup(localized("lugar_cameraicon_number_of_pictures"),
                                                   gallery.size()));
    // Attaching the recognizer only here makes the header tappable only when there are pictures.
    if (imageTapRecognizer) cell.contentView().addGestureRecognizer(imageTapRecognizer);
    return;
  }
  showHeaderPictures(restInfo->id, cell.viewWithTagAs<UIImageView>(4).get(), background.get());
  // Cleared because a reused cell may still show another place's caption.
  setText(cell, 2, "");
  if (auto holder = cell.viewWithTag(5)) {
    // Only a constraint with this identifier on the view tagged 5 changes. If none has it, the
    // designed height stays.
    for (auto& constraint : holder->constraints()) {
      if (constraint->identifier() == "picture-cell-height-constraint")
        constraint->setConstant(230);
    }
  }
}

// Label 1 takes the title, label 2 the value and label 3 the indicator. Only an address with a
// location is selectable, matching didSelectRowAtIndexPath, which opens the map only then.
void LugarTableViewController::fillDetail(UITableViewCell& cell, LugaresCellType kind) {
  const RestaurantInfo& info = *restInfo;
  auto shadowed = dynamic_cast<ShadowedCell*>(&cell);
  auto indicator = labelOf(cell, 3);
  bool selectable = false;
  switch (kind) {
    case T::outOfService:
      setText(cell, 1, localized("lugar_place_out_of_service"));
      setText(cell, 2,
              lugar_texts::outOfServiceReason(
                  info.outOfServiceReason, localized("lugar_place_out_of_service_reason"),
                  localized("lugar_place_out_of_service_reason_unknown")));
      if (indicator) {
        indicator->setHidden(false);
        indicator->setText(std::string(IconFont::glyph34));
        indicator->setTextColor(Globals::colourFdad0e());
      }
      break;
    case T::address:
      setText(cell, 1, localized("lugar_address_subheader"));
      setText(cell, 2, info.address);
      // Example: an address without a location hides the indicator and sets no selection style, so
      // a tap on it shows nothing.
      selectable = info.location.has_value();
      if (indicator) {
        indicator->setHidden(!selectable);
        if (selectable) indicator->setTextColor(Globals::colour79BC16());
      }
      break;
    case T::prices:
      setText(cell, 1, localized("lugar_avg_price_subheader"));
      setText(cell, 2, info.priceRank);
      if (indicator) indicator->setHidden(true);
      break;
    case T::cuisines:
      setText(cell, 1, localized("lugar_cuisines_subheader"));
      setText(cell, 2, info.cuisines);
      if (indicator) indicator->setHidden(true);
      break;
    default:  // horario
      setText(cell, 1, localized("lugar_hours_subheader"));
      setText(cell, 2, info.hours);
      if (indicator) {
        // The text is cleared as well as hidden, because this prototype is shared with the
        // out-of-service row, which sets a glyph there.
        indicator->setText(std::string());
        indicator->setHidden(true);
      }
      break;
  }
  if (shadowed) {
    // The hours close the group of detail rows: their shadow starts at the leading edge.
    if (kind == T::horario) {
      shadowed->setShadowInset(0);
    } else {
      shadowed->setDefaultShadowInset();
    }
  }
  // Only the selectable address row highlights when touched.
  cell.setSelectionStyle(selectable ? UITableViewCellSelectionStyle::defaultStyle
                                    : UITableViewCellSelectionStyle::none);
}

void LugarTableViewController::fillAction(UITableViewCell& cell, LugaresCellType kind) {
  switch (kind) {
    case T::comments:
      setText(cell, 1, "Comentarios");
      setText(cell, 2, "17");
      break;
    case T::gallery:
      setText(cell, 1, localized("lugar_gallery"));
      setHidden(cell, 2, false);
      // Label 2 shows the count in decimal: five pictures show "5".
      setText(cell, 2, std::to_string(gallery.size()));
      break;
    case T::offers:
      setText(cell, 1, localized("lugar_offers"));
      setHidden(cell, 2, false);
      // The offers count comes from the place data, not from a loaded list.
      setText(cell, 2, std::to_string(restInfo->offers));
      break;
    case T::menu:
      setText(cell, 1, localized("lugar_menu"));
      setHidden(cell, 2, true);
      break;
    default:  // moreInfo
      setText(cell, 1, localized("lugar_moreinfo"));
      setText(cell, 2, "");
      break;
  }
  if (auto shadowed = dynamic_cast<ShadowedCell*>(&cell)) {
    // More information closes the group of action rows.
    if (kind == T::moreInfo) {
      shadowed->setShadowInset(0);
    } else {
      shadowed->setDefaultShadowInset();
    }
  }
}

// With a phone, only the call text is set. Without one, label 1 takes another glyph, both labels
// turn light grey, and the text says there are no numbers.
void LugarTableViewController::fillCall(UITableViewCell& cell) {
  setText(cell, 2, localized("lugar_make_a_call"));
  if (restInfo->hasPhone) return;
  setText(cell, 1, IconFont::glyph32);
  for (int tag : {1, 2}) {
    if (auto label = labelOf(cell, tag)) label->setTextColor(UIColor::lightGrayColor());
  }
  setText(cell, 2, localized("lugar_no_phone_numbers"));
}

void LugarTableViewController::fillDescription(UITableViewCell& cell) {
  // descriptionMarkup escapes the description inside character data, so its "<" or "&" show as
  // typed.
  renderMarkup(cell, 1, lugar_texts::descriptionMarkup(restInfo->description));
}

// The placeholder (tag 2) shows the upper-cased template with the place's name. The text view (tag
// 3) gets the card as its delegate so that edits reach the note handlers.
void LugarTableViewController::fillNotes(UITableViewCell& cell) {
  setText(
      cell, 2,
      lugar_texts::notesPlaceholder(localized("lugar_notes_on_RESTAURANT_NAME"), restInfo->name));
  auto note = cell.viewWithTagAs<platform::UITextView>(3);
  if (!note) return;
  note->setDelegate(this);
  const auto stored = defaults_.objectForKey(lugar_texts::noteKey(restInfo->id));
  // A stored value that is not a string, or is an empty string, leaves the placeholder visible.
  const std::optional<std::string> text = stored ? stored->tryString() : std::nullopt;
  if (text && !text->empty()) {
    note->setText(*text);
    setHidden(cell, 2, true);
  }
}

void LugarTableViewController::fillAdvertising(UITableViewCell& cell) {
  // The tag-1 image loads the campaign picture, and the view tagged 3 gets rounded corners of
  // radius 4, clipped.
  if (!ad) return;  // the card lists the row only with a campaign
  if (auto picture = cell.viewWithTagAs<UIImageView>(1))
    loadCampaignPicture(pictures_, restaurants_, ad->image_id, picture);
  setText(cell, 2, localized("discover_ad_badge"));
  if (auto badge = cell.viewWithTag(3)) {
    badge->layer().setCornerRadius(4);
    badge->setClipsToBounds(true);
  }
  ShellServices& services = shellServices();
  // The "Show" event is sent each time the row is filled, so a row that scrolls back into view
  // counts again.
  if (services.hasDefaultTracker())
    services.sendAnalyticsEvent({"ADV Campaigns", "Show", "Profile", ad->image_id});
}

void LugarTableViewController::fillMyPlaces(UITableViewCell& cell) {
  renderMarkup(cell, 1, lugar_texts::myPlacesMarkup(localized("lugar_add_to_my_places")));
  // Kept as lastCell so scrolling can move its content to the bottom.
  lastCell = std::static_pointer_cast<UITableViewCell>(cell.sharedFromThis());
}
