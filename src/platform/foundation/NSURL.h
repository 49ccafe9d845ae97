// URLs parsed strictly by RFC 3986.
//
// Models NSURL URLWithString: a text either is a well-formed URI reference or gives no URL at
// all. Absolute URLs have a scheme (letter, then letters, digits, "+", "-", "."); a text without
// one is accepted as a relative reference (isAbsolute() false) when it is well formed, with a
// first path segment free of ":". Rejected: the empty text, spaces and other characters RFC 3986
// does not allow unencoded (including every non-ASCII byte, '"', '<', '>', '\', '^', '`', '{',
// '|', '}', a second '#'), "%" not followed by two hexadecimal digits, "[" or "]" outside an
// IP-literal host, and a port that is not all digits.
// Accessors give the components as written (not decoded) except path(), which is
// percent-decoded; host() leaves out the brackets of an IP-literal.
// Not modelled: resolving relative references against a base, file URLs' resource values,
// IDNA host names (non-ASCII must be percent-encoded to be accepted).
// Thread contract: a value; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class NSURL {
 public:
  static std::optional<NSURL> URLWithString(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  bool isAbsolute() const { return !scheme_.empty(); }
  // "" for a relative reference.
  const std::string& scheme() const { return scheme_; }
  // "" when there is no authority ("mailto:", "tel:").
  const std::string& host() const { return host_; }
  std::optional<int> port() const { return port_; }
  std::optional<std::string> user() const { return user_; }
  // The path, percent-decoded ("mailto:a@b.c" → "a@b.c", "http://h/a%20b" → "/a b").
  std::string path() const;
  // The path as written.
  const std::string& rawPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool operator==(const NSURL& other) const { return text_ == other.text_; }

 private:
  NSURL() = default;

  std::string text_;
  std::string scheme_;
  std::optional<std::string> user_;
  std::string host_;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Percent-encodes UTF-8 text for use as one component of a URL query (a name or a value):
// every byte except ASCII letters, digits and "-._~" becomes "%XX" (upper-case hex), so
// "&", "=", "+", "?", "#", spaces and non-ASCII letters are all encoded.
std::string percentEncodeQueryComponent(std::string_view text);
// Percent-encodes UTF-8 text for use as one path segment or an opaque path ("mailto:"
// addresses): like percentEncodeQueryComponent, but "@", ":", "!", "$", "'", "(", ")", "*",
// "+", ",", ";" and "=" stay as they are.
std::string percentEncodePathComponent(std::string_view text);
// Decodes "%XX" escapes; nothing when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace platform
