// How the subscription screens report the end of a province selection.
//
// Finish carries the subscribed province identifiers (as committed); cancel carries nothing.
// Implemented by the app delegate, the invitation, the settings screen and the side menu.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <set>

class SubscribeProvincesDelegate {
 public:
  virtual ~SubscribeProvincesDelegate() = default;
  virtual void provinceSelectionDidFinish(const std::set<int64_t>& provinces) = 0;
  virtual void provinceSelectionDidCancel() = 0;
};
