// Picture bytes from a guide, through the app's own decoding path.
#include "FuzzTarget.h"
#include "guide/Picture.h"
#include "platform/uikit/UIImage.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  std::vector<std::string> out;
  for (const char* format : {"png", "jpeg"}) {
    for (const auto& [w, h] : {std::pair{8, 8}, std::pair{33, 17}, std::pair{1, 64}}) {
      const std::vector<uint8_t> bytes = guide::makePicture({format, w, h, 0x336699, 0, 1});
      out.emplace_back(bytes.begin(), bytes.end());
    }
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::UIImage::imageWithData(std::vector<uint8_t>(data, data + size));
  return 0;
}
