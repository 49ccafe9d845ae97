#include "guide/Picture.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace guide {

namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 24));
  out.push_back(static_cast<uint8_t>(value >> 16));
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void appendChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  const size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeStart, static_cast<uInt>(4 + data.size()));
  appendBigEndian(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> noise(size_t size, uint64_t seed) {
  std::vector<uint8_t> out(size);
  std::mt19937_64 random(seed);
  for (size_t i = 0; i < size; i += 8) {
    const uint64_t value = random();
    for (size_t k = 0; k < 8 && i + k < size; ++k)
      out[i + k] = static_cast<uint8_t>(value >> (8 * k));
  }
  return out;
}

// RGB pixels: the colour, with a lighter diagonal stripe.
std::vector<uint8_t> pixels(int width, int height, uint32_t rgb) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    throw std::runtime_error("picture size out of range: " + std::to_string(width) + "x" +
                             std::to_string(height));
  }
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  const uint8_t r = static_cast<uint8_t>(rgb >> 16);
  const uint8_t g = static_cast<uint8_t>(rgb >> 8);
  const uint8_t b = static_cast<uint8_t>(rgb);
  auto lighter = [](uint8_t c) { return static_cast<uint8_t>(c + (255 - c) / 2); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool stripe = (x + y) % 8 < 2;
      out.push_back(stripe ? lighter(r) : r);
      out.push_back(stripe ? lighter(g) : g);
      out.push_back(stripe ? lighter(b) : b);
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> makePng(int width, int height, uint32_t rgb, size_t bytes, uint64_t seed) {
  const std::vector<uint8_t> rgbPixels = pixels(width, height, rgb);
  // Scanlines with filter type 0.
  std::vector<uint8_t> raw;
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgbPixels.begin() + static_cast<ptrdiff_t>(y * stride),
               rgbPixels.begin() + static_cast<ptrdiff_t>((y + 1) * stride));
  }
  uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> compressed(compressedSize);
  if (compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib could not compress a picture");
  }
  compressed.resize(compressedSize);

  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(width));
  appendBigEndian(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace

  std::vector<uint8_t> out(std::begin(kPngSignature), std::end(kPngSignature));
  appendChunk(out, "IHDR", header);
  // A chunk costs 12 bytes besides its data; padding goes before the image data in a private
  // ancillary chunk ("zbPd"), which decoders skip.
  const size_t bare = out.size() + (12 + compressed.size()) + 12;
  if (bytes > bare) {
    const size_t padding = bytes - bare;
    if (padding >= 12) appendChunk(out, "zbPd", noise(padding - 12, seed));
  }
  appendChunk(out, "IDAT", compressed);
  appendChunk(out, "IEND", {});
  // Padding smaller than an empty chunk cannot be added; the result is then slightly short.
  return out;
}

namespace {

constexpr int kJpegComponents = 3;  // Y, Cb, Cr
constexpr int kMaxApproximation = 10;

// `scans` scans: the DC scan, then for each level from the highest needed down to 0, one scan per
// component and AC coefficient (the first at the top level, refinements below it), cut at the
// number asked; every refinement follows the scan it refines, so any cut is a valid script.
std::vector<jpeg_scan_info> scanScript(int scans) {
  const int perLevel = kJpegComponents * 63;
  const int levels = std::min((scans - 1 + perLevel - 1) / perLevel, kMaxApproximation + 1);
  if (scans < 1 || scans > 1 + levels * perLevel || levels < 0) {
    throw std::runtime_error("a progressive picture has from 1 to " +
                             std::to_string(1 + (kMaxApproximation + 1) * perLevel) + " scans");
  }
  std::vector<jpeg_scan_info> script;
  jpeg_scan_info dc{};
  dc.comps_in_scan = kJpegComponents;
  for (int c = 0; c < kJpegComponents; ++c) dc.component_index[c] = c;
  script.push_back(dc);
  const int top = levels - 1;
  for (int level = top; level >= 0 && int(script.size()) < scans; --level) {
    for (int c = 0; c < kJpegComponents && int(script.size()) < scans; ++c) {
      for (int k = 1; k <= 63 && int(script.size()) < scans; ++k) {
        jpeg_scan_info ac{};
        ac.comps_in_scan = 1;
        ac.component_index[0] = c;
        ac.Ss = k;
        ac.Se = k;
        ac.Ah = level == top ? 0 : level + 1;
        ac.Al = level;
        script.push_back(ac);
      }
    }
  }
  return script;
}

// A JPEG at quality 85: baseline, or progressive with `scans` scans (or libjpeg's own script). The
// pixels are ours and the sizes checked, so libjpeg has no reason to fail; should it, its default
// handler ends the program with its message.
std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& rgbPixels, int width, int height,
                                int scans) {
  const std::vector<jpeg_scan_info> script =
      scans > 0 ? scanScript(scans) : std::vector<jpeg_scan_info>{};
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  if (!script.empty()) {
    info.scan_info = script.data();
    info.num_scans = static_cast<int>(script.size());
  } else if (scans == kStandardProgression) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  const size_t stride = static_cast<size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgbPixels.data()) + stride * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

