// The answer of an HTTP server to one request: status, headers and the announced length.
//
// Models NSHTTPURLResponse as a value. `URL` is the address that answered (after redirects);
// `expectedContentLength` is -1 when the server announced no length. Header names keep the
// case the server sent; look-ups ignore case.
// Thread contract: a value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct NSHTTPURLResponse {
  std::string URL;
  int64_t statusCode = 0;
  std::vector<std::pair<std::string, std::string>> allHeaderFields;
  int64_t expectedContentLength = -1;

  // The value of the first header of that name (any case), or nothing.
  std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
    for (const auto& [key, value] : allHeaderFields) {
      if (key.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < key.size() && same; ++i) {
        same = lower(key[i]) == lower(name[i]);
      }
      if (same) return value;
    }
    return std::nullopt;
  }
  // True for the statuses 200 to 299.
  bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }

  bool operator==(const NSHTTPURLResponse&) const = default;

 private:
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

}  // namespace platform
