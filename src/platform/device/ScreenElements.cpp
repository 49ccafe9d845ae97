#include "platform/device/ScreenElements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/device/IconNames.h"
#include "platform/device/ScreenWalk.h"
#include "platform/foundation/Log.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/SKCalloutView.h"
#include "platform/services/SKMapView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPageViewController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;
using screen_walk::add;
using screen_walk::Place;

// Whether a rectangle shows at all inside `area`: some of its area does (a rectangle without
// area: its origin lies inside or on the edge).
bool meets(const CGRect& rect, const CGRect& area) {
  if (rect.isEmpty()) {
    return rect.minX() >= area.minX() && rect.minX() <= area.maxX() && rect.minY() >= area.minY() &&
           rect.minY() <= area.maxY();
  }
  return rect.minX() < area.maxX() && rect.maxX() > area.minX() && rect.minY() < area.maxY() &&
         rect.maxY() > area.minY();
}

CGRect intersection(const CGRect& a, const CGRect& b) {
  const CGFloat x = std::max(a.minX(), b.minX());
  const CGFloat y = std::max(a.minY(), b.minY());
  const CGFloat right = std::min(a.maxX(), b.maxX());
  const CGFloat bottom = std::min(a.maxY(), b.maxY());
  return CGRect::make(x, y, std::max(0.0, right - x), std::max(0.0, bottom - y));
}

