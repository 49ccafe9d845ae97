// The menu button of the app's root screens (search, map, my places, information, settings).
//
// A screen's scene may give its navigation item a left bar button item; when it does, the
// screen dresses it in viewDidLoad: the menu glyph in the icon font, sending the screen's own
// action. A scene without one leaves the screen without a menu button.
// Thread contract: main thread only.
#pragma once

#include <string>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIViewController.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

template <typename Screen>
void dressMenuButton(Screen& screen, void (Screen::*action)()) {
  auto item = screen.navigationItem().leftBarButtonItem();
  if (!item) return;
  item->setTitle(std::string(IconFont::menu));
  platform::NSAttributes attributes;
  attributes.font = Globals::iconFont();
  item->setTitleTextAttributes(attributes, platform::UIControlState::normal);
  item->setTarget(&screen, action);
}

// The left bar button item a scene gives a root screen for its menu button, not yet dressed.
inline void addMenuButtonItem(platform::UIViewController& screen) {
  screen.navigationItem().setLeftBarButtonItem(std::make_shared<platform::UIBarButtonItem>(
      std::string(), platform::UIBarButtonItemStyle::plain));
}
