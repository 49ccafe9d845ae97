// The device itself: what kind of device the app runs on.
//
// Models the platform's UIDevice as far as the app uses it: the model name and its localized
// form (the same text here: model names such as "iPhone" or "iPad" are not translated), and the
// system's name and version. The model is a device setting that the device layer installs
// (setModel); it is "iPhone" until then and after a reset.
// Not modelled: orientation, battery, proximity, identifier for vendor, user interface idiom,
// the device's own name, multitasking support.
// Ownership: one instance for the process.
// Thread contract: any thread (the setting is internally locked).
#pragma once

#include <mutex>
#include <string>

namespace platform {

class UIDevice final {
 public:
  static constexpr const char* kDefaultModel = "iPhone";

  static UIDevice& currentDevice();

  std::string model() const;
  std::string localizedModel() const;
  std::string systemName() const { return "iOS"; }
  std::string systemVersion() const { return "8.0"; }

  // The device setting.
  void setModel(std::string model);

  UIDevice(const UIDevice&) = delete;
  UIDevice& operator=(const UIDevice&) = delete;

 private:
  UIDevice() = default;

  mutable std::mutex mutex_;
  std::string model_ = kDefaultModel;  // guarded by mutex_
};

}  // namespace platform
