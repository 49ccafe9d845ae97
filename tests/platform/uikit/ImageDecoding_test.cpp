#include "platform/uikit/ImageDecoding.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
// clang-format on
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "guide/Picture.h"
#include "platform/uikit/UIImage.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// RGB pixels with something in every channel, so entropy data is not trivial.
Bytes patternPixels(int width, int height) {
  Bytes rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 37) & 255);
  return rgb;
}

Bytes jpeg(int width, int height, bool progressive = false) {
  const Bytes rgb = patternPixels(width, height);
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  if (progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(width) * 3 * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes png(int width, int height) {
  const Bytes rgb = patternPixels(width, height);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  Bytes out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr));
  out.resize(size);
  return out;
}

size_t find(const Bytes& bytes, std::initializer_list<uint8_t> pattern, size_t from = 0) {
  auto it = std::search(bytes.begin() + long(from), bytes.end(), pattern.begin(), pattern.end());
  return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

void putBigEndian16(Bytes& bytes, size_t at, unsigned value) {
  bytes[at] = uint8_t(value >> 8);
  bytes[at + 1] = uint8_t(value);
}

void putBigEndian32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// The JPEG with its frame header (SOF) declaring another size; the image data stays as it was.
Bytes jpegDeclaring(unsigned width, unsigned height) {
  Bytes bytes = jpeg(16, 16);
  const size_t frame = find(bytes, {0xFF, 0xC0});
  putBigEndian16(bytes, frame + 5, height);
  putBigEndian16(bytes, frame + 7, width);
  return bytes;
}

// The CRC-32 a PNG chunk ends with (over its type and data).
uint32_t chunkCrc(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The PNG with its IHDR declaring another size (its checksum made right again).
Bytes pngDeclaring(uint32_t width, uint32_t height) {
  Bytes bytes = png(16, 16);
  putBigEndian32(bytes, 16, width);
  putBigEndian32(bytes, 20, height);
  putBigEndian32(bytes, 29, chunkCrc(bytes.data() + 12, 17));
  return bytes;
}

std::string describe(const std::optional<DecodedImage>& image) {
  if (!image) return "no picture";
  return std::to_string(image->width) + "x" + std::to_string(image->height) + " " +
         std::to_string(image->rgba.size()) + " bytes";
}

TEST(ImageDecodingTest, PngAndJpegDecodeToRgba) {
  EXPECT_EQ(describe(decodeImage(png(40, 20))), "40x20 3200 bytes");
  EXPECT_EQ(describe(decodeImage(jpeg(40, 20))), "40x20 3200 bytes");
  EXPECT_EQ(describe(decodeImage(jpeg(33, 17, true))), "33x17 2244 bytes");
  const auto fromPng = decodeImage(png(4, 4));
  ASSERT_TRUE(fromPng);
  EXPECT_EQ(Bytes(fromPng->rgba.begin(), fromPng->rgba.begin() + 8),
            (Bytes{0, 37, 74, 255, 111, 148, 185, 255}));
  const auto header = readImageHeader(jpeg(40, 20));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->format, ImageFormat::jpeg);
  EXPECT_EQ(header->width, 40);
}

// The uncompressed 32-bit form the app draws its own bar colours in: rows bottom-up unless the
// height is negative, channels by their masks. Only the app's own bytes are read so; the same
// bytes from a guide are no picture.
TEST(ImageDecodingTest, TheAppsOwnBitmapFormDecodesForTheAppOnly) {
  auto bmp = [](int32_t height, uint32_t compression, Bytes pixels) {
    Bytes out = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 70, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0};
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(height) >> (8 * i)));
    out.insert(out.end(), {1, 0, 32, 0, uint8_t(compression), 0, 0, 0});
    out.resize(54, 0);
    // Masks (used with BI_BITFIELDS): red, green, blue, alpha as the bar's bitmap has them.
    for (uint32_t mask : {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu}) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(mask >> (8 * i)));
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
  };
  // Two rows of two pixels, the bottom row first: AA BB GG RR in the file.
  const Bytes pixels = {0x80, 3, 2, 1, 0xFF, 6, 5, 4, 0xFF, 9, 8, 7, 0x40, 12, 11, 10};
  constexpr ImageSource app = ImageSource::app;
  const auto bitfields = decodeImage(bmp(2, 3, pixels), app);
  ASSERT_TRUE(bitfields);
  EXPECT_EQ(bitfields->rgba, (Bytes{7, 8, 9, 255, 10, 11, 12, 0x40, 1, 2, 3, 0x80, 4, 5, 6, 255}));
  const auto topDown = decodeImage(bmp(-2, 3, pixels), app);
  ASSERT_TRUE(topDown);
  EXPECT_EQ(Bytes(topDown->rgba.begin(), topDown->rgba.begin() + 4), (Bytes{1, 2, 3, 0x80}));
  // BI_RGB: blue, green, red and a byte that is not alpha.
  const auto plain = decodeImage(bmp(2, 0, pixels), app);
  ASSERT_TRUE(plain);
  EXPECT_EQ(Bytes(plain->rgba.begin(), plain->rgba.begin() + 4), (Bytes{8, 9, 0xFF, 255}));
  EXPECT_EQ(readImageHeader(bmp(2, 3, pixels), app)->format, ImageFormat::bmp);
  EXPECT_EQ(UIImage::imageWithAppData(bmp(2, 3, pixels))->toString(), "image 2x2@1");
  Bytes cut = bmp(2, 3, pixels);
  cut.pop_back();
  EXPECT_EQ(describe(decodeImage(cut, app)), "no picture");
  EXPECT_EQ(describe(decodeImage(bmp(2, 1, pixels), app)), "no picture");  // run-length coded
  // From a guide, every one of them is no picture.
  for (const Bytes& bytes : {bmp(2, 3, pixels), bmp(-2, 3, pixels), bmp(2, 0, pixels)}) {
    EXPECT_EQ(describe(decodeImage(bytes)), "no picture");
    EXPECT_EQ(describe(decodeImage(bytes, ImageSource::guide)), "no picture");
    EXPECT_FALSE(readImageHeader(bytes));
    EXPECT_EQ(UIImage::imageWithData(bytes), nullptr);
  }
}

