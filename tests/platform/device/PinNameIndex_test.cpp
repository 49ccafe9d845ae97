// The index of the names of a map's pins: which pins each stage of matching names, in what order,
// against the same matching of each name alone (TextMatch.h).
#include "platform/device/PinNameIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The positions `stage` names, all of them.
std::vector<int32_t> pinsNamed(const PinNameIndex& index, const std::string& text,
                               MatchStage stage) {
  std::vector<int32_t> pins;
  index.eachNamed(TextMatcher(text), stage, [&](size_t position) {
    pins.push_back(index.pin(position));
    return false;
  });
  return pins;
}

// The same, each name matched alone, ascending by pin.
std::vector<int32_t> pinsNamedOneByOne(const PinNameIndex& index, const std::string& text,
                                       MatchStage stage) {
  const TextMatcher matcher(text);
  std::vector<int32_t> pins;
  for (size_t i = 0; i < index.size(); ++i) {
    if (matcher.matches(index.name(i), stage)) pins.push_back(index.pin(i));
  }
  return pins;
}

TEST(PinNameIndexTest, EachStageNamesThePinsItsMatchNamesInOrder) {
  using namespace std::string_literals;
  // In any order; an unnamed pin left out, a pin given twice keeping its first name; names that
  // hold a NUL, and names whose ends and beginnings together hold a text no name holds.
  const auto index = PinNameIndex::make({{30, "Café Obispo"},
                                         {5, "casa azul"},
                                         {12, ""},
                                         {7, "Casa"},
                                         {40, "ΣΟΦΙΑ"},
                                         {7, "Otra"},
                                         {9, "Bar\0Casa"s},
                                         {3, "Mar"},
                                         {4, "Ca"},
                                         {8, "sa"},
                                         {50, "straße"}});
  ASSERT_EQ(index->size(), 9u);
  std::vector<int32_t> pins;
  for (size_t i = 0; i < index->size(); ++i) pins.push_back(index->pin(i));
  EXPECT_EQ(pins, (std::vector<int32_t>{3, 4, 5, 7, 8, 9, 30, 40, 50}));
  EXPECT_EQ(index->name(3), "Casa");
  EXPECT_EQ(index->name(5), "Bar\0Casa"s);
  const struct {
    std::string text;
    MatchStage stage;
    std::vector<int32_t> pins;
  } cases[] = {
      {"Casa", MatchStage::exact, {7}},
      {"Casa", MatchStage::containing, {7, 9}},
      {"Casa", MatchStage::foldedExact, {7}},
      {"Casa", MatchStage::foldedContaining, {5, 7, 9}},
      {"a", MatchStage::containing, {3, 4, 5, 7, 8, 9, 30, 50}},
      {"", MatchStage::containing, {3, 4, 5, 7, 8, 9, 30, 40, 50}},
      {"", MatchStage::exact, {}},
      {"cafe obispo", MatchStage::foldedExact, {30}},
      {"CAFÉ", MatchStage::foldedContaining, {30}},
      {"σοφια", MatchStage::foldedExact, {40}},
      {"STRASSE", MatchStage::foldedExact, {50}},
      {"ss", MatchStage::containing, {}},
      {"ss", MatchStage::foldedContaining, {50}},
      {"Otra", MatchStage::foldedContaining, {}},
      // A NUL in the wanted text: only a name that holds it, not the end of one name and the
      // beginning of the next ("Ca" and "sa").
      {"r\0C"s, MatchStage::containing, {9}},
      {"Bar\0Casa"s, MatchStage::exact, {9}},
      {"a\0s"s, MatchStage::containing, {}},
      {"a\0s"s, MatchStage::foldedContaining, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " at stage " + std::to_string(int(c.stage)));
    EXPECT_EQ(pinsNamed(*index, c.text, c.stage), c.pins);
    EXPECT_EQ(pinsNamed(*index, c.text, c.stage), pinsNamedOneByOne(*index, c.text, c.stage));
  }
}

// Made pin by pin, as the program makes it from its places: a pin not above the last one, or
// without a name, is left out; more names than announced are taken as well.
TEST(PinNameIndexTest, ABuilderTakesPinsInAscendingOrder) {
  PinNameIndex::Builder builder(2, 4);
  for (const auto& [pin, name] : std::vector<std::pair<int32_t, std::string_view>>{
           {2, "Ñico"}, {1, "Uno"}, {2, "Otro"}, {3, ""}, {5, "ÉL"}, {9, "Casa Grande"}}) {
    builder.add(pin, name);
  }
  const auto index = std::move(builder).finish();
  ASSERT_EQ(index->size(), 3u);
  EXPECT_EQ(index->name(0), "Ñico");
  EXPECT_EQ(index->pin(2), 9);
  EXPECT_EQ(pinsNamed(*index, "nico", MatchStage::foldedExact), (std::vector<int32_t>{2}));
  EXPECT_EQ(pinsNamed(*index, "el", MatchStage::foldedExact), (std::vector<int32_t>{5}));
  EXPECT_EQ(pinsNamed(*index, "grande", MatchStage::foldedContaining), (std::vector<int32_t>{9}));
}

TEST(PinNameIndexTest, ALookEndsWhenThePinIsTaken) {
  const auto index = PinNameIndex::make({{1, "Casa Uno"}, {2, "Casa Dos"}, {3, "Casa Tres"}});
  std::vector<size_t> seen;
  index->eachNamed(TextMatcher("Casa"), MatchStage::containing, [&](size_t position) {
    seen.push_back(position);
    return position == 1;
  });
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
  const auto none = PinNameIndex::make({});
  EXPECT_EQ(none->size(), 0u);
  EXPECT_EQ(pinsNamed(*none, "", MatchStage::containing), std::vector<int32_t>{});
}

}  // namespace
