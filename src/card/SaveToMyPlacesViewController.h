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
// `shareCallback`. Lists that cannot all be stored (the settings file is full or cannot be
// written) are stored as they were read, and once the sheet has closed an alert over the card
// says so (SettingNotSaved.h): the person's act never fails silently.
// Ownership: the outlets are weak references to views the sheet's view owns; the callback is
// the card's (it holds the card and the sheet weakly).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "platform/foundation/NSUserDefaults.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class RichString;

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
  // Stores the three lists: all, or (when one cannot be stored) none changed, as far as the
  // settings file can be written. The answer is the first failure, else `stored`.
  platform::NSUserDefaults::SetResult saveDefaults();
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

  // The lists as read when the view loaded.
  std::set<int64_t> readFavoritos_;
  std::set<int64_t> readVisitados_;
  std::set<int64_t> readPorVisitar_;

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<const RichString> R_;
};
