/*
 * Holds one process-wide MapPinNames, made on first use, which setMapPinNames replaces and
 * mapPinNames reads; that first use also registers a reset hook that empties it.
 */
#include "platform/device/MapPinNames.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

MapPinNames& slot() {
  static MapPinNames names;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { names = MapPinNames{}; }); });
  return names;
}

}  // namespace

void setMapPinNames(MapPinNames names) {
  slot() = std::move(names);
}

const MapPinNames& mapPinNames() {
  return slot();
}

}  // namespace platform
