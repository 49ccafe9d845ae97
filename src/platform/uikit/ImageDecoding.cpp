#include "platform/uikit/ImageDecoding.h"

// clang-format off
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace platform {
namespace {

constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::optional<ImageFormat> formatOf(std::span<const uint8_t> data, ImageSource source) {
  if (data.size() >= sizeof kPngSignature &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin())) {
    return ImageFormat::png;
  }
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
    return ImageFormat::jpeg;
  }
  if (source == ImageSource::app && data.size() >= 2 && data[0] == 'B' && data[1] == 'M') {
    return ImageFormat::bmp;
  }
  return std::nullopt;
}

bool acceptableSize(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

// --- PNG (libpng's simplified API, which keeps its own error handling inside) ---

// A png_image that is always freed.
class PngReader {
 public:
  explicit PngReader(std::span<const uint8_t> data) {
    image_.version = PNG_IMAGE_VERSION;
    ok_ = png_image_begin_read_from_memory(&image_, data.data(), data.size()) != 0;
  }
  ~PngReader() { png_image_free(&image_); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  bool ok() const { return ok_; }
  int width() const { return static_cast<int>(image_.width); }
  int height() const { return static_cast<int>(image_.height); }
  bool finish(std::vector<uint8_t>& rgba) {
    image_.format = PNG_FORMAT_RGBA;
    return png_image_finish_read(&image_, nullptr, rgba.data(), 0, nullptr) != 0;
  }

 private:
  png_image image_{};
  bool ok_ = false;
};

std::optional<DecodedImage> decodePng(std::span<const uint8_t> data) {
  PngReader reader(data);
  if (!reader.ok() || !acceptableSize(reader.width(), reader.height())) return std::nullopt;
  DecodedImage out;
  out.width = reader.width();
  out.height = reader.height();
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  if (!reader.finish(out.rgba)) return std::nullopt;
  return out;
}

// --- JPEG (libjpeg-turbo: errors leave through longjmp, so the functions below hold no object
// with a destructor between setjmp and the library calls) ---

struct JpegErrors {
  jpeg_error_mgr library;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

// The decoder's progress monitor, with the work the scans have done. libjpeg calls it before
// each row of coefficient blocks it reads from a scan (and at each marker between scans) while
// jpeg_start_decompress takes in the scans of a multi-scan file, and for each output row later.
struct JpegProgress {
  jpeg_progress_mgr library;  // first: the library knows only this part
  bool readingScans = false;  // inside jpeg_start_decompress
  uint64_t blocks = 0;        // coefficient blocks the scans went over so far
  uint64_t budget = 0;
};

// Work a picture may take however small it is: about a millisecond.
constexpr uint64_t kJpegBlockFloor = 1 << 16;

// What kMaxJpegPasses allow the picture: its blocks as the scans' rows of MCUs cover them (the
// edges padded to whole MCUs), that many times over.
uint64_t jpegBudget(const jpeg_decompress_struct& info) {
  uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    blocks += (uint64_t(component.width_in_blocks) + uint64_t(component.h_samp_factor)) *
              (uint64_t(component.height_in_blocks) + uint64_t(component.v_samp_factor));
  }
  return blocks * kMaxJpegPasses + kJpegBlockFloor;
}

void jpegProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  auto* progress = reinterpret_cast<JpegProgress*>(common->progress);
  if (info->input_scan_number > kMaxJpegScans) jpegFail(common);
  if (!progress->readingScans || info->comps_in_scan <= 0) return;
  // One row of MCUs of the current scan: for a scan of one component, as many block rows as
  // its vertical sampling factor.
  const uint64_t rows =
      info->comps_in_scan == 1 ? uint64_t(info->cur_comp_info[0]->v_samp_factor) : 1;
  progress->blocks += uint64_t(info->MCUs_per_row) * uint64_t(info->blocks_in_MCU) * rows;
  if (progress->blocks > progress->budget) jpegFail(common);
}

// Reads the header, and with `out` the pixels too (only for an acceptable size). False when the
// data does not decode, or pixels were asked for a size that is not acceptable.
bool readJpeg(std::span<const uint8_t> data, ImageHeader* header, DecodedImage* out) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  JpegProgress progress{};
  info.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = jpegFail;
  errors.library.output_message = jpegQuiet;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  progress.library.progress_monitor = jpegProgress;
  info.progress = &progress.library;
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  header->width = static_cast<int>(info.image_width);
  header->height = static_cast<int>(info.image_height);
  if (out == nullptr || !acceptableSize(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return out == nullptr;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  progress.budget = jpegBudget(info);
  progress.readingScans = true;
  jpeg_start_decompress(&info);
  progress.readingScans = false;
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      info.output_components != 4) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  const size_t stride = size_t(info.output_width) * 4;
  try {
    out->rgba.resize(stride * info.output_height);
  } catch (const std::bad_alloc&) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->rgba.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  const bool inverted = info.saw_Adobe_marker;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out->width = header->width;
  out->height = header->height;
  if (cmyk) {
    for (size_t i = 0; i + 3 < out->rgba.size(); i += 4) {
      uint8_t* p = out->rgba.data() + i;
      const unsigned c = inverted ? p[0] : 255u - p[0];
      const unsigned m = inverted ? p[1] : 255u - p[1];
      const unsigned y = inverted ? p[2] : 255u - p[2];
      const unsigned k = inverted ? p[3] : 255u - p[3];
      p[0] = static_cast<uint8_t>(c * k / 255);
      p[1] = static_cast<uint8_t>(m * k / 255);
      p[2] = static_cast<uint8_t>(y * k / 255);
      p[3] = 255;
    }
  }
  return true;
}

// --- BMP: only the uncompressed 32-bit form the app draws its own bar colours in ---

uint32_t littleEndian(std::span<const uint8_t> data, size_t at, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= uint32_t(data[at + i]) << (8 * i);
  return value;
}

// A channel mask of eight contiguous bits: its shift; nothing for any other mask.
std::optional<int> maskShift(uint32_t mask) {
  for (int shift = 0; shift <= 24; shift += 8) {
    if (mask == 0xFFu << shift) return shift;
  }
  return std::nullopt;
}

struct BmpLayout {
  int width = 0;
  int height = 0;
  bool bottomUp = true;
  size_t pixels = 0;               // offset of the first row in the file
  int shifts[4] = {16, 8, 0, -1};  // red, green, blue, alpha (-1: opaque)
};

// The file header, an information header of at least 40 bytes, 32 bits a pixel, uncompressed
// (BI_RGB) or with byte-aligned channel masks (BI_BITFIELDS), and every row inside the data.
std::optional<BmpLayout> bmpLayout(std::span<const uint8_t> data) {
  constexpr size_t kFileHeader = 14;
  if (data.size() < kFileHeader + 40) return std::nullopt;
  const uint32_t infoSize = littleEndian(data, 14, 4);
  if (infoSize < 40 || infoSize > data.size() - kFileHeader) return std::nullopt;
  const auto width = int32_t(littleEndian(data, 18, 4));
  const auto height = int32_t(littleEndian(data, 22, 4));
  const uint32_t planes = littleEndian(data, 26, 2);
  const uint32_t bits = littleEndian(data, 28, 2);
  const uint32_t compression = littleEndian(data, 30, 4);
  if (planes != 1 || bits != 32 || (compression != 0 && compression != 3)) return std::nullopt;
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  BmpLayout layout;
  layout.width = width;
  layout.height = height < 0 ? -height : height;
  layout.bottomUp = height > 0;
  if (compression == 3) {
    // The masks follow a 40-byte header, or lie inside a larger one.
    if (data.size() < kFileHeader + 40 + 16) return std::nullopt;
    for (int channel = 0; channel < 4; ++channel) {
      const uint32_t mask = littleEndian(data, kFileHeader + 40 + size_t(channel) * 4, 4);
      if (channel == 3 && mask == 0) continue;
      const std::optional<int> shift = maskShift(mask);
      if (!shift) return std::nullopt;
      layout.shifts[channel] = *shift;
    }
  }
  layout.pixels = littleEndian(data, 10, 4);
  const uint64_t bytes = uint64_t(layout.width) * uint64_t(layout.height) * 4;
  if (layout.pixels < kFileHeader + infoSize || layout.pixels > data.size() ||
      bytes > data.size() - layout.pixels) {
    return std::nullopt;
  }
  return layout;
}

std::optional<DecodedImage> decodeBmp(std::span<const uint8_t> data) {
  const std::optional<BmpLayout> layout = bmpLayout(data);
  if (!layout || !acceptableSize(layout->width, layout->height)) return std::nullopt;
  DecodedImage out;
  out.width = layout->width;
  out.height = layout->height;
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  const size_t stride = size_t(out.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    const size_t row = layout->pixels + stride * size_t(layout->bottomUp ? out.height - 1 - y : y);
    for (int x = 0; x < out.width; ++x) {
      const uint32_t pixel = littleEndian(data, row + size_t(x) * 4, 4);
      uint8_t* target = out.rgba.data() + stride * size_t(y) + size_t(x) * 4;
      for (int channel = 0; channel < 4; ++channel) {
        const int shift = layout->shifts[channel];
        target[channel] = shift < 0 ? 255 : uint8_t(pixel >> shift);
      }
    }
  }
  return out;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> data, ImageSource source) {
  const std::optional<ImageFormat> format = formatOf(data, source);
  if (!format) return std::nullopt;
  ImageHeader header;
  header.format = *format;
  if (*format == ImageFormat::png) {
    PngReader reader(data);
    if (!reader.ok()) return std::nullopt;
    header.width = reader.width();
    header.height = reader.height();
    return header;
  }
  if (*format == ImageFormat::bmp) {
    const std::optional<BmpLayout> layout = bmpLayout(data);
    if (!layout) return std::nullopt;
    header.width = layout->width;
    header.height = layout->height;
    return header;
  }
  if (!readJpeg(data, &header, nullptr)) return std::nullopt;
  return header;
}

std::optional<DecodedImage> decodeImage(std::span<const uint8_t> data, ImageSource source) {
  const std::optional<ImageFormat> format = formatOf(data, source);
  if (!format) return std::nullopt;
  if (*format == ImageFormat::png) return decodePng(data);
  if (*format == ImageFormat::bmp) return decodeBmp(data);
  ImageHeader header;
  header.format = ImageFormat::jpeg;
  // Owned out of the reader's frame: a longjmp skips no destructor of it.
  auto out = std::make_unique<DecodedImage>();
  if (!readJpeg(data, &header, out.get())) return std::nullopt;
  return std::move(*out);
}

}  // namespace platform
