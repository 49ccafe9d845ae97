/*
 * Describes one update service found on the local network. Once the service is resolved, it keeps
 * the host and port, takes the TXT keys iospath and priority over the defaults, and builds an http
 * update-info URL. A malformed TXT record is ignored as a whole, an unreadable priority falls back
 * to the default, and the URL is made only for an IP literal or a DNS name.
 */
#include "updates/UpdateService.h"

#include <arpa/inet.h>

#include "platform/foundation/UTF8.h"
#include "platform/services/NSNetService.h"

namespace {

// A single trailing dot is dropped before the 253-character limit applies; each label has 1 to 63
// letters, digits, hyphens or underscores and does not start or end with a hyphen.
bool isDNSName(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  // Going on while start equals the size examines the empty label after a doubled trailing dot:
  // "a.." loses one dot above, then its empty last label fails.
  while (start <= host.size()) {
    size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (const char c : label) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

UpdateService::UpdateService(const platform::NSNetService& service)
    : UpdateService(service.domain(), service.type(), service.name(), service.hostName(),
                    service.port(), service.TXTRecordData()) {}

UpdateService::UpdateService(std::string domain_, std::string type_, std::string name_,
                             std::optional<std::string> hostName, int64_t port_,
                             std::optional<std::string> txtData)
    : domain(std::move(domain_)), type(std::move(type_)), name(std::move(name_)) {
  if (!hostName) return;  // unresolved
  host = *hostName;
  port = port_;
  std::string path_ = kDefaultPath;
  int64_t priority_ = kDefaultPriority;
  if (txtData) {
    txtdata = *txtData;
    const TXTRecord entries = decodeTXTRecord(txtdata);
    if (const auto found = entries.find("iospath"); found != entries.end()) {
      path_ = found->second;
    }
    if (const auto found = entries.find("priority"); found != entries.end()) {
      priority_ = readPriority(found->second).value_or(kDefaultPriority);
    }
  }
  // "ios/last.txt" becomes "/ios/last.txt", and an empty path becomes "/".
  if (!path_.starts_with('/')) path_.insert(path_.begin(), '/');
  path = path_;
  priority = priority_;
  if (!isUsableHost(host)) return;
  std::string authority = host;
  // Only IPv6 literals contain a colon; without brackets it would read as the start of the port.
  if (host.find(':') != std::string::npos) authority = "[" + host + "]";  // IPv6
  url = platform::NSURL::URLWithString("http://" + authority + ":" + std::to_string(port) + path);
}

UpdateService::TXTRecord UpdateService::decodeTXTRecord(std::string_view txtData) {
  const size_t n = txtData.size();
  size_t i = 0;
  while (i < n) {
    const size_t length = static_cast<unsigned char>(txtData[i]);
    // i < n here, so n - i - 1 cannot wrap: with n 5 and i 3, a length byte of 2 finds only one
    // byte left and rejects the record.
    if (length > n - i - 1) return {};
    const std::string_view entry = txtData.substr(i + 1, length);
    if (!platform::isWellFormedUTF8(entry) || entry.find('=') == std::string_view::npos) return {};
    i += 1 + length;
  }
  return platform::NSNetService::dictionaryFromTXTRecordData(txtData);
}

std::optional<int64_t> UpdateService::readPriority(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  // A negative number may reach 2^63, so "-9223372036854775808" reads, while "9223372036854775808"
  // is out of range.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // magnitude * 10 + digit stays within limit exactly when magnitude <= (limit - digit) / 10, so
    // the test runs before the multiplication can overflow.
    if (magnitude > (limit - digit) / 10) return std::nullopt;  // out of range
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // Negating 2^63 as int64_t would overflow, so that one magnitude maps straight to INT64_MIN.
  return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

bool UpdateService::isUsableHost(std::string_view host) {
  const std::string text(host);
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return true;
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return true;
  return isDNSName(host);
}

std::string UpdateService::description() const {
  std::string text = "UpdateService(" + domain + " " + type + " \"" + name + "\"";
  if (!host.empty() && port != -1) {
    return text + " resolved:" + host + ":" + std::to_string(port) + ")";
  }
  return text + " unresolved)";
}
