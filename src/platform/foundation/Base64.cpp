/*
 * Encodes each three bytes as four digits of one alphabet and decodes back through a table that is
 * built from the same alphabet when compiling; a final one or two bytes are padded out with '='.
 */
#include "platform/foundation/Base64.h"

#include <array>

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of each byte as a base64 digit, -1 for a byte outside the alphabet.
constexpr std::array<int8_t, 256> makeDigits() {
  std::array<int8_t, 256> digits{};
  for (auto& d : digits) d = -1;
  for (int i = 0; i < 64; ++i) digits[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  return digits;
}
constexpr std::array<int8_t, 256> kDigits = makeDigits();

}  // namespace

std::string base64EncodedString(std::span<const uint8_t> data) {
  std::string out;
  // Four characters for each group of three bytes that is begun: 5 bytes reserve 8.
  out.reserve((data.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const uint32_t group = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += kAlphabet[(group >> 6) & 63];
    out += kAlphabet[group & 63];
  }
  const size_t rest = data.size() - i;
  if (rest > 0) {
    // A missing byte counts as zero: the single byte 0x4D gives the group 0x4D0000, then digits 19
    // and 16, and so "TQ==".
    const uint32_t group = uint32_t(data[i]) << 16 | (rest == 2 ? uint32_t(data[i + 1]) << 8 : 0);
    out += kAlphabet[group >> 18];
    out += kAlphabet[(group >> 12) & 63];
    out += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<uint8_t>> base64DecodedData(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Fill characters only at the end of the last group: "xx==" or "xxx=".
    size_t fill = 0;
    // Fill is looked at only in the last group; an '=' anywhere else, or "xx=y", falls outside the
    // alphabet and rejects the whole text.
    if (last && text[i + 3] == '=') fill = text[i + 2] == '=' ? 2 : 1;
    uint32_t group = 0;
    for (size_t k = 0; k < 4 - fill; ++k) {
      const int digit = kDigits[static_cast<uint8_t>(text[i + k])];
      if (digit < 0) return std::nullopt;
      group |= uint32_t(digit) << (18 - 6 * k);
    }
    out.push_back(uint8_t(group >> 16));
    // Cutting whole bytes from the top of the group drops any bits a fill-shortened group leaves
    // over, without checking them.
    if (fill < 2) out.push_back(uint8_t(group >> 8));
    if (fill < 1) out.push_back(uint8_t(group));
  }
  return out;
}

}  // namespace platform
