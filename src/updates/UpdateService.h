// One local update server found by DNS-SD: what its announcement and resolution say, and,
// once its update-info file has been read, the guide that file names.
//
// A record is made from a network service (`UpdateService(service)`): domain, type and name
// always; host, port, TXT record, update-info path, priority and update-info address once the
// service has a host name. The TXT record's "iospath" gives the path of the update-info file
// ("/ios/last.txt" when absent; a "/" is put in front when it lacks one) and "priority" the
// server's priority (a base-10 integer: an optional sign, then digits only; 500 when absent or
// anything else). A record without TXT data takes both defaults. The address is
// "http://" + host + ":" + port + path, formed only when the host is a DNS name or an IP
// address (anything else could change what the address means) and the text is a valid URL.
//
// Two records are equal when their domain, type and name are; the hash is that of
// domain + " " + type + " " + name.
// Thread contract: a record is confined to the thread that uses it (the main thread); the
// static functions are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSURL.h"

namespace platform {
class NSNetService;
}

class UpdateService final {
 public:
  static constexpr const char* kDefaultPath = "/ios/last.txt";
  static constexpr int64_t kDefaultPriority = 500;

  using TXTRecord = std::map<std::string, std::string>;  // key text → value bytes

  // The record of a service as it stands now (resolved or not).
  explicit UpdateService(const platform::NSNetService& service);
  // The record of a service with these facts (tests, and the constructor above).
  UpdateService(std::string domain, std::string type, std::string name,
                std::optional<std::string> hostName = std::nullopt, int64_t port = -1,
                std::optional<std::string> txtData = std::nullopt);

  // The TXT record's entries: empty when the record is invalid (an entry that runs past the
  // end, is not UTF-8, has no "=" or is empty). For a key given twice the first entry counts.
  static TXTRecord decodeTXTRecord(std::string_view txtData);
  // The priority a TXT value gives, or nothing when it is no base-10 integer.
  static std::optional<int64_t> readPriority(std::string_view text);
  // Whether a host name may go into an address: a DNS name (letters, digits, hyphens and
  // underscores in dot-separated labels of 1 to 63, an optional final dot) or an IPv4 or IPv6
  // address.
  static bool isUsableHost(std::string_view host);

  std::string domain;
  std::string type;
  std::string name;
  std::string host;   // "" while unresolved
  int64_t port = -1;  // -1 while unresolved
  std::string path;   // "" while unresolved
  std::string txtdata;
  std::optional<platform::NSURL> url;
  int64_t priority = 0;
  platform::NSDate date{0};
  std::optional<platform::NSURL> dburl;

  // "UpdateService(local. _zarbutoupdates._tcp. "name" resolved:host:port)", or
  // "… unresolved)".
  std::string description() const;
  // domain + " " + type + " " + name.
  std::string key() const { return domain + " " + type + " " + name; }

  bool operator==(const UpdateService& other) const {
    return domain == other.domain && type == other.type && name == other.name;
  }
};

template <>
struct std::hash<UpdateService> {
  size_t operator()(const UpdateService& value) const {
    return std::hash<std::string>()(value.key());
  }
};