bool contains(const CGRect& outer, const CGRect& inner) {
  return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
         outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

// Where the rectangle lies when it does not meet the area: "below", "above", …
std::string side(const CGRect& rect, const CGRect& area) {
  if (rect.minY() >= area.maxY()) return "below";
  if (rect.maxY() <= area.minY()) return "above";
  if (rect.minX() >= area.maxX()) return "to the right of";
  return "to the left of";
}

// "white", "black", "clear", else "#rrggbb" (with the alpha in per cent when not opaque).
std::string colourName(const UIColor& colour) {
  double r = 0, g = 0, b = 0, a = 0;
  if (!colour.getRed(&r, &g, &b, &a)) return "a pattern";
  if (a <= 0) return "clear";
  auto byte = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  std::string name;
  if (byte(r) == 255 && byte(g) == 255 && byte(b) == 255) {
    name = "white";
  } else if (byte(r) == 0 && byte(g) == 0 && byte(b) == 0) {
    name = "black";
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", byte(r), byte(g), byte(b));
    name = hex;
  }
  if (byte(a) < 255) name += " at " + std::to_string(int(std::lround(a * 100))) + "%";
  return name;
}

bool opaqueBackground(const UIView& view) {
  const auto bg = view.backgroundColor();
  double alpha = 0;
  return bg && bg->getRed(nullptr, nullptr, nullptr, &alpha) && alpha >= 1;
}

// The view that lies over the whole of `rect` (window coordinates), later than `view` or one
// of its ancestors in stacking order, that a person would take for a card: a screen's view or
// a view with an opaque background.
const UIView* coveringView(const UIView& view, const CGRect& rect) {
  for (const UIView* v = &view; v->superview(); v = v->superview()) {
    bool after = false;
    for (auto& sibling : v->superview()->subviews()) {
      if (sibling.get() == v) {
        after = true;
        continue;
      }
      if (!after || sibling->isHidden() || sibling->alpha() < 0.01) continue;
      if (!sibling->owningViewController() && !opaqueBackground(*sibling)) continue;
      if (contains(sibling->convertRect(sibling->bounds(), nullptr), rect)) return sibling.get();
    }
  }
  return nullptr;
}

class Walker {
 public:
  explicit Walker(std::vector<ScreenElement>& out) : out_(out) {}

  void walkWindow(UIWindow& window) {
    Place place;
    place.shown = window.bounds();
    place.shownBy = "the window";
    for (auto& sub : window.subviews()) {
      // What is presented over the root: a dimmed background around a sheet reads first.
      if (place.layer > 0) {
        for (auto& part : sub->subviews()) {
          if (!isBackdrop(*part)) continue;
          const Place at = placeOf(*part, placeOf(*sub, place));
          out_[add(out_, Kind::backdrop, at, part)].text = "dimmed background";
        }
      }
      walk(*sub, place);
      ++place.layer;
    }
    // The edit menu shows over everything.
    UIMenuController& menu = UIMenuController::sharedMenuController();
    if (menu.isMenuVisible()) {
      for (size_t i = 0; i < menu.shownItems().size(); ++i) {
        auto& e = out_[add(out_, Kind::menuItem, place, nullptr)];
        e.text = menu.shownItems()[i].title;
        e.index = int(i);
      }
    }
  }

 private:
  // A view of a presentation's own (no screen's) with a translucent background that takes taps:
  // the dimmed background around a sheet.
  static bool isBackdrop(const UIView& view) {
    if (view.owningViewController()) return false;
    double alpha = 0;
    const auto bg = view.backgroundColor();
    if (!bg || !bg->getRed(nullptr, nullptr, nullptr, &alpha) || alpha <= 0 || alpha >= 1)
      return false;
    for (const auto& recognizer : view.gestureRecognizers()) {
      if (dynamic_cast<const UITapGestureRecognizer*>(recognizer.get()) && recognizer->isEnabled())
        return true;
    }
    return false;
  }

  // Narrows the place to the view: whether a person can still see it, and what of the window
  // its subviews can show in.
  Place placeOf(UIView& view, Place place) {
    const CGRect rect = view.convertRect(view.bounds(), nullptr);
    if (place.visible) {
      const std::string name = view.debugDescription();
      if (view.isHidden()) {
        place.visible = false;
        place.why = name + " is hidden";
      } else if (view.alpha() < 0.01) {
        place.visible = false;
        place.why = name + " is transparent";
      } else if (!meets(rect, place.shown)) {
        place.visible = false;
        place.why = name + " lies " + side(rect, place.shown) + " " + place.shownBy;
        if (place.shownByScrolls) place.side = side(rect, place.shown);
      } else if (const UIView* cover = coveringView(view, intersection(rect, place.shown))) {
        place.visible = false;
        place.why = name + " is covered by " + cover->debugDescription();
      }
    }
    if (view.clipsToBounds()) {
      place.shown = intersection(place.shown, rect);
      place.shownBy = "the bounds of " + view.debugDescription();
      auto* scrollView = dynamic_cast<UIScrollView*>(&view);
      place.shownByScrolls = scrollView && scrollView->isScrollEnabled();
    }
    return place;
  }

  void walk(UIView& view, Place place) {
    place = placeOf(view, place);
    auto shared = view.sharedFromThis();

    if (UIViewController* owner = view.owningViewController()) {
      auto controller = owner->sharedFromThis();
      if (auto* alert = dynamic_cast<UIAlertController*>(owner)) {
        auto& e = out_[add(out_, Kind::alert, place, shared)];
        e.text = alert->title().value_or("");
        e.note = alert->message().value_or("");
        e.controller = controller;
        Place actions = place;
        ++actions.depth;
        for (auto& action : alert->actions()) {
          auto& a = out_[add(out_, Kind::alertAction, actions, shared)];
          a.text = action->title().value_or("");
          a.controller = controller;
          if (!action->isEnabled()) a.note = "disabled";
        }
        return;
      }
      if (auto* share = dynamic_cast<UIActivityViewController*>(owner)) {
        readShareSheet(*share, place, shared);
        return;
      }
      if (auto* composer = dynamic_cast<MFMessageComposeViewController*>(owner)) {
        auto& e = out_[add(out_, Kind::composer, place, shared)];
        e.text = composer->body();
        for (auto& r : composer->recipients()) e.note += (e.note.empty() ? "" : ", ") + r;
        e.controller = controller;
        return;
      }
      auto& e = out_[add(out_, Kind::screen, place, shared)];
      e.text = owner->title().value_or("");
      if (auto* pages = dynamic_cast<UIPageViewController*>(owner)) {
        // The page indicator's dots, read as the page among the pages.
        if (auto indicator = pages->pageIndicator()) {
          e.text = "page " + std::to_string(indicator->index + 1) + " of " +
                   std::to_string(indicator->count);
        }
      }
      e.controller = controller;
      ++place.depth;
      if (auto* nav = dynamic_cast<UINavigationController*>(owner)) walkNavigationBar(*nav, place);
    }

    if (auto* table = dynamic_cast<UITableView*>(&view)) {
      screen_walk::readTable(*table, place, out_);
      // Its background view fills the table behind the rows (such as the hint of an empty list).
      if (auto background = table->backgroundView(); background && !background->superview()) {
        Place behind = place;
        ++behind.depth;
        walk(*background, behind);
      }
      return;
    }
    if (auto* callout = dynamic_cast<SKCalloutView*>(&view)) {
      screen_walk::readCallout(*callout, place, out_);
      return;
    }
    if (auto* map = dynamic_cast<SKMapView*>(&view)) {
      screen_walk::readMap(*map, place, out_);
      ++place.depth;  // its callout
    }
    if (dynamic_cast<UINavigationBar*>(&view)) return;  // listed with its navigation controller
    if (screen_walk::readControl(view, place, out_)) return;
    if (auto* scrollView = dynamic_cast<UIScrollView*>(&view)) readZoom(*scrollView, place);

    for (auto& sub : view.subviews()) walk(*sub, place);
    if (auto* scrollView = dynamic_cast<UIScrollView*>(&view)) {
      screen_walk::readScrollEdges(*scrollView, place, out_);
    }
  }

  // A share sheet: its items (texts; a picture or an address by its description) and the two
  // ways out a person has, "Copy" and "Cancel".
  void readShareSheet(UIActivityViewController& share, Place place,
                      const std::shared_ptr<UIView>& view) {
    const size_t sheet = add(out_, Kind::shareSheet, place, view);
    for (const UIActivityItem& item : share.activityItems()) {
      std::string text;
      if (auto* plain = std::get_if<std::string>(&item)) text = *plain;
      if (auto* image = std::get_if<std::shared_ptr<const UIImage>>(&item))
        text = *image ? (*image)->toString() : "image";
      if (auto* url = std::get_if<NSURL>(&item)) text = url->absoluteString();
      out_[sheet].texts.push_back(text);
      out_[sheet].text += (out_[sheet].text.empty() ? "" : " | ") + text;
    }
    out_[sheet].controller = share.sharedFromThis();
    ++place.depth;
    for (const char* action : {"Copy", "Cancel"}) {
      auto& a = out_[add(out_, Kind::shareAction, place, view)];
      a.text = action;
      a.controller = share.sharedFromThis();
    }
  }

  // What a scroll view zooms, when it zooms at all.
  static UIView* zoomedView(UIScrollView& scrollView) {
    UIScrollViewDelegate* delegate = scrollView.scrollDelegate();
    UIView* zoomed = delegate ? delegate->viewForZoomingInScrollView(scrollView) : nullptr;
    return scrollView.maximumZoomScale() > scrollView.minimumZoomScale() ? zoomed : nullptr;
  }

  // A scroll view that zooms: what it zooms and how much. Its subviews follow as usual.
  void readZoom(UIScrollView& scrollView, const Place& place) {
    UIView* zoomed = zoomedView(scrollView);
    if (!zoomed) return;
    auto& e = out_[add(out_, Kind::zoomView, place, scrollView.sharedFromThis())];
    const CGSize size = zoomed->bounds().size;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "picture %gx%g", size.width, size.height);
    e.text = buffer;
    std::snprintf(buffer, sizeof buffer, "zoom %.0f%%", scrollView.zoomScale() * 100);
    e.note = buffer;
  }

  void walkNavigationBar(UINavigationController& nav, Place place) {
    UINavigationBar& bar = nav.navigationBar();
    if (place.visible && bar.isHidden()) {
      place.visible = false;
      place.why = "the navigation bar is hidden";
      if (auto top = nav.topViewController()) {
        const CGRect area = nav.view()->convertRect(nav.view()->bounds(), nullptr);
        if (std::string taker = singleTapTaker(*top->view(), area); !taker.empty())
          place.why += ": tap " + taker + " to show it";
      }
    }
    auto top = nav.topViewController();
    UINavigationItem* item = bar.topItem();
    auto& e = out_[add(out_, Kind::navigationBar, place, bar.sharedFromThis())];
    e.controller = nav.sharedFromThis();
    e.note = barLook(bar);
    if (item) {
      e.text = item->title().value_or("");
      if (e.text.empty() && item->titleView()) e.text = screen_walk::firstText(*item->titleView());
    }
    Place buttons = place;
    ++buttons.depth;
    if (bar.showsBackButton()) {
      auto& b = out_[add(out_, Kind::backButton, buttons, bar.sharedFromThis())];
      b.text = bar.backButtonTitle();
      b.controller = nav.sharedFromThis();
    }
    if (!item || !top) return;
    for (auto* list : {&item->leftBarButtonItems(), &item->rightBarButtonItems()}) {
      for (auto& barItem : *list) {
        // Spaces between items show nothing.
        if (barItem->systemItem() == UIBarButtonSystemItem::fixedSpace ||
            barItem->systemItem() == UIBarButtonSystemItem::flexibleSpace) {
          continue;
        }
        auto& b = out_[add(out_, Kind::barButton, buttons, bar.sharedFromThis())];
        b.text = itemText(*barItem);
        b.note = list == &item->leftBarButtonItems() ? "left" : "right";
        if (!barItem->isEnabled()) b.note += " disabled";
        b.note += customLook(*barItem);
        b.note += tintLook(*barItem);
        b.item = barItem;
        b.controller = top;
        // A spinner shows no text: a person names it by what the dump shows ("spinner").
        if (dynamic_cast<const UIActivityIndicatorView*>(barItem->customView().get()))
          b.texts = {"spinner"};
      }
    }
    // What the title view holds (a title button, a search field), as the bar shows it.
    if (auto titleView = item->titleView(); titleView && titleView->superview() == &bar) {
      walk(*titleView, buttons);
    }
  }

  // The name a person taps, by the screen's text, of the first view in `view` that shows within
  // `area` (window coordinates) and takes single taps with a recogniser of its own (a picture
  // that shows or hides the bars around it): "picture" for a scroll view that zooms, else the
  // first text it shows; "" when there is none, or it shows no text.
  static std::string singleTapTaker(UIView& view, const CGRect& area) {
    if (view.isHidden() || view.alpha() < 0.01) return "";
    if (!meets(view.convertRect(view.bounds(), nullptr), area)) return "";
    for (const auto& recognizer : view.gestureRecognizers()) {
      auto* tap = dynamic_cast<const UITapGestureRecognizer*>(recognizer.get());
      if (!tap || !tap->isEnabled() || tap->numberOfTapsRequired() != 1) continue;
      auto* scrollView = dynamic_cast<UIScrollView*>(&view);
      return scrollView && zoomedView(*scrollView) ? "picture" : screen_walk::firstText(view);
    }
    for (const auto& sub : view.subviews()) {
      if (std::string taker = singleTapTaker(*sub, area); !taker.empty()) return taker;
    }
    return "";
  }

  // The colour of the bar's background picture when it is of one colour ("bar black at 30%"),
  // else nothing.
  static std::string barLook(const UINavigationBar& bar) {
    const auto& picture = bar.backgroundImage();
    if (!picture || picture->rgba().size() < 4) return "";
    const auto& px = picture->rgba();
    for (size_t i = 4; i + 3 < px.size(); i += 4) {
      if (!std::equal(px.begin() + long(i), px.begin() + long(i) + 4, px.begin())) return "";
    }
    return "bar " + colourName(UIColor::colorWithRed(px[0] / 255.0, px[1] / 255.0, px[2] / 255.0,
                                                     px[3] / 255.0));
  }

  // What an item's own view looks like beyond its text: " spinner spinning" for an activity
  // indicator, " on white" (or another colour) for a view with a background.
  static std::string customLook(const UIBarButtonItem& item) {
    const auto& view = item.customView();
    if (!view) return "";
    if (auto* spinner = dynamic_cast<const UIActivityIndicatorView*>(view.get())) {
      return spinner->isAnimating() ? " spinner spinning" : " spinner stopped";
    }
    double alpha = 0;
    if (auto bg = view->backgroundColor();
        bg && bg->getRed(nullptr, nullptr, nullptr, &alpha) && alpha > 0) {
      return " on " + colourName(*bg);
    }
    return "";
  }

  // " tinted COLOUR" for an item tinted other than white, the colour of the bars' items (the
  // filter button turns green while filters are on).
  static std::string tintLook(const UIBarButtonItem& item) {
    const auto& tint = item.tintColor();
    if (!tint || colourName(*tint) == "white") return "";
    return " tinted " + colourName(*tint);
  }

  static std::string itemText(const UIBarButtonItem& item) {
    if (dynamic_cast<const UIActivityIndicatorView*>(item.customView().get())) return "";
    if (item.title() && !item.title()->empty()) {
      const auto attributes = item.titleTextAttributesForState(UIControlState::normal);
      return readableText(*item.title(), attributes && attributes->font
                                             ? *attributes->font
                                             : UIFont::systemFontOfSize(UIFont::systemFontSize()));
    }
    if (item.customView()) {
      if (std::string text = screen_walk::firstText(*item.customView()); !text.empty()) return text;
    }
    return item.debugDescription();
  }

  std::vector<ScreenElement>& out_;
};

}  // namespace

