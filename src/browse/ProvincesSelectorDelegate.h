// How the province chooser tells its presenter of a choice.
//
// Called on the main thread, inside the tap's handling, with the chosen province, after the
// chooser has stored it under "Province" (so the delegate reads the new province from the user
// defaults). The chooser never dismisses itself after a choice: the delegate does.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <optional>

class ProvincesSelectorDelegate {
 public:
  virtual ~ProvincesSelectorDelegate() = default;
  virtual void provinceSelected(std::optional<int64_t> province) = 0;
};
