// Property lists as files hold them (the user defaults, transfer lists, bundle files), in the
// XML and the binary form. What reads is written again in both forms and must read back the same.
#include "FuzzTarget.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/PropertyList.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  using platform::PlistArray;
  using platform::PlistDictionary;
  using platform::PlistValue;
  const PlistValue values[] = {
      PlistDictionary{{"Province", 3},
                      {"newest-database-known", platform::NSDate{3'200'000'000}},
                      {"show-closed-places", true},
                      {"full-db-url", "https://updates.example/ios/zarbuto-20170315.db"},
                      {"list", PlistArray{1.5, "two", platform::PlistData{0, 1, 2, 255}}},
                      {"nested", PlistDictionary{{"a & b", PlistArray{}}}}},
      PlistArray{PlistArray{PlistArray{PlistDictionary{}}}},
      PlistValue("a <text> with &entities;"),
      PlistDictionary{{"notes_1",
                       "ab\vcd\x01"
                       "ef"},
                      {"ñ", PlistArray(20, PlistValue(-1))}},
  };
  std::vector<std::string> out;
  for (const PlistValue& value : values) {
    out.push_back(*platform::toXmlPlist(value));
    out.push_back(platform::writeBinaryPlist(value));
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<platform::PlistValue> value = platform::readPlist(fuzz::text(data, size));
  if (value) {
    value->description();
    if (const std::optional<std::string> xml = platform::toXmlPlist(*value)) {
      // What is written reads back as the same value (compared as printed: files keep whole
      // seconds of a date, and NaN equals nothing), in either form.
      for (const std::string& written : {*xml, platform::writeBinaryPlist(*value)}) {
        const std::optional<platform::PlistValue> again = platform::readPlist(written);
        if (!again || again->description() != value->description()) __builtin_trap();
      }
    }
  }
  return 0;
}
