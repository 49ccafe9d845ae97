// Picture bytes through the app's decoding paths: as a guide's picture (JPEG and PNG), and as
// the app's own bytes (the strict BMP reader as well).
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
  // A progressive JPEG of a few scans.
  const std::vector<uint8_t> progressive = guide::makeJpeg(16, 16, 0x336699, 0, 0, 12);
  out.emplace_back(progressive.begin(), progressive.end());
  // The one BMP form read (32 bits a pixel, 2 by 2): uncompressed, and with channel masks.
  for (const uint32_t compression : {0u, 3u}) {
    std::string bmp(70, '\0');
    auto put = [&bmp](size_t at, uint32_t value) {
      for (size_t i = 0; i < 4; ++i) bmp[at + i] = char(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put(10, 70);             // where the pixels start
    put(14, 40);             // the information header's size
    put(18, 2);              // width
    put(22, 2);              // height
    put(26, 1 | 32u << 16);  // one plane, 32 bits a pixel
    put(30, compression);
    for (size_t channel = 0; channel < 4; ++channel)
      put(54 + 4 * channel, 0xFF000000u >> (8 * channel));
    bmp.append(16, '\x7f');
    out.push_back(bmp);
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  platform::UIImage::imageWithData(bytes);
  platform::UIImage::imageWithAppData(bytes);
  return 0;
}
