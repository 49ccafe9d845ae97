// A test fixture for the browsing screens: the app shell's fixture with a guide of a few places
// in two provinces, helpers that finish the work the screens hand to the shared operation queue
// and their own queues, and a queue that keeps its blocks until the test runs them.
// Header-only, for tests/browse and tests/card. Thread contract: main thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browse/LugaresTableViewController.h"
#include "core/SharedQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "support/AppShellFixture.h"
#include "support/HeldQueue.h"
#include "support/UIKitTesting.h"

namespace test {

// Province 1 "La Habana" (municipalities 10 "Plaza", 11 "Vedado") and 2 "Matanzas" (20); places:
// 100 "Casa Pepe" (10, one phone), 101 "La Bodeguita" (11, no phone), 102 "El Aljibe" (20),
// 103 "1830 Bar" (10), 104 "Café Pepito" (11, out of service), 105 "Casa Blanca" (10, two
// phones), 106 "Ávila" (10).
inline guide::GuideDescription browseGuide() {
  guide::GuideDescription d = smallGuide();
  d.states = {{1, "La Habana"}, {2, "Matanzas"}};
  d.counties = {{10, 1, "Plaza"}, {11, 1, "Vedado"}, {20, 2, "Varadero"}};
  auto add = [&](int64_t id, int64_t county, const std::string& name, guide::Text phone) {
    guide::Restaurant r = place(id, county, name);
    r.phone = std::move(phone);
    r.price_rank_id = 2;
    d.restaurants.push_back(r);
    return &d.restaurants.back();
  };
  d.restaurants.clear();
  add(100, 10, "Casa Pepe", "7830 1234");
  add(101, 11, "La Bodeguita", std::nullopt);
  add(102, 20, "El Aljibe", "45 61 2345");
  add(103, 10, "1830 Bar", std::nullopt);
  add(104, 11, "Café Pepito", std::nullopt)->oof = 1;
  add(105, 10, "Casa Blanca", "+53 7 1234567, 7 830 4321");
  add(106, 10, "Ávila", std::nullopt);
  d.restaurants_cuisines = {{100, 1}, {100, 2}, {101, 3}, {102, 1}, {105, 2}, {106, 3}};
  return d;
}

class BrowseTest : public AppShellTest {
 protected:
  void TearDown() override {
    finishWork();
    AppShellTest::TearDown();
  }

  template <typename T>
  static std::shared_ptr<T> instantiate(const std::string& storyboard,
                                        const std::string& identifier) {
    auto board = platform::UIStoryboard::storyboardWithName(storyboard);
    return board ? board->instantiate<T>(identifier) : nullptr;
  }

  // Shows the controller as the root of a navigation controller in a key window.
  std::shared_ptr<platform::UINavigationController> showInNavigation(
      std::shared_ptr<platform::UIViewController> root) {
    auto nav = std::make_shared<platform::UINavigationController>(std::move(root));
    window_ = testing_support::showInWindow(nav);
    platform::runUntilIdle();
    return nav;
  }

  // The sections as "A: 100 105 | #: 103".
  static std::string sectionsText(const std::vector<Section>& sections) {
    std::string out;
    for (const Section& s : sections) {
      out += (out.empty() ? "" : " | ") + s.name + ":";
      for (int64_t id : s.ids) out += " " + std::to_string(id);
    }
    return out;
  }

  std::shared_ptr<platform::UIWindow> window_;
};

}  // namespace test
