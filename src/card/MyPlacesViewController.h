// The my-places screen: the user's three lists of places (favourites, visited, to visit),
// chosen with a segmented control and shown by an embedded places list whose rows offer a
// delete button, or, for an empty list, by an empty view that tells how to file places and
// offers a way back to the search screen's discover tab.
//
// The lists are read from the user defaults (MyPlacesLists.h) when the view loads, each time
// the screen is about to appear and 0.3 s after a delete; a segment change shows the chosen
// list from what was read. The list orders the places itself (a place the guide no longer
// holds is left out, and a list none of whose places the guide holds shows the empty view;
// the stored identifiers stay); its builds take effect in the order they were asked for, so
// the list ends with the segment chosen last. A delete (by the row's swipe button, or in editing
// mode) removes the place from the list its rows came from (the selected segment, unless a segment
// change has not reached the screen yet) and writes that list only; a list the settings file
// could not take is said in an alert (SettingNotSaved.h). The selected segment and
// the editing mode are kept between visits. The edit button (right) puts the list into its
// editing mode, always animated; the menu button (left) opens the side menu; the explore
// button posts "MyPlacesExplore" and sends the side menu back to the search screen.
// Ownership: the outlets are weak references into the screen's view; the list and the empty
// view's controller are the screen's children for its whole life; the list's delete callback
// refers back to the screen weakly.
// Thread contract: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIViewController.h"

class LugaresTableViewController;
class RichString;

class MyPlacesViewController : public platform::UIViewController {
 public:
  static constexpr double kReloadDelay = 0.3;

  MyPlacesViewController();
  ~MyPlacesViewController() override;

  // Outlets.
  std::weak_ptr<platform::UISegmentedControl> segmentedControl;
  std::weak_ptr<platform::UIView> container;
  std::weak_ptr<platform::UILabel> titleLabel;

  std::shared_ptr<LugaresTableViewController> lugares;
  std::shared_ptr<platform::UIViewController> empty;
  std::set<int64_t> favoritos;
  std::set<int64_t> visitados;
  std::set<int64_t> porVisitar;
  std::shared_ptr<platform::UILabel> emptyIcon;
  std::shared_ptr<platform::UILabel> emptyText;
  std::shared_ptr<platform::UIButton> exploreButton;

  const std::shared_ptr<const RichString>& R() const { return R_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;

  void localize();
  // What the list calls after the user deleted a row: always true.
  bool deleteCallback(int64_t rid);
  void showSelectedTab();
  void showFavoritesEmpty();
  void showVisitedEmpty();
  void showToVisitEmpty();
  // The explore button.
  void explore();
  void showLugares();
  void showEmpty();
  void showView(const std::shared_ptr<platform::UIView>& view);
  void reload();
  void showFavoritos();
  void showVisitados();
  void showPorVisitar();
  void loadDefaults();
  // The menu button: opens the side menu.
  void showMenu();

 private:
  std::set<int64_t>& set(int segment);
  void showList(int segment);
  // The list shows the sections of its request.
  void listShown(uint64_t request);
  void showEmptyList(int segment);

  const std::shared_ptr<const RichString> R_;
  // The segment of each request handed to the list and not yet superseded on screen.
  std::map<uint64_t, int> requestSegments_;
  platform::ObserverToken languageObserver_;
};
