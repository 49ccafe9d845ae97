/*
 * Writes log lines to stderr unless a LogCapture is active; while one is active, lines go into a
 * shared list tagged with the capturing object. Captures nest as a stack: each constructor
 * remembers the previous capture, and each destructor restores it and drops its own lines.
 * debugForm writes text as a quoted string with escapes, and fromDebugForm parses that form back,
 * rejecting any escape or quote it does not expect.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

struct Sink {
  std::mutex mutex;
  LogCapture* capture = nullptr;
  std::vector<std::pair<const LogCapture*, std::string>> lines;
};

Sink& sink() {
  static Sink instance;
  return instance;
}

}  // namespace

void log(std::string_view line) {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  if (s.capture != nullptr) {
    // Lines go to the innermost capture only and are not written to stderr.
    s.lines.emplace_back(s.capture, std::string(line));
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  // Flushed per line, so each line reaches stderr before the call returns.
  std::fflush(stderr);
}

std::string debugForm(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::optional<std::string> fromDebugForm(std::string_view form) {
  // At least the two quotes are needed; "\"\"" parses to the empty string.
  if (form.size() < 2 || form.front() != '"' || form.back() != '"') return std::nullopt;
  const std::string_view body = form.substr(1, form.size() - 2);
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A bare quote inside the body cannot come from debugForm.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A lone backslash at the end of the body is rejected.
    if (++i == body.size()) return std::nullopt;
    switch (body[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'u': {
        // "\u{XX}": one byte below 0x80, as debugForm writes control characters.
        const size_t close = body.find('}', i);
        if (i + 1 >= body.size() || body[i + 1] != '{' || close == std::string_view::npos)
          return std::nullopt;
        const std::string_view hex = body.substr(i + 2, close - i - 2);
        if (hex.empty() || hex.size() > 2) return std::nullopt;
        unsigned value = 0;
        for (char h : hex) {
          const int digit = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                   : -1;
          if (digit < 0) return std::nullopt;
          value = value * 16 + static_cast<unsigned>(digit);
        }
        // Values of 0x80 and above are rejected, since debugForm never escapes those bytes.
        if (value >= 0x80) return std::nullopt;
        out += static_cast<char>(value);
        // Setting i to the closing brace lets the loop's increment step past it.
        i = close;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

void debugLog(std::string_view text) {
  log(debugForm(text));
}

LogCapture::LogCapture() {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  // For the stack to restore correctly, captures must end in the reverse order of their creation.
  previous_ = s.capture;
  s.capture = this;
}

LogCapture::~LogCapture() {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  s.capture = previous_;
  // Dropping this capture's lines keeps the list from holding entries tagged with a dead object's
  // address, which a later capture could reuse.
  std::erase_if(s.lines, [this](const auto& entry) { return entry.first == this; });
}

std::vector<std::string> LogCapture::lines() const {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  for (const auto& [owner, line] : s.lines) {
    if (owner == this) out.push_back(line);
  }
  return out;
}

// Lines are joined with '\n' and no trailing newline; no lines gives "".
std::string LogCapture::text() const {
  std::string out;
  for (const std::string& line : lines()) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

void LogCapture::clear() {
  Sink& s = sink();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.lines, [this](const auto& entry) { return entry.first == this; });
}

}  // namespace platform
