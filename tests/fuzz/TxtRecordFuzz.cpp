// A local update server's DNS-SD answer: its TXT record (and the host name it resolved to, before
// a NUL byte when the input holds one), read into an update service and its address.
#include "FuzzTarget.h"
#include "platform/services/NSNetService.h"
#include "updates/UpdateService.h"

void fuzz::setUp() {}

namespace {

std::string record(std::initializer_list<std::string> entries) {
  std::string out;
  for (const std::string& entry : entries) out += char(entry.size()) + entry;
  return out;
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
  using namespace std::string_literals;
  return {record({"iospath=/ios/last.txt", "priority=10"}),
          "vm.local."s + '\0' + record({"iospath=relative", "priority=-9223372036854775808"}),
          "fe80::1"s + '\0' + record({"priority=+5", "iospath"}),
          record({"=x", "priority=99999999999999999999", "iospath=/a b"}),
          "\x30"s + "iospath=/short"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const size_t split = input.find('\0');
  const std::string host =
      split == std::string_view::npos ? "h.local." : std::string(input.substr(0, split));
  const std::string txt(split == std::string_view::npos ? input : input.substr(split + 1));
  platform::NSNetService::dictionaryFromTXTRecordData(txt);
  UpdateService service("local.", "_zarbutoupdates._tcp.", "fuzz", host, 8000, txt);
  service.description();
  return 0;
}
