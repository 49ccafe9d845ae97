// The general pasteboard: values by pasteboard type.
//
// Models the platform's UIPasteboard generalPasteboard as a map from type ("public.plain-text",
// …) to text; string() is the plain-text value. The reset hook empties it.
// Not modelled: other pasteboards, images, change counts, expiry.
// Thread contract: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

inline constexpr const char* kUTTypePlainText = "public.plain-text";

class UIPasteboard final {
 public:
  static UIPasteboard& generalPasteboard();

  void setValue(std::string value, const std::string& pasteboardType);
  std::optional<std::string> valueForPasteboardType(const std::string& pasteboardType) const;
  std::optional<std::string> string() const { return valueForPasteboardType(kUTTypePlainText); }
  void setString(std::string value) { setValue(std::move(value), kUTTypePlainText); }
  void clear() { values_.clear(); }

  UIPasteboard(const UIPasteboard&) = delete;
  UIPasteboard& operator=(const UIPasteboard&) = delete;

 private:
  UIPasteboard() = default;
  std::map<std::string, std::string> values_;
};

}  // namespace platform
