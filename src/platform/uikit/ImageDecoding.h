// Decoding picture bytes into RGBA pixels: the one place where outside picture data (a guide's
// pictures, a bundle's images) meets a decoder.
//
// PNG (libpng) and JPEG (libjpeg-turbo) are read, and one BMP form: uncompressed, 32 bits a
// pixel (BI_RGB, or BI_BITFIELDS with byte-aligned masks), the form the app draws its own bar
// colours in, through a strict reader of our own. Every other format (GIF, PSD, BMPs of other
// depths or compressed, …), and bytes that are none of these, are no picture. The size a header declares is read before any pixel memory is asked
// for: a picture of more than kMaxImagePixels pixels is no picture, whatever its bytes hold.
// Neither library prints anything: their warnings are dropped, their errors make no picture.
// A JPEG with damaged data after a good header decodes as far as its data goes (the rest
// grey), as the platform shows it; a PNG whose image data is short or damaged is no picture.
// A JPEG of more than kMaxJpegScans scans is no picture (such a file costs a decoder time
// without bound). CMYK JPEGs are converted to RGB (Adobe's inverted form when it says so).
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

inline constexpr int64_t kMaxImagePixels = 16'000'000;
inline constexpr int kMaxJpegScans = 500;

enum class ImageFormat { png, jpeg, bmp };

struct ImageHeader {
  ImageFormat format = ImageFormat::png;
  int width = 0;
  int height = 0;
};

// The format and size the header declares; nothing when the bytes are not a PNG or a JPEG, or
// their header cannot be read. Reads no pixel data.
std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> data);

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The pixels; nothing when the bytes are not a PNG or JPEG that decodes, or the header declares
// no pixels or more than kMaxImagePixels.
std::optional<DecodedImage> decodeImage(std::span<const uint8_t> data);

}  // namespace platform
