// The place card and the phone-number sheet as the browsing screens reach them.
//
// Both screens live in the card's layer, above this one; the browsing screens instantiate them
// from the storyboard "Lugar" ("lugar-view-controller", "phone-numbers-vc") and set what they
// need through the two small interfaces below, which the card's classes adopt.
// The phone-number sheet's opener contract is here too, so that the places list and the card
// open the sheet alike: the sheet takes the bottom of its container, 75 points a number plus 50
// for its cancel button, and never more than the container (its table then scrolls).
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/ValueTypes.h"
#include "platform/uikit/UIViewController.h"

// What the card's openers set on it before its view loads.
class PlaceCardInput {
 public:
  virtual ~PlaceCardInput() = default;
  virtual void setRestInfo(std::optional<RestaurantInfo> restInfo) = 0;
};

// What the sheet's openers set on it.
class PhoneNumbersInput {
 public:
  static constexpr platform::CGFloat kRowHeight = 75;
  static constexpr platform::CGFloat kCancelAreaHeight = 50;

  virtual ~PhoneNumbersInput() = default;
  // Shows the numbers, one a row, and sizes the table for them.
  // REQUIRES: the sheet's view is loaded.
  virtual void setNumbers(std::vector<std::string> numbers) = 0;
};

// The card of the storyboard "Lugar" with its restInfo set; nullptr (and a console line from
// the storyboard) when the bundle lacks it.
std::shared_ptr<platform::UIViewController> makePlaceCard(std::optional<RestaurantInfo> restInfo);

// The height of the sheet for n numbers in a container `containerHeight` high.
platform::CGFloat phoneSheetHeight(size_t numbers, platform::CGFloat containerHeight);

// The phone-number sheet, ready to present: instantiated from "Lugar", its view loaded, the
// shared dimming delegate's presented frame set to the bottom phoneSheetHeight points of the
// sheet's own frame, the numbers handed over, the custom presentation style and that delegate
// set. nullptr when the bundle lacks the scene.
std::shared_ptr<platform::UIViewController> makePhoneNumbersSheet(std::vector<std::string> numbers);
