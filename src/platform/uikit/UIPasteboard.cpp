/*
 * Keeps one process-wide pasteboard as a map from type to text: setValue replaces a type's value,
 * valueForPasteboardType copies it out or gives nullopt, and a reset hook empties the map.
 */
#include "platform/uikit/UIPasteboard.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

UIPasteboard& UIPasteboard::generalPasteboard() {
  static UIPasteboard board;
  static std::once_flag once;
  // call_once makes only the first call register the hook, however often the board is fetched.
  std::call_once(once, [] { addResetHook([] { board.clear(); }); });
  return board;
}

void UIPasteboard::setValue(std::string value, const std::string& pasteboardType) {
  requireMainThread("UIPasteboard::setValue");
  values_[pasteboardType] = std::move(value);
}

std::optional<std::string> UIPasteboard::valueForPasteboardType(const std::string& type) const {
  auto it = values_.find(type);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
