// App-wide fonts and colours.
//
// Every member is created once, on first use (thread-safe), and never changed or released; the
// font and colour objects are shared, so two readers get the same object. A font the bundle
// does not carry falls back to the system font of the same size, with one console line.
// colourD95b43Alias() is the very object of colourD95b43(); colour9acb22b() and colourWhiteMap()
// are equal to colour9acb22() and colourWhite() but objects of their own.
// Thread contract: any thread.
#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

struct Globals {
  Globals() = delete;

  // Fonts.
  static const platform::UIFont& iconFont();       // "Zarbuto-Icons" 18: bar buttons, chevrons
  static const platform::UIFont& iconFontLarge();  // "Zarbuto-Icons" 33: the card's share button
  static const platform::UIFont& lightFont();      // "OpenSans-Light" 18: navigation titles
  static const platform::UIFont& boldFont();       // "OpenSans-Bold" 18: card and gallery titles
  static const platform::UIFont& semiboldFont();   // "OpenSans-Semibold" 12: search tab titles

  // Colours.
  static const platform::UIColor& colour5e190b();       // search tab titles, normal
  static const platform::UIColor& colourWhite();        // search tab titles, selected (white)
  static const platform::UIColor& colour68B213();       // on states
  static const platform::UIColor& colourA29476();       // off states
  static const platform::UIColor& colourF0ede8();       // unticked marks
  static const platform::UIColor& colourD95b43();       // navigation bar tint, more-info rows
  static const platform::UIColor& colourD95b43Alias();  // reserve swipe button (same object)
  static const platform::UIColor& colour9acb22();       // call swipe button
  static const platform::UIColor& colourRed();          // delete swipe button (red)
  static const platform::UIColor& colour7f1616aa();     // filters sheet dimming
  static const platform::UIColor& colour9acb22b();      // save sheet done state (own object)
  static const platform::UIColor& colourFdad0e();       // out-of-service warning
  static const platform::UIColor& colour79BC16();       // the card's address icon
  static const platform::UIColor& colour94cf3c();       // filter button with filters; subscribed
  static const platform::UIColor& colourWhiteMap();     // map location buttons (own white)
  static const platform::UIColor& colour897C5E();       // not subscribed
};
