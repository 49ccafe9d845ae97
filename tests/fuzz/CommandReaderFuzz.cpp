// The command reader: a line a person types or a script holds.
#include "FuzzTarget.h"
#include "platform/device/CommandInterpreter.h"
#include "platform/foundation/Log.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  return {"tap Places",
          "tap \"T\\nCall\"",
          "row 0 3",
          "swipe left Café Obispo 52",
          "move 23.1 -82.4",
          "wait 1.5",
          "rotate upside-down",
          "sms sent",
          "index \"#\"",
          "type caf",
          "copy-in /tmp/x.db",
          "# a comment",
          "zoom in",
          "network off",
          "pin 100",
          "\"unterminated \\"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line = fuzz::text(data, size);
  platform::CommandInterpreter::parse(line);
  if (const std::optional<std::string> text = platform::fromDebugForm(line)) {
    // The debug form of what was read reads back the same.
    if (platform::fromDebugForm(platform::debugForm(*text)) != text) __builtin_trap();
  }
  return 0;
}
