// A test fixture for code that reads the guide: a fresh data container, the test guide key, and
// helpers that write guide files made at run time by the guide builder into Documents.
//
// `smallGuide()` is a hand-made guide with a few provinces, municipalities and places that
// tests change before writing it. Header-only: it needs the guide builder and the database
// library, which only the programs that use it link.
// Thread contract: main thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/RunLoop.h"
#include "support/ScopedContainer.h"

namespace test {

// Ten characters, letters and punctuation, no single quote.
inline constexpr const char* kTestGuideKey = "t3st,K3y;!";

// A place of the guide with its search name derived from its name.
inline guide::Restaurant place(int64_t id, int64_t county, const std::string& name) {
  guide::Restaurant r;
  r.id = id;
  r.county_id = county;
  r.name = name;
  r.search_name = guide::searchNameFor(name);
  r.address = "Calle " + std::to_string(id);
  return r;
}

// Provinces 1 "La Habana" (municipalities 10 "Plaza", 11 "Vedado"), 2 "Matanzas" (20
// "Varadero") and 19 "Isla" (190 "Nueva Gerona"); the five price ranks of the price filter
// (2 to 6), three cuisines, one group, two service types, place options and payment options;
// places 100 "Casa Pepe" (Plaza, price 2, cuisines 1 and 2), 101 "La Bodeguita" (Vedado, price
// 3, cuisine 3), 102 "El Aljibe" (Varadero, price 4, cuisine 1); version date 20170301.
inline guide::GuideDescription smallGuide() {
  guide::GuideDescription d;
  d.extras = {{"version_date", "20170301"}, {"db_version", "2.1"}, {"phone_number", "+5352000000"}};
  d.states = {{1, "La Habana"}, {2, "Matanzas"}, {19, "Isla"}};
  d.counties = {
      {10, 1, "Plaza"}, {11, 1, "Vedado"}, {20, 2, "Varadero"}, {190, 19, "Nueva Gerona"}};
  d.price_ranks = {{2, "Barato", "Cheap"},
                   {3, "Medio", "Medium"},
                   {4, "Caro", "Expensive"},
                   {5, "Lujo", "Luxury"},
                   {6, "Gran lujo", "Grand luxury"}};
  d.cuisines = {{1, "Criolla", "Creole"}, {2, "Italiana", "Italian"}, {3, "China", "Chinese"}};
  d.restaurant_groups = {{1, "Grupo Sol", "Sun Group"}};
  d.service_types = {{1, "Reservas", "Bookings"}, {2, "A domicilio", "Delivery"}};
  d.place_options = {{1, "Terraza", "Terrace"}, {2, "Aire acondicionado", "Air conditioning"}};
  d.payment_options = {{1, "Efectivo", "Cash"}, {2, "Tarjeta", "Card"}};
  guide::Restaurant pepe = place(100, 10, "Casa Pepe");
  pepe.price_rank_id = 2;
  pepe.phone = "7830 1234";
  pepe.latitud = 23.13;
  pepe.longitud = -82.38;
  guide::Restaurant bodeguita = place(101, 11, "La Bodeguita");
  bodeguita.price_rank_id = 3;
  guide::Restaurant aljibe = place(102, 20, "El Aljibe");
  aljibe.price_rank_id = 4;
  d.restaurants = {pepe, bodeguita, aljibe};
  d.restaurants_cuisines = {{100, 1}, {100, 2}, {101, 3}, {102, 1}};
  return d;
}

class GuideTest : public ::testing::Test {
 protected:
  GuideTest() { platform::overrideDeploymentSettingForTests("GuideKey", kTestGuideKey); }
  // Runs what a test left queued (reloads, notifications, work on the shared operation queue)
  // while its container is still there.
  void TearDown() override {
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }

  std::string documents() const { return platform::documentsPath(); }
  std::string documentsFile(const std::string& name) const { return documents() + "/" + name; }
  bool inDocuments(const std::string& name) const {
    return std::filesystem::exists(documentsFile(name));
  }

  // Writes the guide into Documents under `name`; returns its path.
  std::string writeGuide(const guide::GuideDescription& description,
                         const std::string& name = "zarbuto-20170301.db",
                         const std::string& key = kTestGuideKey) {
    const std::string path = documentsFile(name);
    std::string error;
    EXPECT_TRUE(guide::buildGuide(description, path, key, &error)) << error;
    return path;
  }

  // Writes the guide with its version date changed, as "zarbuto-<date>.db".
  std::string writeGuideDated(guide::GuideDescription description, const std::string& date) {
    description.setVersionDate(date);
    return writeGuide(description, "zarbuto-" + date + ".db");
  }

  // A new database object over the current Documents (creation opens the newest guide), once
  // the work it started in the background (the side index, a patch left pending) has ended.
  std::shared_ptr<Restaurants> openGuide() {
    std::shared_ptr<Restaurants> restaurants = Restaurants::create();
    restaurants->waitForBackgroundWork();
    return restaurants;
  }

  // Writes the guide and opens it.
  std::shared_ptr<Restaurants> openGuide(const guide::GuideDescription& description) {
    writeGuide(description);
    return openGuide();
  }

  ScopedContainer container_;
};

}  // namespace test
