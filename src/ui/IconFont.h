// Glyphs of the app's icon font "Zarbuto-Icons": each is a one-character ASCII text that the
// font draws as an icon. Show one by setting it in that font (Globals::iconFont(), or a style
// whose font-name is Zarbuto-Icons). Several icons have a thin (outline) and a full form.
// The glyphNN names are the same constants numbered in the order below (glyph01 … glyph36).
// kNamed gives each its name ("menu") and where the app shows it, for a person who reads the
// screen as text.
// Thread contract: compile-time constants; any thread.
#pragma once

struct IconFont {
  IconFont() = delete;

  // The font's face name.
  static constexpr const char* kFace = "Zarbuto-Icons";

  static constexpr const char* myPlacesFull = "1";       // side menu "myplaces", full
  static constexpr const char* notificationsFull = "2";  // side menu "notifications", full
  static constexpr const char* settingsFull = "3";       // side menu "settings", full
  static constexpr const char* infoFull = "4";           // side menu "info", full
  static constexpr const char* searchFull = "8";         // side menu "browse", full
  static constexpr const char* myPlaces = "A";           // my places (thin); add-to-my-places
  static constexpr const char* notifications = "B";      // side menu "notifications", thin
  static constexpr const char* settings = "C";           // side menu "settings", thin
  static constexpr const char* info = "D";               // side menu "info", thin
  static constexpr const char* map = "E";                // side menu "map", thin
  static constexpr const char* menu = "F";               // button that opens the side menu
  static constexpr const char* search = "H";             // side menu "browse", thin
  static constexpr const char* expand = "K";             // province chooser closed; closed section
  static constexpr const char* collapse = "L";           // province chooser open; open section
  static constexpr const char* placeMarker = "M";        // before place names and addresses
  static constexpr const char* reserve = "N";            // reserve swipe button; opinions
  static constexpr const char* open = "O";               // map callout button to the card
  static constexpr const char* back = "P";               // back button; search cancel
  static constexpr const char* share = "R";              // the card's share button
  static constexpr const char* camera = "S";             // picture count of the card
  static constexpr const char* call = "T";               // call swipe button
  static constexpr const char* favorite = "U";           // favourites, thin
  static constexpr const char* favoriteFull = "V";       // favourites, full
  static constexpr const char* visited = "W";            // visited, thin
  static constexpr const char* visitedFull = "X";        // visited, full
  static constexpr const char* toVisit = "Y";            // to visit, thin
  static constexpr const char* toVisitFull = "Z";        // to visit, full
  static constexpr const char* filters = "d";            // button that opens the filters sheet
  static constexpr const char* ticked = "e";             // ticked mark of a row
  static constexpr const char* unticked = "f";           // unticked mark of a row
  static constexpr const char* mapFull = "n";            // side menu "map", full
  static constexpr const char* noPhone = "s";            // call row or button without a phone
  static constexpr const char* delete_ = "t";            // delete swipe button ("delete")
  static constexpr const char* warning = "v";            // out-of-service warning
  static constexpr const char* locationOff = "w";        // map location button, off
  static constexpr const char* locationOn = "x";         // map location buttons, on

  static constexpr const char* glyph01 = myPlacesFull;
  static constexpr const char* glyph02 = notificationsFull;
  static constexpr const char* glyph03 = settingsFull;
  static constexpr const char* glyph04 = infoFull;
  static constexpr const char* glyph05 = searchFull;
  static constexpr const char* glyph06 = myPlaces;
  static constexpr const char* glyph07 = notifications;
  static constexpr const char* glyph08 = settings;
  static constexpr const char* glyph09 = info;
  static constexpr const char* glyph10 = map;
  static constexpr const char* glyph11 = menu;
  static constexpr const char* glyph12 = search;
  static constexpr const char* glyph13 = expand;
  static constexpr const char* glyph14 = collapse;
  static constexpr const char* glyph15 = placeMarker;
  static constexpr const char* glyph16 = reserve;
  static constexpr const char* glyph17 = open;
  static constexpr const char* glyph18 = back;
  static constexpr const char* glyph19 = share;
  static constexpr const char* glyph20 = camera;
  static constexpr const char* glyph21 = call;
  static constexpr const char* glyph22 = favorite;
  static constexpr const char* glyph23 = favoriteFull;
  static constexpr const char* glyph24 = visited;
  static constexpr const char* glyph25 = visitedFull;
  static constexpr const char* glyph26 = toVisit;
  static constexpr const char* glyph27 = toVisitFull;
  static constexpr const char* glyph28 = filters;
  static constexpr const char* glyph29 = ticked;
  static constexpr const char* glyph30 = unticked;
  static constexpr const char* glyph31 = mapFull;
  static constexpr const char* glyph32 = noPhone;
  static constexpr const char* glyph33 = delete_;
  static constexpr const char* glyph34 = warning;
  static constexpr const char* glyph35 = locationOff;
  static constexpr const char* glyph36 = locationOn;

  // Each glyph with the name a person reads for it and where the app shows it.
  struct Named {
    const char* glyph;
    const char* name;
    const char* shownAt;
  };
  static constexpr Named kNamed[] = {
      {myPlacesFull, "my-places-full", "the side menu's my places row, chosen"},
      {notificationsFull, "notifications-full", "the side menu's notifications row, chosen"},
      {settingsFull, "settings-full", "the side menu's settings row, chosen"},
      {infoFull, "info-full", "the side menu's information row, chosen"},
      {searchFull, "search-full", "the side menu's search row, chosen"},
      {myPlaces, "my-places", "the side menu's my places row; the card's add-to-my-places button"},
      {notifications, "notifications", "the side menu's notifications row"},
      {settings, "settings", "the side menu's settings row"},
      {info, "info", "the side menu's information row"},
      {map, "map", "the side menu's map row"},
      {menu, "menu", "the button that opens the side menu"},
      {search, "search", "the search button; the side menu's search row"},
      {expand, "expand", "after the province's name (opens the chooser); a closed menu section"},
      {collapse, "collapse",
       "after the province's name in the chooser (closes it); an open menu section"},
      {placeMarker, "place-marker", "before a place's name or address"},
      {reserve, "reserve", "the reserve swipe button; the card's opinions button"},
      {open, "open", "the map callout's button that opens the place's card"},
      {back, "back", "the button that goes back or closes; the search's cancel button"},
      {share, "share", "the card's share button"},
      {camera, "camera", "the card's picture count"},
      {call, "call", "the call swipe button"},
      {favorite, "favorite", "favourites (not a favourite yet)"},
      {favoriteFull, "favorite-full", "favourites (a favourite)"},
      {visited, "visited", "visited (not in the list yet)"},
      {visitedFull, "visited-full", "visited (in the list)"},
      {toVisit, "to-visit", "to visit (not in the list yet)"},
      {toVisitFull, "to-visit-full", "to visit (in the list)"},
      {filters, "filters", "the search's button that opens the filters"},
      {ticked, "ticked", "a ticked row"},
      {unticked, "unticked", "a row not ticked"},
      {mapFull, "map-full", "the side menu's map row, chosen"},
      {noPhone, "no-phone", "a call row or button of a place without a phone"},
      {delete_, "delete", "the delete swipe button of my places"},
      {warning, "warning", "a place out of service"},
      {locationOff, "location-off", "the map's location button, off"},
      {locationOn, "location-on", "the map's location button, on"},
  };
};
