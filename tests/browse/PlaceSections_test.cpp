/*
 * Checks how a ranked list of place ids and titles becomes sections, and how removing a place
 * edits them. buildSections folds each consecutive run of one title into a section, with digit
 * titles sharing "#", and indexTitles lists the section titles in order. removePlace deletes the
 * first row that holds an id, reports its section and row, and drops a section it leaves empty.
 */
#include "browse/PlaceSections.h"

#include <gtest/gtest.h>

namespace {

using Ranked = std::vector<std::pair<int64_t, std::string>>;

// Joins the sections' descriptions with single spaces, e.g. "Section(A, [1]) Section(B, [2])".
std::string text(const std::vector<Section>& sections) {
  std::string out;
  for (const Section& s : sections) out += (out.empty() ? "" : " ") + s.description();
  return out;
}

TEST(PlaceSectionsTest, GroupsConsecutiveRunsOfEachTitle) {
  struct Case {
    const char* name;
    Ranked ranked;
    const char* sections;
  };
  const Case cases[] = {
      {"nothing", {}, ""},
      {"digits share one section",
       {{1, "1"}, {2, "8"}, {3, "A"}, {4, "A"}},
       "Section(#, [1, 2]) Section(A, [3, 4])"},
      {"other characters keep their own title",
       {{1, "("}, {2, "É"}, {3, "SS"}, {4, "¹"}},
       "Section((, [1]) Section(É, [2]) Section(SS, [3]) Section(¹, [4])"},
      {"a title that comes back starts a second section",
       {{1, "A"}, {2, "B"}, {3, "A"}},
       "Section(A, [1]) Section(B, [2]) Section(A, [3])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(buildSections(c.ranked)), c.sections);
  }
  EXPECT_EQ(indexTitles(buildSections({{1, "1"}, {2, "C"}})), (std::vector<std::string>{"#", "C"}));
}

TEST(PlaceSectionsTest, RemovingAPlaceTakesItsFirstPlaceAndAnEmptiedSection) {
  auto sections = buildSections({{1, "A"}, {2, "A"}, {3, "B"}, {1, "C"}});
  // Place 1 is in both A and C; only its first row, section 0 row 0, goes, and A keeps place 2.
  auto removal = removePlace(sections, 1);
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->section, 0);
  EXPECT_EQ(removal->row, 0);
  EXPECT_FALSE(removal->sectionRemoved);
  // Place 3 was B's only row, so B goes and C becomes section 1.
  removal = removePlace(sections, 3);
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->section, 1);
  EXPECT_TRUE(removal->sectionRemoved);
  EXPECT_EQ(text(sections), "Section(A, [2]) Section(C, [1])");
  // An id in no section gives an empty result.
  EXPECT_FALSE(removePlace(sections, 99));
}

}  // namespace
