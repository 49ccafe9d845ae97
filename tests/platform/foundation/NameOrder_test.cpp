#include "platform/foundation/NameOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::compareNames;
using platform::nameOrderKey;
using platform::sortByName;

TEST(NameOrderTest, ComparesPairsAsThePlatformDoes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;  // of compareNames(a, b)
  };
  const Case cases[] = {
      {"Matanzas", "Matanzas", 0},
      {"Mata", "Matanzas", -1},     // a proper prefix first
      {"Zulia", "alpha", -1},       // upper case before lower case, byte by byte
      {"a b", "a-b", -1},           // space (0x20) before hyphen (0x2d)
      {"Ávila", "Azul", 1},         // "A" + combining acute: after every plain "A…" name
      {"Ávila", "Bilbao", -1},      // and before the next letter
      {"A\u0301vila", "Ávila", 0},  // precomposed and decomposed forms are one name
      {"Ñuñoa", "Nuevo", 1},        // N + tilde against N + u: U+0303 > U+0075
      {"Ñuñoa", "O", -1},
      {"éa", "Ea", 1},  // case-sensitive: lower-case e after upper-case E
      {"", "a", -1},
      {"z", "\xff", -1},  // ill-formed UTF-8 reads as U+FFFD, after every letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int result = compareNames(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
    const int reverse = compareNames(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    // The keys order the names the same way.
    const int keys = nameOrderKey(c.a).compare(nameOrderKey(c.b));
    EXPECT_EQ((keys > 0) - (keys < 0), c.sign);
  }
}

TEST(NameOrderTest, SortsProvinceNamesWithAccentedInitialsAfterTheirPlainLetter) {
  std::vector<std::string> names{"Villa Clara", "Ávila", "Holguín",    "Artemisa", "Zaragoza",
                                 "Camagüey",    "Álava", "Cienfuegos", "Azul",     "Ciego"};
  sortByName(names, [](const std::string& name) { return name; });
  EXPECT_EQ(names,
            (std::vector<std::string>{"Artemisa", "Azul", "Álava", "Ávila", "Camagüey", "Ciego",
                                      "Cienfuegos", "Holguín", "Villa Clara", "Zaragoza"}));
}

}  // namespace
