/*
 * Parses a URI reference by peeling components off the text from the outside in. It takes the
 * fragment at the first "#", the query at the first "?", and the scheme before a ":" that comes
 * ahead of any "/", then an authority after "//", leaving the path. Each piece is checked against
 * its own character set with allowed(), and any failure makes the whole parse give nothing. The
 * full text is kept verbatim for absoluteString() and equality, and the components are stored as
 * written. The encode and decode helpers share the same unreserved-character test.
 */
#include "platform/foundation/NSURL.h"

#include <string>

#include "platform/foundation/AsciiCase.h"

namespace platform {
namespace {

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isHex(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isUnreserved(char c) {
  return isAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
      return true;
    default:
      return false;
  }
}

// True when every character of `s` is unreserved, a sub-delimiter, one of `extra`, or part of
// a well-formed percent escape.
bool allowed(std::string_view s, std::string_view extra) {
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // A "%" needs two more characters after it: "a%4" fails because i+2 reaches the end, while
      // "%41" passes and both digits are skipped.
      if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
      i += 2;
      continue;
    }
    if (isUnreserved(c) || isSubDelim(c) || extra.find(c) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

bool validScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (char c : s) {
    if (!isAlpha(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// An IP-literal's inside: an IPv6 address (hex digits, ":" and "." for an embedded IPv4) or
// an IPvFuture ("v" hex "." then unreserved / sub-delims / ":").
bool validIpLiteral(std::string_view s) {
  if (s.empty()) return false;
  // IPvFuture needs at least one hex digit between "v" and the dot ("v.x" fails on dot < 2), then
  // a non-empty rest with no percent escapes.
  if (s[0] == 'v' || s[0] == 'V') {
    size_t dot = s.find('.');
    if (dot == std::string_view::npos || dot < 2) return false;
    for (size_t i = 1; i < dot; ++i) {
      if (!isHex(s[i])) return false;
    }
    std::string_view rest = s.substr(dot + 1);
    return !rest.empty() && rest.find('%') == std::string_view::npos && allowed(rest, ":");
  }
  // Otherwise the check is shape-only: at least one ":" and only hex digits, ":" and "."; field
  // counts and grouping are not examined, so "1:2" passes.
  if (s.find(':') == std::string_view::npos) return false;
  for (char c : s) {
    if (!isHex(c) && c != ':' && c != '.') return false;
  }
  return true;
}

// Callers test isHex first; any other character reaching here is treated as an upper-case hex
// letter.
int hexValue(char c) {
  if (isAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A byte not kept becomes "%XX" from its unsigned value, so byte 0xC3 becomes "%C3" and "a b"
// becomes "a%20b".
std::string encode(std::string_view text, std::string_view keep) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (isUnreserved(c) || keep.find(c) != std::string_view::npos) {
      out += c;
    } else {
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

std::optional<NSURL> NSURL::URLWithString(std::string_view text) {
  if (text.empty()) return std::nullopt;
  NSURL url;
  url.text_ = std::string(text);
  std::string_view rest = text;

  // Fragment and query.
  size_t hash = rest.find('#');
  // The fragment is split off first, so a "?" after "#" belongs to the fragment. A second "#"
  // inside it fails allowed() because "#" is not in its set.
  if (hash != std::string_view::npos) {
    std::string_view fragment = rest.substr(hash + 1);
    if (!allowed(fragment, ":@/?")) return std::nullopt;
    url.fragment_ = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  // Searched only in what is left before "#", so "a#b?c" has no query.
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    std::string_view query = rest.substr(question + 1);
    if (!allowed(query, ":@/?")) return std::nullopt;
    url.query_ = std::string(query);
    rest = rest.substr(0, question);
  }

  // Scheme: text before the first ":" when no "/" comes earlier.
  size_t colon = rest.find(':');
  size_t slash = rest.find('/');
  // Only a ":" ahead of any "/" can end a scheme: "a/b:c" is all path, while "ab:c" has scheme
  // "ab". A candidate that is not a valid scheme rejects the whole text.
  if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
    std::string_view scheme = rest.substr(0, colon);
    if (!validScheme(scheme)) return std::nullopt;  // and a relative path may not start so
    url.scheme_ = std::string(scheme);
    rest = rest.substr(colon + 1);
  }

  // Authority.
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    // The authority ends at the next "/" or at the end of the text, and the path keeps its leading
    // "/".
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    // The last "@" splits user info from host, so "//a@b@c" takes user "a@b", which then fails
    // allowed() because "@" is not in its set.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
      std::string_view user = authority.substr(0, at);
      if (!allowed(user, ":")) return std::nullopt;
      url.user_ = std::string(user);
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    // For a bracketed host only ":port" may follow "]", and the brackets are left out of host.
    if (!authority.empty() && authority[0] == '[') {
      size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      if (!validIpLiteral(authority.substr(1, close - 1))) return std::nullopt;
      host = authority.substr(1, close - 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        hasPort = true;
        port = after.substr(1);
      }
    } else {
      // For a plain host the last ":" starts the port; "h:" sets hasPort with an empty port, and
      // port_ then stays unset.
      size_t portColon = authority.rfind(':');
      if (portColon != std::string_view::npos) {
        hasPort = true;
        port = authority.substr(portColon + 1);
        host = authority.substr(0, portColon);
      }
      if (!allowed(host, "")) return std::nullopt;
    }
    if (hasPort) {
      for (char c : port) {
        if (!isAsciiDigit(c)) return std::nullopt;
      }
      if (!port.empty()) {
        // Nine digits at most keeps stoi within int range; leading zeros are accepted, so "080" is
        // read as 80.
        if (port.size() > 9) return std::nullopt;
        url.port_ = std::stoi(std::string(port));
      }
    }
    url.host_ = std::string(host);
  }

  // Path.
  if (!allowed(rest, ":@/")) return std::nullopt;
  if (url.scheme_.empty()) {
    size_t firstSlash = rest.find('/');
    std::string_view firstSegment = rest.substr(0, firstSlash);
    if (rest.substr(0, 2) != "//" && firstSegment.find(':') != std::string_view::npos) {
      return std::nullopt;
    }
  }
  url.path_ = std::string(rest);
  return url;
}

std::string NSURL::path() const {
  // Decodes the escapes, and falls back to the path as written when decoding gives nothing.
  return percentDecode(path_).value_or(path_);
}

std::string percentEncodeQueryComponent(std::string_view text) {
  return encode(text, "");
}

std::string percentEncodePathComponent(std::string_view text) {
  // Keeps the sub-delimiters, ":" and "@" that a path segment may hold, but "/", "?", "#" and "&"
  // are still encoded.
  return encode(text, "@:!$'()*+,;=");
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    // Both hex cases decode, so "%2f" and "%2F" both give "/"; the decoded byte may be any value,
    // 0 included.
    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  return out;
}

}  // namespace platform
