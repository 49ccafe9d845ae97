#include "platform/foundation/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Base64Test, EncodesAndDecodesTheStandardAlphabetWithFill) {
  // The examples of the base64 standard, with one and two fill characters.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64EncodedString(bytes(plain)), encoded);
    EXPECT_EQ(base64DecodedData(encoded), bytes(plain)) << encoded;
  }
  // Every byte value survives the round trip, "+" and "/" included.
  std::vector<uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(uint8_t(b));
  const std::string text = base64EncodedString(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(base64DecodedData(text), all);
}

TEST(Base64Test, TextsThatAreNoStrictBase64GiveNothing) {
  for (const char* text :
       {"Zg=", "Zm9", "Zm 9v", "Zm9v\n", "Zm-_", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v="}) {
    EXPECT_EQ(base64DecodedData(text), std::nullopt) << text;
  }
}

TEST(Base64Test, TextsOfWholeGroupsJoinIntoTheTextOfTheJoinedData) {
  // 3 bytes give 4 characters without fill, so the texts of two parts join into the text of
  // the whole (as a fixed file header and a pixel appended to it do).
  const std::vector<uint8_t> head = bytes("BMP"), tail = bytes("\x01\x02\x03\x04");
  std::vector<uint8_t> whole = head;
  whole.insert(whole.end(), tail.begin(), tail.end());
  EXPECT_EQ(base64DecodedData(base64EncodedString(head) + base64EncodedString(tail)), whole);
}

}  // namespace
}  // namespace platform
