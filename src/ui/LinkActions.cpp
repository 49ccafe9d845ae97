/*
 * Turns a campaign's kind and value into the action it performs. linkText builds the text of a
 * mailto, tel or plain URL; linkActionURL parses that text; handleLinkAction opens the result or,
 * for "tip", hands the value to presentFortunes. dialableNumber filters a phone number down to the
 * characters a tel address keeps. Nothing is kept between calls: every input comes from the
 * campaign and the shared platform objects.
 */
#include "ui/LinkActions.h"

#include <memory>

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIStoryboard.h"
#include "text/ColorNotation.h"
#include "ui/DimmingTransitioningDelegate.h"
#include "ui/FortuneOverlay.h"

using platform::NSURL;
using platform::UIViewController;

namespace {

constexpr const char* kEmailSubjectKey = "adv_email_subject";
constexpr const char* kFortuneDimmingColour = "#7f1616dd";

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // first is not npos here, so find_last_not_of finds a character at or after first and the length
  // is at least 1.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The text of the link; nothing for other kinds, an empty address or a number with no digits.
std::optional<std::string> linkText(const Ad& ad) {
  if (ad.type == "email") {
    const std::string_view address = trimmed(ad.value);
    if (address.empty()) return std::nullopt;
    const std::string subject = platform::Localization::shared().localized(kEmailSubjectKey);
    return "mailto:" + platform::percentEncodePathComponent(address) +
           "?subject=" + platform::percentEncodeQueryComponent(subject);
  }
  if (ad.type == "url") return ad.value;
  if (ad.type == "call") {
    const std::string number = dialableNumber(ad.value);
    // Tests the filtered number rather than the raw value, so "call me" filters to "" and gives no
    // link.
    if (number.find_first_of("0123456789") == std::string::npos) return std::nullopt;
    return "tel:" + number;
  }
  return std::nullopt;
}

}  // namespace

std::string dialableNumber(std::string_view text) {
  std::string out;
  bool digitSeen = false;
  for (char c : text) {
    // Example: "+34 612-345" gives "+34612345". Blanks and dashes are dropped, and a "+" after the
    // first digit is dropped too.
    if (c >= '0' && c <= '9') {
      out += c;
      digitSeen = true;
    } else if (c == '*') {
      out += c;
    } else if (c == '#') {
      // Writes "#" percent-encoded, because a bare "#" in a URL starts its fragment.
      out += "%23";
    } else if (c == '+' && !digitSeen && out.find('+') == std::string::npos) {
      out += c;
    }
  }
  return out;
}

std::optional<NSURL> linkActionURL(const Ad& ad) {
  const auto text = linkText(ad);
  if (!text) return std::nullopt;
  return NSURL::URLWithString(*text);
}

void handleLinkAction(const Ad& ad, UIViewController* controller) {
  // A "tip" is presented from the parent of controller, not from controller itself. With no
  // controller or no parent it does nothing and logs nothing.
  if (ad.type == "tip") {
    if (controller && controller->parentViewController()) {
      presentFortunes(controller->parentViewController(), ad.value);
    }
    return;
  }
  // Unknown kinds return silently, so only a link of a known kind that fails to form reaches the
  // log line below.
  if (ad.type != "email" && ad.type != "url" && ad.type != "call") return;
  const auto url = linkActionURL(ad);
  if (!url) {
    platform::log("Cannot open the \"" + ad.type + "\" link of campaign " +
                  std::to_string(ad.ad_id) + ": " + platform::debugForm(ad.value));
    return;
  }
  // The answer of openURL is not examined.
  platform::UIApplication::sharedApplication().openURL(*url);
}

void presentFortunes(UIViewController* controller, const std::string& text) {
  // Held for this call only: it hands out the presentation controller when the presentation
  // begins, and the presentation keeps that.
  auto delegate = std::make_shared<DimmingTransitioningDelegate>();
  // Each early return below drops the new delegate unused.
  if (!controller) return;
  auto storyboard = platform::UIStoryboard::storyboardWithName(kFortunesStoryboard);
  if (!storyboard) return;
  auto overlay =
      storyboard->instantiateViewControllerWithIdentifier(kFortunesViewControllerIdentifier);
  auto* fortunes = dynamic_cast<FortuneOverlay*>(overlay.get());
  // Stops when the scene's controller is not a FortuneOverlay or when isVisible answers true.
  if (!fortunes || fortunes->isVisible()) return;
  // The style, dimming colour, delegate and text are all set before presentViewController, because
  // the custom presentation reads them as it begins.
  overlay->setModalPresentationStyle(platform::UIModalPresentationStyle::custom);
  delegate->setDimmingColor(initWithHtmlColor(kFortuneDimmingColour));
  overlay->setTransitioningDelegate(delegate);
  fortunes->setFortune(text);
  controller->presentViewController(overlay, true, nullptr);
}
