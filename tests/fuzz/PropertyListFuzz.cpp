// Property lists as files hold them (the user defaults, transfer lists, bundle files), in the
// XML and the binary form. What reads is written again in both forms and must read back the same;
// the binary writer's plan must be the file it writes and say whether its reader takes it, and a
// file it takes must cost, read back, what the plan says.
#include <algorithm>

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
      // Shared values: one text under many keys, a number in many lists.
      PlistDictionary{{"a", std::string(40, 'x')},
                      {"b", std::string(40, 'x')},
                      {"c", PlistArray{7, 7, PlistArray{7, "x"}}},
                      {"x", std::string(40, 'x')}},
  };
  std::vector<std::string> out;
  for (const PlistValue& value : values) {
    out.push_back(*platform::toXmlPlist(value));
    out.push_back(platform::writeBinaryPlist(value));
  }
  // An earlier version's escapes, of characters and of none.
  out.push_back(
      "<plist><dict><key>notes_1</key><string>a<chars>1F642 9 D800 110000 B</chars>b</string>"
      "</dict></plist>");
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::PlistReadNotes notes;
  const std::optional<platform::PlistValue> value =
      platform::readPlist(fuzz::text(data, size), platform::kMaxPlistBytes, &notes);
  if (!value) return 0;
  value->description();
  // Whatever reads can be written: its dates and texts are storable.
  if (!value->isStorable()) __builtin_trap();
  // What is written reads back as the same value (compared as printed: files keep whole seconds
  // of a date, and NaN equals nothing), in either form; the binary form when the writer says its
  // reader takes it, and then at the cost it said.
  const std::string xml = *platform::toXmlPlist(*value);
  const std::optional<platform::PlistValue> fromXml =
      platform::readPlist(xml, std::max(xml.size(), platform::kMaxPlistBytes));
  if (!fromXml || fromXml->description() != value->description()) __builtin_trap();
  platform::BinaryPlistPlan plan;
  const std::string binary = platform::writeBinaryPlist(*value, &plan);
  if (plan.bytes != binary.size() || plan != platform::planBinaryPlist(*value)) __builtin_trap();
  size_t cost = 0;
  const std::optional<platform::PlistValue> fromBinary = platform::readBinaryPlist(binary, &cost);
  if (fromBinary.has_value() != plan.readsBack()) __builtin_trap();
  if (fromBinary && (cost != plan.readCost || fromBinary->description() != value->description())) {
    __builtin_trap();
  }
  return 0;
}
