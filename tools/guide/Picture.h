// Small real pictures for guide files: PNG (our own encoder over zlib) and JPEG (libjpeg), and
// uncompressed 32-bit BMPs, a form guides must not carry (the app shows none of them).
//
// A picture is a solid colour with a light diagonal stripe, so two colours give different
// bytes and every picture decodes. `bytes` pads a picture to an exact size with data a decoder
// skips (a private ancillary PNG chunk, JPEG comment segments), so tests and benchmarks can
// choose the size of the blobs without large images. A JPEG may be progressive with a chosen
// number of scans: the DC scan of all components, then one scan per AC coefficient of one
// component at a time, at decreasing successive-approximation levels, as many as asked (up to
// 1 + 3 × 63 × 11). Each such scan holds few bytes but makes a decoder go over all of its
// component's blocks: the pictures tests and benchmarks bound decoders with.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace guide {

struct PictureSpec {
  std::string format = "png";  // "png", "jpeg" or "bmp"
  int width = 8;
  int height = 8;
  uint32_t rgb = 0x808080;  // 0xRRGGBB
  // Exact size of the result when larger than the bare picture; 0 = no padding.
  size_t bytes = 0;
  // Seeds the padding bytes.
  uint64_t seed = 0;
  // JPEG only: 0 for a baseline picture, otherwise a progressive one of this many scans.
  int scans = 0;
};

std::vector<uint8_t> makePicture(const PictureSpec& spec);
std::vector<uint8_t> makePng(int width, int height, uint32_t rgb, size_t bytes = 0,
                             uint64_t seed = 0);
// `scans` as in PictureSpec, or kStandardProgression: libjpeg's own progressive script (10
// scans), as real progressive pictures are made.
inline constexpr int kStandardProgression = -1;
std::vector<uint8_t> makeJpeg(int width, int height, uint32_t rgb, size_t bytes = 0,
                              uint64_t seed = 0, int scans = 0);
// Bottom-up rows, BI_RGB, no padding.
std::vector<uint8_t> makeBmp(int width, int height, uint32_t rgb);

// "#rrggbb" or "rrggbb" (hexadecimal); nothing for any other text.
std::optional<uint32_t> parseColor(const std::string& text);

}  // namespace guide
