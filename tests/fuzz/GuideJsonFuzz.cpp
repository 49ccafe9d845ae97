// A guide's JSON description, as the guide builder reads it.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "FuzzTarget.h"
#include "guide/GuideDescription.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  // The sample guide's description with two entries a list: every kind of table and field, in
  // a few kilobytes (the whole file would slow every run down).
  std::ifstream in(std::string(ZARBUTO_SOURCE_DIR) + "/resources/sample-guide.json");
  nlohmann::json sample =
      nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  for (auto& [key, value] : sample.items()) {
    if (value.is_array() && value.size() > 2) value.erase(value.begin() + 2, value.end());
  }
  return {sample.dump(1), R"({"extras": {"version_date": "20170301"}, "restaurants": [{"id": 1}]})",
          R"({"states": [[1, "a"]], "restaurants": {"x": 1}})"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    guide::GuideDescription::fromJsonText(std::string(fuzz::text(data, size)));
  } catch (const std::runtime_error&) {
    // Refused with the reason (the JSON path of what is wrong): what a bad description gets.
  }
  return 0;
}
