/*
 * Serves the one process-wide device, whose model text is read and replaced under a mutex so any
 * thread may use it.
 */
#include "platform/services/UIDevice.h"

#include "platform/foundation/TestHooks.h"

namespace platform {

UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  static std::once_flag once;
  // Registered only once, so repeated calls add no further reset hooks.
  std::call_once(once, [] { addResetHook([] { device.setModel(kDefaultModel); }); });
  return device;
}

std::string UIDevice::model() const {
  std::lock_guard lock(mutex_);
  return model_;
}

std::string UIDevice::localizedModel() const {
  return model();
}

void UIDevice::setModel(std::string model) {
  std::lock_guard lock(mutex_);
  model_ = std::move(model);
}

}  // namespace platform
