// The update checker: records whether a newer guide exists, checking when the update server
// becomes reachable.
//
// This is the first stage of the checker: it takes the standard user defaults and the shared
// database object (creating that object when the slot is still empty), and the app delegate
// starts its monitoring once at launch. The checks themselves (the update-info file, the six-hour
// and ten-second limits) come with the update machinery; until then monitoring only records that
// it was started and nothing is sent on the network.
// Thread contract: main thread only.
// Ownership: keeps the shared database object alive; the user defaults outlive it.
#pragma once

#include <memory>

#include "app/UpdateMachinery.h"

class Restaurants;

namespace platform {
class NSUserDefaults;
}

class UpdateChecker final : public UpdateMonitor {
 public:
  UpdateChecker();
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  // Starts watching whether the update server can be reached.
  void startMonitoring() override;
  bool isMonitoring() const { return monitoring_; }

  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }

 private:
  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;
  bool monitoring_ = false;
};