bool isTappable(const ScreenElement& e) {
  switch (e.kind) {
    case Kind::button:
    case Kind::backButton:
    case Kind::barButton:
    case Kind::row:
    case Kind::deleteConfirmation:
    case Kind::alertAction:
    case Kind::label:
    case Kind::textField:
    case Kind::textView:
    case Kind::segment:
    case Kind::tab:
    case Kind::menuItem:
    case Kind::zoomView:
    case Kind::shareAction:
    case Kind::map:
    case Kind::backdrop:
      return true;
    case Kind::indexTitle:
    case Kind::screen:
    case Kind::navigationBar:
    case Kind::toggle:
    case Kind::progress:
    case Kind::activity:
    case Kind::table:
    case Kind::section:
    case Kind::deleteControl:
    case Kind::offscreen:
    case Kind::alert:
    case Kind::composer:
    case Kind::callout:
    case Kind::shareSheet:
      return false;
  }
  return false;
}

std::string describe(const ScreenElement& e) {
  const std::string text = debugForm(e.text);
  switch (e.kind) {
    case Kind::screen:
      return "screen " + (e.controller ? e.controller->className() : std::string()) + " " + text;
    case Kind::navigationBar:
      return "navigation bar " + text;
    case Kind::backButton:
      return "back button " + text;
    case Kind::barButton:
      // An item without text (a spinner) by what the dump shows of it.
      if (e.text.empty() && !e.texts.empty()) return "bar button " + e.texts.front();
      return "bar button " + text;
    case Kind::label:
      return "label " + text;
    case Kind::button:
      return "button " + text;
    case Kind::toggle:
      return e.caption.empty() ? "switch" : "switch " + debugForm(e.caption);
    case Kind::progress:
      return "progress bar";
    case Kind::activity:
      return "activity indicator";
    case Kind::table:
      return "table";
    case Kind::section:
      return "section " + text;
    case Kind::row:
      return "row " + e.indexPath.toString() + " " + text;
    case Kind::deleteControl:
      return "delete control of row " + e.indexPath.toString() + " " + text;
    case Kind::deleteConfirmation:
      return "Delete button of row " + e.indexPath.toString();
    case Kind::offscreen:
      return text;
    case Kind::alert:
      return "alert " + text;
    case Kind::alertAction:
      return "alert action " + text;
    case Kind::composer:
      return "message composer";
    case Kind::textField:
      return "text field " + text;
    case Kind::textView:
      return "text view " + text;
    case Kind::segment:
      return "segment " + text;
    case Kind::tab:
      return "tab " + text;
    case Kind::map:
      return "map " + e.text;
    case Kind::callout:
      return "callout " + text;
    case Kind::indexTitle:
      return "index title " + text;
    case Kind::menuItem:
      return "menu item " + text;
    case Kind::zoomView:
      return e.text + " (" + e.note + ")";
    case Kind::shareSheet:
      return "share sheet " + text;
    case Kind::shareAction:
      return "share sheet action " + text;
    case Kind::backdrop:
      return e.text;
  }
  return text;
}

std::vector<ScreenElement> screenElements(UIWindow& window) {
  std::vector<ScreenElement> out;
  Walker(out).walkWindow(window);
  return out;
}

}  // namespace platform
