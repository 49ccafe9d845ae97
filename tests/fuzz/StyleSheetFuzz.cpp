// Style sheets and the marked-up text rendered with them. An input is a sheet, a NUL byte, then
// markup (without a NUL byte, the whole input is both).
#include "FuzzTarget.h"
#include "platform/foundation/Log.h"
#include "text/RichString.h"
#include "text/StringParser.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  using namespace std::string_literals;
  return {
      "p { font-name: OpenSans; font-size: 12; } b { color: red; line-height: 1.5; }\0"
      "<p>Casa <b>Pepe</b> <![CDATA[a<b]]></p>"s,
      "body { alignment: center; baseline-offset: -2.5; } i { font-name: Zarbuto-Icons; }\0"
      "<body><i>K</i> text &amp; more<br/></body>"s,
      "h1{color: rgba(1,2,3,4);}h1 { align: justified; }\0<h1><h1><h1>deep</h1></h1></h1>"s,
      "x { font-size: 1e9; color: #zzzzzz; }\0<x a='1'>&#x1F372;</x>"s,
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const size_t split = input.find('\0');
  const std::string_view sheet = input.substr(0, split);
  const std::string_view markup = split == std::string_view::npos ? input : input.substr(split + 1);
  platform::LogCapture quiet;  // unreadable colours print a line
  StringParser::render(std::string(markup), RichString::make(sheet));
  return 0;
}
