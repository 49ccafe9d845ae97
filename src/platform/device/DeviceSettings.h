// The simulated device's settings: what the phone is, not what the app stores.
//
// Models the facts the platform answers about the device: its localised model name, the mobile
// country code of its carrier (none without a SIM card), whether it can send text messages, its
// last known location, its screen and the user's preferred languages. They come from the file
// Library/device.json of the data container (each key optional):
//   {"model": "iPhone", "carrierCountryCode": "214", "canSendText": true,
//    "location": {"latitude": 40.4168, "longitude": -3.7038},
//    "screen": {"width": 320, "height": 568, "scale": 2}, "languages": ["es-ES"]}
// and the program's flags override them (applyDeviceFlags). installDeviceSettings hands them to
// the stand-ins that answer for the device (UIScreen, UIDevice, CTTelephonyNetworkInfo,
// CLLocationManager, the message composer's availability, the preferred languages) and keeps
// them as the current device (currentDeviceSettings). The reset hook puts the default device
// back here; each stand-in resets its own setting.
// Not modelled: reachability, battery, orientation (UIApplication), time zone (CivilDate).
// Thread contract: reading and installing on the main thread; the file functions on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/CGGeometry.h"

namespace platform {

struct GeoLocation {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeoLocation&) const = default;
};

struct DeviceSettings {
  std::string modelName = "iPhone";
  std::optional<std::string> carrierCountryCode = "214";  // Spain
  bool canSendText = true;
  std::optional<GeoLocation> lastKnownLocation;
  CGSize screenSize{320, 568};
  CGFloat screenScale = 2;
  std::vector<std::string> preferredLanguages{"en"};

  bool operator==(const DeviceSettings&) const = default;
};

// Library/device.json in the data container (naming it makes no folder).
std::string deviceSettingsPath();

// Reads the keys present in the JSON text over `settings`. On an error (malformed JSON, an
// unknown key, a value of the wrong type or out of range) returns its message and leaves
// `settings` unchanged.
std::optional<std::string> readDeviceSettings(std::string_view json, DeviceSettings& settings);
// Reads the file over `settings`; a missing file is no error.
std::optional<std::string> loadDeviceSettingsFile(const std::string& path,
                                                  DeviceSettings& settings);

// Applies the device flags among `args` over `settings` and removes them from `args`, leaving
// the program's other arguments in order:
//   --model NAME, --carrier MCC, --no-carrier, --sms, --no-sms, --location LAT,LON,
//   --no-location, --screen WxH or WxH@SCALE, --language CODE (repeatable: preferred order).
// Returns the message of the first malformed flag (settings then unchanged).
std::optional<std::string> applyDeviceFlags(std::vector<std::string>& args,
                                            DeviceSettings& settings);
// One line per flag, for the program's usage text.
std::string deviceFlagsHelp();

// Makes the settings the device's: the main screen's bounds and scale, the model name, the
// SIM card's carrier (none without a country code), the known location, whether the message
// composer can send texts (posting its availability notification when that changes) and the
// preferred languages; keeps them for currentDeviceSettings().
void installDeviceSettings(const DeviceSettings& settings);
const DeviceSettings& currentDeviceSettings();

}  // namespace platform
