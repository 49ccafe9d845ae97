// Decoding picture bytes into RGBA pixels: the one place where outside picture data (a guide's
// pictures) and the app's own images (its bundle, the bar colours it draws) meet a decoder.
//
// What is read depends on where the bytes come from (ImageSource). A guide's pictures are
// outside input: PNG (libpng) and JPEG (libjpeg-turbo) only. The app's own images may also be
// one BMP form: uncompressed, 32 bits a pixel (BI_RGB, or BI_BITFIELDS with byte-aligned masks),
// the form the app draws its own bar colours in, through a strict reader of our own. Every other
// format (GIF, PSD, BMPs of other depths or compressed, a BMP from a guide, …), and bytes that
// are none of these, are no picture. The size a header declares is read before any pixel memory
// is asked for: a picture of more than kMaxImagePixels pixels is no picture, whatever its bytes
// hold. Neither library prints anything: their warnings are dropped, their errors make no
// picture. A JPEG with damaged data after a good header decodes as far as its data goes (the
// rest grey), as the platform shows it; a PNG whose image data is short or damaged is no
// picture. CMYK JPEGs are converted to RGB (Adobe's inverted form when it says so).
//
// The work of a JPEG is bounded, so no picture costs more than one at the size limit decoded
// plainly: a JPEG of more than kMaxJpegScans scans is no picture, and neither is one whose scans
// together go over its coefficient blocks more than kMaxJpegPasses times (with a small floor for
// tiny pictures). A real progressive JPEG goes over them about 5 times in about 10 scans; each
// scan of one component goes over all that component's blocks, however few bytes it holds, so
// a file of hundreds of near-empty scans would otherwise cost hundreds of passes over 16
// megapixels of coefficients. The budget is counted as the decoder reads the scans, before the
// picture's pixels are made.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

inline constexpr int64_t kMaxImagePixels = 16'000'000;
inline constexpr int kMaxJpegScans = 100;
inline constexpr int kMaxJpegPasses = 16;

enum class ImageFormat { png, jpeg, bmp };

// Where picture bytes come from: a guide (outside input: JPEG and PNG only), or the app itself
// (its bundle and the images it makes: the strict BMP form too).
enum class ImageSource { guide, app };

struct ImageHeader {
  ImageFormat format = ImageFormat::png;
  int width = 0;
  int height = 0;
};

// The format and size the header declares; nothing when the bytes are not a format `source` may
// use, or their header cannot be read. Reads no pixel data.
std::optional<ImageHeader> readImageHeader(std::span<const uint8_t> data,
                                           ImageSource source = ImageSource::guide);

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The pixels; nothing when the bytes are not a picture of a format `source` may use that
// decodes within the bounds above, or the header declares no pixels or more than
// kMaxImagePixels.
std::optional<DecodedImage> decodeImage(std::span<const uint8_t> data,
                                        ImageSource source = ImageSource::guide);

}  // namespace platform
