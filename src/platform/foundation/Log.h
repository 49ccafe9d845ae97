// The console: one sink for every diagnostic line the app prints.
//
// Models the platform's print/debugPrint to the console: plain lines, no levels, no log file.
// Lines go to standard error unless a LogCapture is alive, in which case they are collected
// for a test to compare.
// Thread contract: any thread; lines are never interleaved.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Prints one console line.
void log(std::string_view line);

// The quoted debug form of a text: the text in double quotes, with backslash, double quote,
// tab, carriage return and line feed escaped ("\\", "\"", "\t", "\r", "\n") and other control
// characters written as "\u{XX}" (hexadecimal, no leading zeros).
std::string debugForm(std::string_view text);

// The text a quoted debug form stands for (debugForm read back); nothing when `form` is not
// one: not in double quotes, a double quote left unescaped inside, or an unknown escape.
std::optional<std::string> fromDebugForm(std::string_view form);

// Prints the quoted debug form of a text as one console line.
void debugLog(std::string_view text);

// While alive, collects console lines instead of printing them. Captures nest: the newest
// one collects. Test-only.
class LogCapture final {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // The lines joined with "\n" (empty when none).
  std::string text() const;
  void clear();

 private:
  LogCapture* previous_;
};

}  // namespace platform
