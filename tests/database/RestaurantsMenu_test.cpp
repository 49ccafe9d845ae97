/*
 * Checks how a place's extra information and its menu are read from a guide and shown in the
 * language set by setLang. Each test builds a small guide, changes a few rows, opens it and
 * compares the result with texts written out in full. moreInfo brings together a place's name, web
 * address, split e-mail addresses, names of its service, place and payment types, and its group's
 * name. menu groups a place's entries into sections, and a missing menu comes back as null.
 */
#include <gtest/gtest.h>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using Texts = std::vector<std::string>;

class RestaurantsMenuTest : public GuideTest {};

TEST_F(RestaurantsMenuTest, MoreInformation) {
  auto d = test::smallGuide();
  d.restaurants[0].email = "a@x.cu, b@x.cu";
  d.restaurants[0].rest_group_id = 1;
  d.restaurants[0].profile_url = "casa-pepe";
  // The row of service type 9 adds no text to the expected lists below, while types 2 and 1 keep
  // the order of their rows.
  d.restaurants_service_types = {{100, 2}, {100, 9}, {100, 1}};
  d.restaurants_place_options = {{100, 1}};
  d.restaurants_payment_types = {{100, 2}, {100, 1}};
  // The id 4242 has a service type but no place row, so its name and other fields come back empty
  // while its one service type is still named.
  d.restaurants_service_types.push_back({4242, 1});  // a place without a row
  auto r = openGuide(d);
  r->setLang("es");
  EXPECT_EQ(r->moreInfo(100), (MoreInfo{"Casa Pepe",
                                        "casa-pepe",
                                        {"a@x.cu", "b@x.cu"},
                                        {"A domicilio", "Reservas"},
                                        {"Terraza"},
                                        {"Tarjeta", "Efectivo"},
                                        "Grupo Sol"}));
  r->setLang("en");
  EXPECT_EQ(r->moreInfo(100), (MoreInfo{"Casa Pepe",
                                        "casa-pepe",
                                        {"a@x.cu", "b@x.cu"},
                                        {"Delivery", "Bookings"},
                                        {"Terrace"},
                                        {"Card", "Cash"},
                                        "Sun Group"}));
  // A place without any extra rows gets its name and empty fields, not a missing result.
  EXPECT_EQ(r->moreInfo(101), (MoreInfo{"La Bodeguita", "", {}, {}, {}, {}, ""}));
  EXPECT_EQ(r->moreInfo(4242), (MoreInfo{"", "", {}, {"Bookings"}, {}, {}, ""}));
}

TEST_F(RestaurantsMenuTest, EmailAddressesSplitAtCommasAndSpaces) {
  struct Case {
    std::optional<std::string> email;
    Texts emails;
  };
  // Addresses split at commas and at spaces, and the empty pieces these leave are dropped; a NULL
  // column gives an empty list, as an empty text does.
  const Case cases[] = {
      {"a@x.cu, b@x.cu", {"a@x.cu", "b@x.cu"}},
      {",a@x.cu,b@x.cu  ", {"a@x.cu", "b@x.cu"}},
      {"a@x.cu b@x.cu", {"a@x.cu", "b@x.cu"}},
      {"", {}},
      {std::nullopt, {}},
      {" , ,", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email.value_or("<NULL>"));
    test::ScopedContainer container;
    auto d = test::smallGuide();
    d.restaurants[0].email = c.email;
    EXPECT_EQ(openGuide(d)->moreInfo(100).emails, c.emails);
  }
}

TEST_F(RestaurantsMenuTest, WithoutTheProfileColumnTheWebSiteIsEmpty) {
  auto d = test::smallGuide();
  // The guide is built without the profile_url column, so the value set here is never written; the
  // web site reads as empty while the rest of the information still loads.
  d.hasProfileUrlColumn = false;
  d.restaurants[0].profile_url = "casa-pepe";
  auto r = openGuide(d);
  EXPECT_EQ(r->moreInfo(100).website, "");
  EXPECT_EQ(r->moreInfo(100).name, "Casa Pepe");
}

std::string menuText(const std::shared_ptr<Menu>& menu) {
  return menu ? menu->description() : "<none>";
}

TEST_F(RestaurantsMenuTest, MenuSectionsByCategoryCheapestFirst) {
  auto d = test::smallGuide();
  d.menu = {{1, 100, "Carta", "Menu"}, {2, 101, "Vacía", "Empty"}};
  // Sections follow the category text, ordered so that the empty category comes first and capitals
  // come before lower case, which keeps "Platos" and "platos" apart. Within a section the cheapest
  // entry comes first, and a NULL price shows as 0.
  d.menu_entries = {
      {1, 1, "Flan", "Custard", 2.5, "Postres", "Desserts"},
      {2, 1, "Arroz", "Rice", 4.0, "Platos", "Mains"},
      {3, 1, "Helado", "Ice cream", 1.5, "Postres", "Desserts"},
      {4, 1, "Agua", "Water", 1.0, "", ""},
      {5, 1, "Pollo", "Chicken", 6.0, "Platos", "Mains"},
      {6, 1, "Pescado", "Fish", std::nullopt, "platos", "mains"},
  };
  auto r = openGuide(d);
  r->setLang("es");
  EXPECT_EQ(menuText(r->menu(100)),
            "Menu(desc: Carta, sections: [MenuSection(name: , entries: [(Agua, 1)]), "
            "MenuSection(name: Platos, entries: [(Arroz, 4), (Pollo, 6)]), "
            "MenuSection(name: Postres, entries: [(Helado, 1.5), (Flan, 2.5)]), "
            "MenuSection(name: platos, entries: [(Pescado, 0)])])");
  r->setLang("en");
  EXPECT_EQ(menuText(r->menu(100)),
            "Menu(desc: Menu, sections: [MenuSection(name: , entries: [(Water, 1)]), "
            "MenuSection(name: Desserts, entries: [(Ice cream, 1.5), (Custard, 2.5)]), "
            "MenuSection(name: Mains, entries: [(Rice, 4), (Chicken, 6)]), "
            "MenuSection(name: mains, entries: [(Fish, 0)])])");
  // A menu with no entries still exists, with no sections. Place 102 has no menu row, and -1 is no
  // place at all.
  EXPECT_EQ(menuText(r->menu(101)), "Menu(desc: Empty, sections: [])");
  EXPECT_EQ(menuText(r->menu(102)), "<none>");
  EXPECT_EQ(menuText(r->menu(-1)), "<none>");
}

TEST_F(RestaurantsMenuTest, WithSeveralMenusTheLastRowWins) {
  auto d = test::smallGuide();
  // Both menu rows belong to place 100; only the second one's description (NULL, shown empty) and
  // its entry B appear.
  d.menu = {{1, 100, "Uno", "One"}, {2, 100, std::nullopt, std::nullopt}};
  d.menu_entries = {{1, 1, "A", "A", 1.0, "X", "X"}, {2, 2, "B", "B", 2.0, "Y", "Y"}};
  auto r = openGuide(d);
  EXPECT_EQ(menuText(r->menu(100)),
            "Menu(desc: , sections: [MenuSection(name: Y, entries: [(B, 2)])])");
}

}  // namespace
