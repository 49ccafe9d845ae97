/*
 * Keeps the installed UpdateMachinery in one function-local static: read through updateMachinery,
 * replaced by setUpdateMachinery, and emptied by a reset hook registered on first use.
 */
#include "app/UpdateMachinery.h"

#include "platform/foundation/TestHooks.h"

namespace {

UpdateMachinery& machinerySlot() {
  static UpdateMachinery slot = [] {
    platform::addResetHook([] { machinerySlot() = UpdateMachinery{}; });
    return UpdateMachinery{};
  }();
  return slot;
}

}  // namespace

const UpdateMachinery& updateMachinery() {
  return machinerySlot();
}

void setUpdateMachinery(UpdateMachinery machinery) {
  machinerySlot() = std::move(machinery);
}
