// Colour notations of style sheets and literals.
#include "FuzzTarget.h"
#include "platform/foundation/Log.h"
#include "text/ColorNotation.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  return {"#ff8800",
          "#FF8800cc",
          "red",
          "lightGray",
          "rgb(1,2,3)",
          "rgba(10, 20, 30, 40)",
          " rgb(300,0,0) trailing",
          "#12345",
          "rgb(1.5,2,3)",
          "clear"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::text(data, size);
  platform::LogCapture quiet;  // values that do not read print a line
  parseHexColor(text);
  parseColor(text);
  initWithHtmlColor(text);
  return 0;
}
