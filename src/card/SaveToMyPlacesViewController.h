// The sheet that files the card's place in the user's three lists: favourites, visited and to
// visit (MyPlacesLists.h).
//
// The card presents it over its lower part (a custom presentation over a dimming view) after
// setting `rid` and `shareCallback`. When its view loads it reads the three lists into working
// sets and titles its buttons: each toggle shows the glyph "V" when the place is in its list,
// "U" otherwise, above the list's name. A toggle only changes the working set and turns the
// action button into its done state (#9acb22, "save_myplaces_done"), which it keeps even when
// later toggles restore the starting lists. The action button, whatever it reads, writes all
// three lists and closes the sheet; any other way out (a tap or a downward swipe on the dimming
// view, the share button) leaves the stored lists as they were. The share button runs
// `shareCallback`.
// Ownership: the outlets are weak references to views the sheet's view owns; the callback is
// the card's (it holds the card and the sheet weakly).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class RichString;

namespace platform {
class NSUserDefaults;
}

class SaveToMyPlacesViewController : public platform::UIViewController {
 public:
  SaveToMyPlacesViewController();

  platform::NSUserDefaults& defaults() const { return defaults_; }

  // Outlets.
  std::weak_ptr<platform::UIButton> actionButton;
  std::weak_ptr<platform::UIButton> toVisitButton;
  std::weak_ptr<platform::UIButton> visitedButton;
  std::weak_ptr<platform::UIButton> favoriteButton;
  std::weak_ptr<platform::UILabel> saveLabel;

  // Set by the card before presenting.
  std::function<void()> shareCallback;
  int64_t rid = -1;

  // Working copies of the lists.
  std::set<int64_t> favoritos;
  std::set<int64_t> visitados;
  std::set<int64_t> porVisitar;

  void viewDidLoad() override;
  void updateButtons();
  void loadDefaults();
  void saveDefaults();
  void showDone();

  // Actions.
  void favoriteButtonTouched();
  void visitedButtonTouched();
  void toVisitButtonTouched();
  void actionButtonTouched();
  void shareButtonTouched();

  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

 private:
  void toggle(std::set<int64_t>& list);

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<const RichString> R_;
};
