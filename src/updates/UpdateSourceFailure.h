// A source an update was taking its guide from could not deliver it: which source, for which
// date and why, and the source the update goes on with (none when no other source states a newer
// guide). The info screen says so (note()).
// Thread contract: a value; any thread. note() reads the localisation in use (main thread).
#pragma once

#include <optional>
#include <string>

struct UpdateSourceFailure {
  struct Source {
    std::string address;        // its update-info address
    bool updateServer = false;  // the installation's update server (named without its address)
    std::string date;           // the date it states, "YYYYMMDD"
  };

  Source failed;
  std::string reason;  // why its guide was not taken (the update's error message)
  std::optional<Source> next;

  // One sentence: the guide of the failed source's date could not be downloaded from it, and
  // why; with `taken` (and a next source), that the next source's guide was taken instead.
  // Addresses and the reason are put in as they are: nothing they bring is read as a
  // placeholder.
  std::string note(bool taken) const;
};