std::vector<uint8_t> makeJpeg(int width, int height, uint32_t rgb, size_t bytes, uint64_t seed,
                              int scans) {
  const std::vector<uint8_t> encoded = encodeJpeg(pixels(width, height, rgb), width, height, scans);
  if (bytes <= encoded.size() + 4 || encoded.size() < 2) return encoded;
  // Comment segments (FF FE, 16-bit length including itself) right after the start marker.
  std::vector<uint8_t> out(encoded.begin(), encoded.begin() + 2);
  size_t missing = bytes - encoded.size();
  uint64_t segmentSeed = seed;
  while (missing >= 4) {
    const size_t data = std::min<size_t>(missing - 4, 65533);
    out.push_back(0xFF);
    out.push_back(0xFE);
    out.push_back(static_cast<uint8_t>((data + 2) >> 8));
    out.push_back(static_cast<uint8_t>(data + 2));
    const auto filler = noise(data, segmentSeed++);
    out.insert(out.end(), filler.begin(), filler.end());
    missing -= data + 4;
  }
  out.insert(out.end(), encoded.begin() + 2, encoded.end());
  return out;
}

std::vector<uint8_t> makeBmp(int width, int height, uint32_t rgb) {
  const std::vector<uint8_t> rgbPixels = pixels(width, height, rgb);
  const uint32_t pixelBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  std::vector<uint8_t> out;
  auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  out.push_back('B');
  out.push_back('M');
  put(54 + pixelBytes, 4);  // the file's size
  put(0, 4);
  put(54, 4);  // where the pixels start
  put(40, 4);  // the information header's size
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);   // planes
  put(32, 2);  // bits a pixel
  put(0, 4);   // BI_RGB
  put(pixelBytes, 4);
  put(2835, 4);  // 72 dots an inch, both ways
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  const size_t stride = static_cast<size_t>(width) * 3;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgbPixels.data() + static_cast<size_t>(y) * stride + size_t(x) * 3;
      out.insert(out.end(), {p[2], p[1], p[0], 0xFF});
    }
  }
  return out;
}

std::vector<uint8_t> makePicture(const PictureSpec& spec) {
  if (spec.format == "png") {
    if (spec.scans != 0) throw std::runtime_error("only a JPEG picture has scans");
    return makePng(spec.width, spec.height, spec.rgb, spec.bytes, spec.seed);
  }
  if (spec.format == "jpeg" || spec.format == "jpg") {
    if (spec.scans < 0) throw std::runtime_error("a picture's scans are 0 or more");
    return makeJpeg(spec.width, spec.height, spec.rgb, spec.bytes, spec.seed, spec.scans);
  }
  if (spec.format == "bmp") {
    if (spec.scans != 0) throw std::runtime_error("only a JPEG picture has scans");
    return makeBmp(spec.width, spec.height, spec.rgb);
  }
  throw std::runtime_error("unknown picture format: " + spec.format);
}

std::optional<uint32_t> parseColor(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  if (digits.size() != 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return value;
}

}  // namespace guide
