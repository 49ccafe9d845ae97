// What the update's sources could not deliver: for each source (the update-info address of the
// update server or of a local update server), the statement it failed for and why.
//
// A source's statement is what its update info says, "YYYYMMDD|guide address" (statement()). When
// an update could not take the guide a source states from it for what the source serves (an HTTP
// error, a damaged, undecipherable or oversized guide, a guide of another date, a refused patch
// and then a refused guide, a local server's transfer that stalled: Downloader.h), that source is
// recorded as failed for that statement. A source that
// failed is not tried again for what it stated: the update's lookup passes it over and the update
// checker does not count its date as a newer guide, until the source states something else
// (failedBefore() then forgets the record). One record per source: a new failure replaces it.
//
// How long a record lasts: records are kept in the settings ("update-sources-failed", the app's
// room), so they hold across launches: anyone on a shared network can announce a server, and one
// that states what it cannot deliver (by mistake, or to keep phones from updating) costs a phone
// one failed try, not one at every launch or update. At most kMaxKept are kept, the oldest going
// first, each text cut to a bound (a record is outside input when it is read back). Only local
// update servers are recorded (Downloader.h): the update server is the installation's own
// source, which every phone depends on, and what failed there (a file the site mends under the
// same date, a poor network) must not stop this phone's updates until the next publication; every
// update tries it again.
// Thread contract: main thread only.
// Ownership: the shared instance lives in a process-wide slot (dropped by the test reset); the
// user defaults outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/UpdateInfo.h"

class SourceFailures final {
 public:
  // The user default that keeps the local servers' records, and how many it keeps.
  static constexpr const char* kDefaultsKey = "update-sources-failed";
  static constexpr size_t kMaxKept = 8;
  // The longest source address, statement and reason kept (longer ones are cut).
  static constexpr size_t kMaxTextBytes = 4200;

  struct Failure {
    std::string source;     // the update-info address
    std::string statement;  // what its update info said
    int64_t code = 0;       // the update's error code for the failure
    std::string reason;     // its message
  };

  static std::shared_ptr<SourceFailures> shared();
  // The statement of update info: its date as "YYYYMMDD", "|", its guide's address.
  static std::string statement(const UpdateInfo& info);

  SourceFailures();
  SourceFailures(const SourceFailures&) = delete;
  SourceFailures& operator=(const SourceFailures&) = delete;

  // Whether `source`, which states `statement` now, failed before for it. A record of another
  // statement is forgotten: what the source states changed.
  bool failedBefore(const std::string& source, const std::string& statement);
  // The record of `source`, if any.
  std::optional<Failure> find(const std::string& source);
  // Records a failure, replacing the source's earlier record.
  void record(Failure failure);

 private:
  void load();
  void store();

  // Main thread.
  std::vector<Failure> kept_;  // oldest first, as in the settings
  bool loaded_ = false;
};
