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
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSURL.h"

#include "app/UpdateMachinery.h"

class Restaurants;

namespace platform {
class NSUserDefaults;
}

class UpdateChecker final : public UpdateMonitor {
 public:
  // What an update-info file says: the newest guide's version date and its address.
  struct UpdateInfo {
    platform::NSDate versionDate;
    platform::NSURL url;
  };

  // Reads the text of an update-info file: "YYYYMMDD|address", one "|" in the whole text,
  // each field possibly surrounded by blanks and line breaks. The address is read first (an
  // RFC 3986 URL reference, as NSURL reads one), then the date ("yyyyMMdd", the start of that
  // day in the device's time zone). On failure `message` says why: "update info must have a
  // single '|'", "invalid URL", or nothing for a date that does not read; on success it is
  // empty. Any thread; no state.
  static std::optional<UpdateInfo> parseUpdateInfo(std::string_view text, std::string& message);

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