// Each scan of a progressive JPEG makes the decoder go over all the blocks of its components,
// however few bytes the scan holds. Too many scans, or scans that go over the picture's blocks
// more than kMaxJpegPasses times in all, make no picture: no picture costs more than one at the
// size limit decoded plainly. Real progressive pictures (about 10 scans) decode.
TEST(ImageDecodingTest, JpegsOfTooManyScansOrTooMuchScanWorkAreNoPicture) {
  struct Case {
    const char* name;
    int side;
    int scans;
    bool decodes;
  };
  const std::vector<Case> cases = {
      {"baseline", 1024, 0, true},
      {"progressive as libjpeg makes it", 1024, guide::kStandardProgression, true},
      {"progressive, 10 scans", 1024, 10, true},
      {"progressive, 20 scans", 1024, 20, true},
      // 49 luminance scans go over two thirds of the blocks each: 33 passes.
      {"50 scans", 1024, 50, false},
      {"480 scans", 1024, 480, false},
      // A tiny picture costs little whatever its scans: only their number bounds it.
      {"small, scans at the limit", 64, kMaxJpegScans, true},
      {"small, a scan over the limit", 64, kMaxJpegScans + 1, false},
      {"small, 480 scans", 64, 480, false},
  };
  for (const Case& c : cases) {
    const Bytes bytes = guide::makeJpeg(c.side, c.side, 0x336699, 0, 0, c.scans);
    const auto header = readImageHeader(bytes);
    ASSERT_TRUE(header) << c.name;  // the header alone reads
    EXPECT_EQ(header->width, c.side) << c.name;
    const std::string expected = c.decodes
                                     ? std::to_string(c.side) + "x" + std::to_string(c.side) + " " +
                                           std::to_string(c.side * c.side * 4) + " bytes"
                                     : "no picture";
    EXPECT_EQ(describe(decodeImage(bytes)), expected) << c.name;
  }
}

