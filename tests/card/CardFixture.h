// A fixture for the place card: a guide whose places cover the card's variants, the app's
// storyboards, recording shell services, a tall screen (so every row of a card is on screen)
// and helpers that open a card as the places list does and read its rows back as text.
// Thread contract: main thread of the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "card/LugarTableViewController.h"
#include "database/Restaurants.h"
#include "guide/Picture.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITextView.h"
#include "support/AppShellFixture.h"
#include "support/UIKitTesting.h"

namespace card_test {

// A decodable picture of w x h pixels.
inline std::vector<uint8_t> picture(int w, int h, uint32_t rgb = 0x336699) {
  return guide::makePng(w, h, rgb);
}

// The small guide and:
// - 100 "Casa Pepe": phone, coordinates, description, hours, three gallery pictures (7, 9, 12;
//   9 does not decode), two offers, a menu, a profile picture;
// - 101 "La Bodeguita": nothing more (no phone, coordinates, description or pictures);
// - 102 "El Aljibe": out of service with a reason, phones "7830 1111,7830 2222,7830 3333",
//   a profile picture that does not decode;
// - 103 "Paladar Sol": a profile picture of 48 x 48 pixels;
// - one current campaign (a "url" with picture 40, 200 x 50 pixels).
inline guide::GuideDescription cardGuide() {
  guide::GuideDescription d = test::smallGuide();
  auto& pepe = d.restaurants[0];
  pepe.description = "Comida criolla & <b>más</b> ]]> fin";
  pepe.description_en = "Creole food & <b>more</b> ]]> end";
  pepe.horario = "Lunes a domingo";
  pepe.horario_en = "Every day";
  auto& aljibe = d.restaurants[2];
  aljibe.oof = 1;
  aljibe.oof_reason = "  reformas\n";
  aljibe.oof_reason_en = "  works\n";
  aljibe.phone = "7830 1111,7830 2222,7830 3333";
  d.gallery = {{7, 100, "Sala", "Room", picture(40, 20)},
               {9, 100, "Rota", "Broken", std::vector<uint8_t>{1, 2, 3}},
               {12, 100, "Patio", "Courtyard", picture(30, 30)}};
  d.offers = {{1, 100, "Uno", "One", "", "", 5.0, "2017-01-01", "2099-12-31"},
              {2, 100, "Dos", "Two", "", "", 6.0, "2017-01-01", "2099-12-31"}};
  d.menu = {{1, 100, "Carta", "Menu"}};
  d.menu_entries = {{1, 1, "Tostones", "Plantains", 2.5, "Entrantes", "Starters"}};
  d.restaurants.push_back(test::place(103, 10, "Paladar Sol"));
  d.restaurants_profiles = {
      {100, picture(48, 48)}, {102, std::vector<uint8_t>{9, 9}}, {103, picture(48, 48)}};
  d.app_campaigns = {{1, "url", "https://ejemplo.cu", "https://example.cu", 1, "2099-12-31"}};
  d.app_campaign_images = {{40, 1, "any", picture(200, 50)}};
  return d;
}

class CardTest : public test::AppShellTest {
 protected:
  CardTest() {
    platform::UIScreen::mainScreen().setBounds(platform::CGRect::make(0, 0, 320, 2400));
    services().tracker = true;
  }

  // Writes the guide; the card's database object opens it on first use.
  void useGuide(const guide::GuideDescription& description = cardGuide()) {
    writeGuide(description);
    restaurants_ = Restaurants::shared();
  }

  // The card of the place as the places list opens it: instantiated from "Lugar", given the
  // place's card data and pushed (without animation) on a navigation controller in a window.
  std::shared_ptr<LugarTableViewController> openCard(int64_t rid) {
    if (!restaurants_) useGuide();
    auto card =
        platform::UIStoryboard::storyboardWithName("Lugar")->instantiate<LugarTableViewController>(
            LugarTableViewController::kScene);
    card->restInfo = restaurants_->info(rid);
    if (!nav_) {
      nav_ = std::make_shared<platform::UINavigationController>(
          std::make_shared<platform::UIViewController>());
      window_ = testing_support::showInWindow(nav_);
    }
    nav_->pushViewController(card, false);
    platform::runUntilIdle();
    card->tableView().layoutIfNeeded();
    finishWork();  // the guide's pictures are made off the main thread
    return card;
  }

  // The texts a person reads in a view (visible labels, button titles, text views), in order.
  static void collectTexts(const platform::UIView& view, std::vector<std::string>& out) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (auto* label = dynamic_cast<const platform::UILabel*>(&view)) {
      if (!label->text().empty()) out.push_back(label->text());
      return;
    }
    if (auto* button = dynamic_cast<const platform::UIButton*>(&view)) {
      if (auto title = button->currentAttributedTitle()) out.push_back(title->string());
      return;
    }
    if (auto* text = dynamic_cast<const platform::UITextView*>(&view)) {
      if (!text->text().empty()) out.push_back(text->text());
      return;
    }
    for (auto& sub : view.subviews()) collectTexts(*sub, out);
  }

  // Each row of the card: "kind: text | text".
  static std::vector<std::string> rows(LugarTableViewController& card) {
    std::vector<std::string> out;
    auto& table = card.tableView();
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = table.cellForRowAtIndexPath({0, row});
      std::string line(lugaresCellTypeName(card.cells[size_t(row)]));
      line += ":";
      std::vector<std::string> texts;
      if (cell) collectTexts(*cell, texts);
      for (size_t i = 0; i < texts.size(); ++i) line += (i ? " | " : " ") + texts[i];
      out.push_back(line);
    }
    return out;
  }

  // The visible cell of the first row of that kind.
  static std::shared_ptr<platform::UITableViewCell> cellOf(LugarTableViewController& card,
                                                           LugaresCellType kind) {
    for (size_t i = 0; i < card.cells.size(); ++i) {
      if (card.cells[i] == kind) return card.tableView().cellForRowAtIndexPath({0, int(i)});
    }
    return nullptr;
  }

  static int rowOf(const LugarTableViewController& card, LugaresCellType kind) {
    for (size_t i = 0; i < card.cells.size(); ++i) {
      if (card.cells[i] == kind) return int(i);
    }
    return -1;
  }

  std::shared_ptr<Restaurants> restaurants_;
  std::shared_ptr<platform::UINavigationController> nav_;
  std::shared_ptr<platform::UIWindow> window_;
};

}  // namespace card_test
