#include "database/UpdateInfo.h"

#include "database/DateFormatters.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/services/TransferURL.h"

namespace {

// The length of the white space or line break at the start of `text` (the platform's
// whitespacesAndNewlines: ASCII blanks and breaks, NEL, NBSP and the Unicode separators),
// 0 when none.
size_t spaceAt(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  static constexpr std::string_view kWide[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001",
                                               "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
                                               "\u2007", "\u2008", "\u2009", "\u200A", "\u2028",
                                               "\u2029", "\u202F", "\u205F", "\u3000"};
  for (std::string_view space : kWide) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::string_view trimmed(std::string_view text) {
  while (size_t n = spaceAt(text)) text.remove_prefix(n);
  for (;;) {
    size_t n = 0;
    for (size_t length = 1; length <= 3 && length <= text.size() && n == 0; ++length) {
      const std::string_view tail = text.substr(text.size() - length);
      if (spaceAt(tail) == length) n = length;
    }
    if (n == 0) return text;
    text.remove_suffix(n);
  }
}

}  // namespace

std::optional<platform::NSURL> readUpdateInfoAddress(std::string_view field, std::string& message) {
  message.clear();
  const std::optional<platform::NSURL> url = platform::NSURL::URLWithString(trimmed(field));
  if (!url) {
    message = "invalid URL";
    return std::nullopt;
  }
  // What a transfer of the address would fetch decides (TransferURL.h), and the app's own
  // reading must agree with it: "https:/host/x" is a path here and https there, so it is refused.
  const std::optional<platform::TransferURL> transfer =
      platform::parseTransferURL(url->absoluteString());
  const bool web = platform::equalsIgnoringCase(url->scheme(), "http") ||
                   platform::equalsIgnoringCase(url->scheme(), "https");
  if (!web || url->host().empty() || !transfer ||
      !platform::equalsIgnoringCase(transfer->scheme, url->scheme())) {
    message = kUpdateInfoNotWebAddress;
    return std::nullopt;
  }
  return url;
}

std::optional<UpdateInfo> readUpdateInfo(std::string_view text, std::string& message) {
  message.clear();
  const size_t bar = text.find('|');
  if (bar == std::string_view::npos || text.find('|', bar + 1) != std::string_view::npos) {
    message = "update info must have a single '|'";
    return std::nullopt;
  }
  const std::optional<platform::NSURL> url = readUpdateInfoAddress(text.substr(bar + 1), message);
  if (!url) return std::nullopt;
  const std::optional<platform::NSDate> date =
      dateFormatterA().dateFromString(trimmed(text.substr(0, bar)));
  if (!date) return std::nullopt;
  return UpdateInfo{*date, *url};
}