// Guides carry JPEG and PNG pictures. Every other format a general decoder knows is a decoder
// more to attack from a guide's bytes, so it is no picture, even when it is a valid file.
TEST(ImageDecodingTest, OtherFormatsAreNoPicture) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const std::vector<Case> cases = {
      // A 1x1 GIF.
      {"gif", {'G',  'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0,    0, 0, 0xFF, 0xFF,
               0xFF, ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, ';'}},
      // A 1x1 Photoshop file: header, no colour data, no resources, no layers, raw RGB.
      {"psd", {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0,
               8,   0,   3,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
      // A 1x1 BMP, 24 bits a pixel.
      {"bmp", {'B', 'M', 58, 0, 0, 0, 0, 0, 0,  0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0,
               0,   0,   1,  0, 0, 0, 1, 0, 24, 0, 0,  0, 0, 0, 4,  0, 0, 0, 0, 0,
               0,   0,   0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 1,  2, 3, 0}},
      // A 1x1 binary PPM.
      {"ppm", {'P', '6', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 1, 2, 3}},
      {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(decodeImage(c.bytes)), "no picture") << c.name;
    EXPECT_FALSE(readImageHeader(c.bytes)) << c.name;
    EXPECT_EQ(UIImage::imageWithData(c.bytes), nullptr) << c.name;
  }
}

// The size is read before any pixel memory is asked for: a header that declares more than the
// limit is refused whatever follows it (here the data of a 16x16 picture).
TEST(ImageDecodingTest, APictureDeclaringMoreThanTheLimitIsNoPicture) {
  struct Case {
    const char* name;
    Bytes bytes;
    int width;
    int height;
  };
  const std::vector<Case> cases = {
      {"jpeg just over", jpegDeclaring(4001, 4000), 4001, 4000},
      {"jpeg largest", jpegDeclaring(65500, 65500), 65500, 65500},
      {"png just over", pngDeclaring(4000, 4001), 4000, 4001},
      {"png very large", pngDeclaring(1000000, 1000000), 1000000, 1000000},
  };
  for (const Case& c : cases) {
    const auto header = readImageHeader(c.bytes);
    ASSERT_TRUE(header) << c.name;
    EXPECT_EQ(int64_t(header->width) * header->height, int64_t(c.width) * c.height) << c.name;
    EXPECT_GT(int64_t(header->width) * header->height, kMaxImagePixels) << c.name;
    EXPECT_EQ(describe(decodeImage(c.bytes)), "no picture") << c.name;
    EXPECT_EQ(UIImage::imageWithData(c.bytes), nullptr) << c.name;
  }
  // Declaring no pixels at all is no picture either.
  EXPECT_EQ(describe(decodeImage(jpegDeclaring(0, 16))), "no picture");
  EXPECT_EQ(describe(decodeImage(pngDeclaring(16, 0))), "no picture");
}

// Damaged pictures of the two formats: refused, or (a JPEG whose entropy data is damaged after
// a good header) decoded as far as the data goes; never a read outside the bytes (the first
// case made an earlier decoder read past a table, which the sanitizer build reports).
TEST(ImageDecodingTest, DamagedPicturesAreRefusedOrDecodedSafely) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string result;
  };
  std::vector<Case> cases;
  {
    // The luminance DC table promises many more codes of 12 to 16 bits than its segment holds:
    // a decoder that trusts the counts indexes past its value table.
    Bytes bytes = jpeg(16, 16);
    const size_t table = find(bytes, {0xFF, 0xC4});
    const size_t counts = table + 5;  // marker, length, class and id
    bytes[counts + 11] = 97;
    bytes[counts + 12] = 112;
    bytes[counts + 14] = 1;
    bytes[counts + 15] = 169;
    bytes[counts + 16] = 7;
    cases.push_back({"jpeg huffman counts", bytes, "no picture"});
  }
  {
    Bytes bytes = jpeg(16, 16);
    bytes.resize(find(bytes, {0xFF, 0xDA}) + 20);  // cut inside the scan
    cases.push_back({"jpeg cut in its scan", bytes, "16x16 1024 bytes"});
  }
  {
    Bytes bytes = jpeg(16, 16);
    bytes.resize(find(bytes, {0xFF, 0xC0}));  // cut before its frame header
    cases.push_back({"jpeg without frame", bytes, "no picture"});
  }
  {
    Bytes bytes = jpeg(16, 16, true);
    const size_t scan = find(bytes, {0xFF, 0xDA});
    for (size_t i = scan + 20; i < bytes.size() - 2; i += 7) bytes[i] ^= 0x5A;
    cases.push_back({"progressive jpeg with flipped bits", bytes, "either"});
  }
  {
    Bytes bytes = png(16, 16);
    const size_t data = find(bytes, {'I', 'D', 'A', 'T'});
    for (size_t i = data + 6; i < data + 20; ++i) bytes[i] ^= 0xFF;
    cases.push_back({"png with damaged image data", bytes, "no picture"});
  }
  {
    Bytes bytes = png(16, 16);
    bytes.resize(bytes.size() - 30);
    cases.push_back({"png cut short", bytes, "no picture"});
  }
  {
    Bytes bytes = png(16, 16);
    bytes[20] ^= 1;  // the header's checksum no longer matches
    cases.push_back({"png header checksum", bytes, "no picture"});
  }
  for (const Case& c : cases) {
    const std::string result = describe(decodeImage(c.bytes));
    EXPECT_EQ(UIImage::imageWithData(c.bytes) != nullptr, result != "no picture") << c.name;
    if (c.result == "either") {
      EXPECT_TRUE(result == "no picture" || result == "16x16 1024 bytes")
          << c.name << ": " << result;
    } else {
      EXPECT_EQ(result, c.result) << c.name;
    }
  }
}

}  // namespace
}  // namespace platform
