#include "updates/UpdateSourceFailure.h"

#include <map>
#include <string_view>

#include "platform/foundation/Localization.h"

namespace {

// The text with each "{NAME}" of `values` replaced by its value, in one pass: what a value
// brings in is not searched again.
std::string filled(std::string_view text, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('{', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const auto value = values.find(std::string(text.substr(open + 1, close - open - 1)));
    if (value != values.end()) {
      out += value->second;
    } else {
      out.append(text.substr(open, close + 1 - open));
    }
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

// "from the update server", "from the local server at ADDRESS".
std::string from(const UpdateSourceFailure::Source& source) {
  const platform::Localization& texts = platform::Localization::shared();
  if (source.updateServer) return texts.localized("update_from_server");
  return filled(texts.localized("update_from_local"), {{"URL", source.address}});
}

}  // namespace

std::string UpdateSourceFailure::note(bool taken) const {
  const platform::Localization& texts = platform::Localization::shared();
  std::map<std::string, std::string> values = {
      {"DATE", failed.date}, {"FROM", from(failed)}, {"REASON", reason}};
  if (!taken || !next) return filled(texts.localized("update_source_failed"), values);
  values["NEXT_DATE"] = next->date;
  values["NEXT_FROM"] = from(*next);
  return filled(texts.localized("update_source_fell_back"), values);
}
