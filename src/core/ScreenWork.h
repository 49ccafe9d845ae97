// The app's work off the main thread that a screen waits for before it shows what was asked
// for: a text search's query, the places list's refresh and sections, the offers list's offers,
// a guide's picture, the map's pins. Each piece is counted by its kind
// (platform/foundation/WorkUnderWay.h) from the moment it is asked for until its result is on
// screen, so the device's command line can wait for it before it answers a person (the program's
// entry names these kinds to it), while what it fills is on screen. Work that a screen does not
// wait for (an update check, a transfer, a patch) is not counted here. Thread contract: any thread.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

struct ScreenWork {
  ScreenWork() = delete;

  // A full-text query of the search screen, until its results have refreshed the list.
  static constexpr std::string_view kSearch = "search";
  // A refresh of the places list off the main thread, and the building of its sections, until
  // the rows are on screen; the discover list's rows read after a reload, until they are shown.
  static constexpr std::string_view kPlaces = "places";
  // The offers list's offers read and grouped, until the list shows them.
  static constexpr std::string_view kOffers = "offers";
  // A guide's picture read and decoded for a view, until the view shows it.
  static constexpr std::string_view kPicture = "picture";
  // The map's pins: the places' positions read, until every pin is on the map.
  static constexpr std::string_view kMapPins = "map pins";

  // Starts a piece of work of `kind`; it ends when the last copy of the token goes (hand it on
  // with the work, into the task that shows the result). `onScreen` says whether what the work
  // fills is on screen now (asked on the main thread; empty: always): work for a screen out of
  // sight is no part of an answer. `fills` names what it fills (asked on the main thread: the
  // view's address as a `const platform::UIView*`, a list's table or the map; empty or nullptr:
  // the whole screen), so that a command on another part of the screen does not wait for it
  // (platform/foundation/WorkUnderWay.h).
  static std::shared_ptr<void> begin(std::string_view kind, std::function<bool()> onScreen = {},
                                     std::function<const void*()> fills = {});
};
