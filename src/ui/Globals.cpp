#include "ui/Globals.h"

#include "platform/foundation/Deployment.h"
#include "text/ColorNotation.h"
#include "text/FontFallback.h"

using platform::UIColor;
using platform::UIFont;

const UIFont& Globals::iconFont() {
  static const UIFont font = fontOrSystemFont("Zarbuto-Icons", 18);
  return font;
}

const UIFont& Globals::iconFontLarge() {
  static const UIFont font = fontOrSystemFont("Zarbuto-Icons", 33);
  return font;
}

const UIFont& Globals::lightFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Light", 18);
  return font;
}

const UIFont& Globals::boldFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Bold", 18);
  return font;
}

const UIFont& Globals::semiboldFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Semibold", 12);
  return font;
}

#define ZARBUTO_HTML_COLOUR(member, notation)                  \
  const UIColor& Globals::member() {                           \
    static const UIColor colour = initWithHtmlColor(notation); \
    return colour;                                             \
  }

ZARBUTO_HTML_COLOUR(colour5e190b, "#5e190b")
ZARBUTO_HTML_COLOUR(colour68B213, "#68B213")
ZARBUTO_HTML_COLOUR(colourA29476, "#A29476")
ZARBUTO_HTML_COLOUR(colourF0ede8, "#f0ede8")
ZARBUTO_HTML_COLOUR(colourD95b43, "#d95b43")
ZARBUTO_HTML_COLOUR(colour9acb22, "#9acb22")
ZARBUTO_HTML_COLOUR(colour7f1616aa, "#7f1616aa")
ZARBUTO_HTML_COLOUR(colour9acb22b, "#9acb22")
ZARBUTO_HTML_COLOUR(colourFdad0e, "#fdad0e")
ZARBUTO_HTML_COLOUR(colour79BC16, "#79BC16")
ZARBUTO_HTML_COLOUR(colour94cf3c, "#94cf3c")
ZARBUTO_HTML_COLOUR(colour897C5E, "#897C5E")

#undef ZARBUTO_HTML_COLOUR

const UIColor& Globals::colourD95b43Alias() {
  return colourD95b43();
}

const UIColor& Globals::colourWhite() {
  static const UIColor colour = UIColor::whiteColor();
  return colour;
}

const UIColor& Globals::colourRed() {
  static const UIColor colour = UIColor::redColor();
  return colour;
}

const UIColor& Globals::colourWhiteMap() {
  static const UIColor colour = UIColor::whiteColor();
  return colour;
}

platform::NSOperationQueue& Globals::operationQueue() {
  static platform::NSOperationQueue queue;
  return queue;
}

const std::string& Globals::updateInfoURL() {
  static const std::string url =
      updateInfoURLForHost(platform::deploymentSetting("UpdateServerHost"));
  return url;
}

std::string updateInfoURLForHost(std::string host) {
  if (host.empty()) return {};
  if (host.find("://") == std::string::npos) host = "https://" + host;
  while (host.ends_with('/')) host.pop_back();
  return host + "/ios/last.txt";
}
