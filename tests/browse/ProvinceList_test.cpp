// The province chooser's rows: every province of the guide in name order (upper case before
// lower, an accented letter after its plain one), with its number of places.
#include "browse/ProvinceList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::shared_ptr<const Province> province(std::string name, size_t places) {
  auto p = std::make_shared<Province>();
  p->name = std::move(name);
  for (size_t i = 0; i < places; ++i) p->restaurants.push_back(int64_t(i + 1));
  return p;
}

// "id:name:places" for each row, then "|" and what a row past the end gives.
std::string rows(const ProvinceList& list) {
  std::string out;
  for (size_t row = 0; row < list.size(); ++row) {
    const ProvinceList::Entry e = *list.at(row);
    out += std::to_string(e.id) + ":" + e.name + ":" + std::to_string(e.places) + " ";
  }
  return out + "|" + (list.at(list.size()) ? "row" : "none");
}

TEST(ProvinceList, RowsInNameOrderWithTheirPlacesAndNothingPastTheEnd) {
  const std::map<int64_t, std::shared_ptr<const Province>> provinces = {
      {7, province("Zaragoza", 3)}, {2, province("Ávila", 0)},
      {5, province("almería", 1)},  {9, nullptr},
      {4, province("Cádiz", 12)},
  };
  const ProvinceList list(provinces);
  EXPECT_EQ(rows(list), "2:Ávila:0 4:Cádiz:12 7:Zaragoza:3 5:almería:1 |none");
  EXPECT_EQ(list.ids(), (std::vector<int64_t>{2, 4, 7, 5}));
  EXPECT_EQ(rows(ProvinceList()), "|none");
  EXPECT_TRUE(ProvinceList().ids().empty());
}

}  // namespace
