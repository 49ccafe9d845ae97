// The place card, as far as this stage of the app has it: a screen titled with the place's
// name, opened with the place's card data.
//
// Its one input is `restInfo`, set by its opener before the view loads (PlaceCardInput).
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "browse/CardScreens.h"
#include "database/ValueTypes.h"
#include "platform/uikit/UITableViewController.h"

class LugarTableViewController : public platform::UITableViewController, public PlaceCardInput {
 public:
  std::optional<RestaurantInfo> restInfo;

  void setRestInfo(std::optional<RestaurantInfo> info) override { restInfo = std::move(info); }
  void viewDidLoad() override;
};
