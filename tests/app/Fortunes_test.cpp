/*
 * Tests Fortunes: the shuffle, driven by a scripted random source that also records each bound
 * asked for, the rotating next() kept per language, the shake warning that takes a fortune's
 * place, the {DEVICE} substitution and reading the table from a plist. ScriptedRandom installs
 * itself as the platform's random source when constructed and clears it when destroyed, so each
 * case draws only from its own script.
 */
#include "app/Fortunes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "app/ShakeRecord.h"
#include "platform/foundation/Random.h"

namespace {

// Scripts the platform's random draws and records every bound asked for.
struct ScriptedRandom {
  explicit ScriptedRandom(std::deque<uint32_t> script) : answers(std::move(script)) {
    platform::setRandomSource([this](uint32_t bound) {
      bounds.push_back(bound);
      // Once the script runs out, every draw answers 0.
      uint32_t answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.pop_front();
      return answer;
    });
  }
  // Clearing the source matters because the installed lambda captures this and would outlive the
  // object otherwise.
  ~ScriptedRandom() { platform::setRandomSource({}); }
  std::deque<uint32_t> answers;
  std::vector<uint32_t> bounds;
};

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& text : list) out += text;
  return out;
}

TEST(Fortunes, ShuffleDrawsOncePerPositionAndSwapsForward) {
  // Each position i before the last draws once with bound n-i and swaps with position i plus the
  // answer; lists of zero or one item draw nothing. E.g. A,B with answer 1: bound 2, swap 0 and 1,
  // giving BA.
  struct Case {
    std::vector<std::string> list;
    std::deque<uint32_t> answers;
    std::string result;
    std::vector<uint32_t> bounds;
  } cases[] = {
      {{}, {}, "", {}},
      {{"A"}, {}, "A", {}},
      {{"A", "B"}, {0}, "AB", {2}},
      {{"A", "B"}, {1}, "BA", {2}},
      {{"A", "B", "C"}, {2, 1}, "CAB", {3, 2}},  // swap 0,2 → CBA; swap 1,2 → CAB
      {{"A", "B", "C"}, {0, 0}, "ABC", {3, 2}},
  };
  for (const Case& c : cases) {
    ScriptedRandom random(c.answers);
    Fortunes fortunes({{"es", c.list}});
    fortunes.shuffleAll();
    EXPECT_EQ(joined(fortunes.table().at("es")), c.result) << joined(c.list);
    EXPECT_EQ(random.bounds, c.bounds) << joined(c.list);
  }
}

TEST(Fortunes, ShufflesEveryLanguageOnItsOwn) {
  // One draw per language, both answering 1, so each two-item list is reversed.
  ScriptedRandom random({1, 1});
  Fortunes fortunes({{"en", {"a", "b"}}, {"es", {"x", "y"}}});
  fortunes.shuffleAll();
  EXPECT_EQ(joined(fortunes.table().at("en")), "ba");
  EXPECT_EQ(joined(fortunes.table().at("es")), "yx");
}

TEST(Fortunes, NextRotatesThroughTheListAndLanguagesKeepTheirPlace) {
  Fortunes fortunes({{"en", {"A", "B", "C"}}, {"es", {"X", "Y"}}});
  std::string seen;
  for (const char* language : {"en", "en", "es", "en", "en", "es", "es"})
    seen += fortunes.next(language).value_or("-");
  // English gives A, B, C and wraps to A, Spanish gives X, Y and wraps to X; each language keeps
  // its own place between calls.
  EXPECT_EQ(seen, "ABXCAYX");
  EXPECT_EQ(fortunes.next("fr"), std::nullopt);
  Fortunes empty(Fortunes::Table{{"en", {}}});
  EXPECT_EQ(empty.next("en"), std::nullopt);
}

TEST(Fortunes, ShakeShowsWarningOnlyWithAListForTheLanguage) {
  auto warning = [] { return std::string("WARN"); };
  auto sevenQuickShakes = [] {
    ShakeRecord shakes;
    // Seven shakes 4 seconds apart.
    for (int i = 0; i < 7; ++i) shakes.record(i * 4.0);
    return shakes;
  };

  // The warning takes the place of the fortune, empties the record and leaves the list alone.
  Fortunes fortunes({{"en", {"A", "B"}}, {"es", {}}});
  ShakeRecord shakes = sevenQuickShakes();
  EXPECT_EQ(fortuneForShake(fortunes, shakes, "en", warning), "WARN");
  EXPECT_TRUE(shakes.timestamps().empty());
  EXPECT_EQ(joined(fortunes.table().at("en")), "AB");
  // A single later shake does not warn, so the first fortune shows.
  shakes.record(30);
  EXPECT_EQ(fortuneForShake(fortunes, shakes, "en", warning), "A");

  // No list for the language: nothing, and the record is not examined.
  shakes = sevenQuickShakes();
  EXPECT_EQ(fortuneForShake(fortunes, shakes, "fr", warning), std::nullopt);
  EXPECT_EQ(shakes.timestamps().size(), 7u);

  // An empty list still gives the warning, and otherwise nothing.
  EXPECT_EQ(fortuneForShake(fortunes, shakes, "es", warning), "WARN");
  // The warning emptied the record, so the next call finds neither a warning nor a fortune in the
  // empty list.
  EXPECT_EQ(fortuneForShake(fortunes, shakes, "es", warning), std::nullopt);
}

TEST(Fortunes, WarningTextPutsTheDeviceInEveryPlaceholder) {
  EXPECT_EQ(shakeWarningText("Careful with your {DEVICE}!", "iPhone"), "Careful with your iPhone!");
  EXPECT_EQ(shakeWarningText("{DEVICE}/{DEVICE}", "iPad"), "iPad/iPad");
  EXPECT_EQ(shakeWarningText("no device", "iPad"), "no device");
  // An unclosed placeholder is left as written.
  EXPECT_EQ(shakeWarningText("{DEVICE", "iPad"), "{DEVICE");
  EXPECT_EQ(shakeWarningText("{DEVICE}", "{DEVICE}"), "{DEVICE}");
}

TEST(Fortunes, TableFromPlistTakesOnlyDictionariesOfTextLists) {
  using platform::PlistArray;
  using platform::PlistDictionary;
  using platform::PlistValue;
  auto table =
      Fortunes::tableFromPlist(PlistDictionary{{"en", PlistArray{"A", "B"}}, {"es", PlistArray{}}});
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (Fortunes::Table{{"en", {"A", "B"}}, {"es", {}}}));
  // Only a dictionary whose every value is a list of texts is taken: a top-level array, a text
  // value or a number inside a list yields no table.
  EXPECT_FALSE(Fortunes::tableFromPlist(PlistArray{"A"}));
  EXPECT_FALSE(Fortunes::tableFromPlist(PlistDictionary{{"en", "A"}}));
  EXPECT_FALSE(Fortunes::tableFromPlist(PlistDictionary{{"en", PlistArray{"A", 3}}}));
}

}  // namespace
