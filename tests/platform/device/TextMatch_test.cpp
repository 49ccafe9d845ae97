#include "platform/device/TextMatch.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextMatchTest, EachStageFindsWhatTheLastOneMissed) {
  // wanted, shown, then whether it matches exactly, containing, folded, folded containing
  const struct {
    const char* wanted;
    const char* shown;
    bool stages[4];
  } cases[] = {
      {"Places", "Places", {true, true, true, true}},
      {"Plac", "Places", {false, true, false, true}},
      {"places", "Places", {false, false, true, true}},
      {"Cafe Obispo", "Café Obispo 52", {false, false, false, true}},
      {"cafe obispo 52", "Café Obispo 52", {false, false, true, true}},
      {"Starters", "STARTERS", {false, false, true, true}},
      {"ÁVILA", "avila", {false, false, true, true}},
      {"strasse", "Straße", {false, false, true, true}},  // full case folding
      {"nº", "Calle Línea nº 636", {false, true, false, true}},
      {"[menu]", "[menu]", {true, true, true, true}},
      {"Casa", "Cosa", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.wanted) + " / " + c.shown);
    const TextMatcher matcher(c.wanted);
    for (size_t i = 0; i < kMatchStages.size(); ++i)
      EXPECT_EQ(matcher.matches(c.shown, kMatchStages[i]), c.stages[i]) << "stage " << i;
  }
  EXPECT_EQ(foldedForMatching("Bodegón ÑOÑO"), "bodegon nono");
}

}  // namespace
}  // namespace platform
