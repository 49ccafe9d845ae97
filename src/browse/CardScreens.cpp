/*
 * Builds the place card and the phone-number sheet from the storyboard "Lugar" and hands each its
 * data through the input interfaces the card's classes adopt. Each maker instantiates its scene
 * and checks with dynamic_cast that it adopts the expected interface, returning nullptr otherwise.
 * The sheet's maker also sizes the sheet and sets up the shared dimming delegate before returning
 * it.
 */
#include "browse/CardScreens.h"

#include <algorithm>

#include "platform/uikit/UIStoryboard.h"
#include "ui/DimmingTransitioningDelegate.h"

using platform::CGFloat;
using platform::CGRect;

namespace {

constexpr const char* kStoryboard = "Lugar";

std::shared_ptr<platform::UIViewController> instantiate(const char* identifier) {
  auto storyboard = platform::UIStoryboard::storyboardWithName(kStoryboard);
  // When the storyboard cannot be opened, no scene is looked up and the makers return nullptr.
  return storyboard ? storyboard->instantiateViewControllerWithIdentifier(identifier) : nullptr;
}

}  // namespace

std::shared_ptr<platform::UIViewController> makePlaceCard(std::optional<RestaurantInfo> restInfo) {
  auto card = instantiate("lugar-view-controller");
  auto* input = dynamic_cast<PlaceCardInput*>(card.get());
  if (!input) return nullptr;
  input->setRestInfo(std::move(restInfo));
  return card;
}

// Three numbers want 75×3+50 = 275 points; in a container 240 high the sheet gets 240 and its
// table scrolls.
CGFloat phoneSheetHeight(size_t numbers, CGFloat containerHeight) {
  const CGFloat wanted = PhoneNumbersInput::kRowHeight * static_cast<CGFloat>(numbers) +
                         PhoneNumbersInput::kCancelAreaHeight;
  return std::min(wanted, containerHeight);
}

std::shared_ptr<platform::UIViewController> makePhoneNumbersSheet(
    std::vector<std::string> numbers) {
  auto sheet = instantiate("phone-numbers-vc");
  auto* input = dynamic_cast<PhoneNumbersInput*>(sheet.get());
  if (!input) return nullptr;
  // Reading the view loads it, which setNumbers requires; its height is the container the sheet is
  // sized against.
  const CGRect frame = sheet->view()->frame();
  const CGFloat height = phoneSheetHeight(numbers.size(), frame.height());
  const auto& dimming = DimmingTransitioningDelegate::shared();
  dimming->setPresentedViewFrame(CGRect::make(0, frame.height() - height, frame.width(), height));
  input->setNumbers(std::move(numbers));
  sheet->setModalPresentationStyle(platform::UIModalPresentationStyle::custom);
  sheet->setTransitioningDelegate(dimming);
  return sheet;
}
