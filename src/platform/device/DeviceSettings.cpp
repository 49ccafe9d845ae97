/*
 * Turns device settings into a validated DeviceSettings, from JSON text, from a settings file in
 * the container, or from command-line flags, and pushes them into the simulated screen, messaging,
 * language, device, carrier and location services. readDeviceSettings and applyDeviceFlags both
 * work on a copy and write it back only when every key or flag is accepted, so a refused input
 * leaves the caller's settings as they were. Both share the same range checks for locations,
 * screens and carrier codes. installDeviceSettings also records the settings in one process-wide
 * copy, which currentDeviceSettings returns and a reset hook sets back to a default
 * DeviceSettings.
 */
#include "platform/device/DeviceSettings.h"

#include <cmath>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/foundation/Container.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NumberReading.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/UIDevice.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// The reset hook is registered once, on first use, through call_once; it assigns a fresh
// DeviceSettings to the same static, so references returned earlier stay valid and see the
// defaults.
DeviceSettings& current() {
  static DeviceSettings settings;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { settings = DeviceSettings{}; }); });
  return settings;
}

// NaN and infinities are refused as well as values out of range: (91, 0) or (0, -180.5) give the
// message, while (90, 180) passes.
std::optional<std::string> checkLocation(double latitude, double longitude) {
  if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
      std::fabs(longitude) > 180) {
    return "a location needs a latitude within ±90 and a longitude within ±180";
  }
  return std::nullopt;
}

// Each test is written as !(x > 0) so that NaN, for which every comparison is false, is refused
// too; zero and negative sizes or scales are refused.
std::optional<std::string> checkScreen(CGSize size, CGFloat scale) {
  if (!(size.width > 0) || !(size.height > 0) || !(scale > 0) || !std::isfinite(size.width) ||
      !std::isfinite(size.height) || !std::isfinite(scale)) {
    return "a screen needs a positive width, height and scale";
  }
  return std::nullopt;
}

// "214" passes; "21a", "2140" and an empty text are refused, the last by its size.
std::optional<std::string> checkCarrier(const std::string& mcc) {
  if (mcc.size() != 3 || mcc.find_first_not_of("0123456789") != std::string::npos) {
    return "a carrier's mobile country code is three digits, not \"" + mcc + "\"";
  }
  return std::nullopt;
}

// Reads one key; throws std::runtime_error with the message on a bad value.
void readKey(const std::string& key, const Json& value, DeviceSettings& s) {
  // fail throws, so nothing after a failing check runs; the message starts with the quoted key and
  // readDeviceSettings catches it.
  auto fail = [&](const std::string& why) { throw std::runtime_error("\"" + key + "\": " + why); };
  if (key == "model") {
    if (!value.is_string()) fail("expected a text");
    s.modelName = value.get<std::string>();
  } else if (key == "carrierCountryCode") {
    // An explicit null clears the value, whereas leaving the key out keeps what the settings
    // already held.
    if (value.is_null()) {
      s.carrierCountryCode.reset();
      return;
    }
    if (!value.is_string()) fail("expected a text or null");
    if (auto error = checkCarrier(value.get<std::string>())) fail(*error);
    s.carrierCountryCode = value.get<std::string>();
  } else if (key == "canSendText") {
    if (!value.is_boolean()) fail("expected true or false");
    s.canSendText = value.get<bool>();
  } else if (key == "location") {
    if (value.is_null()) {
      s.lastKnownLocation.reset();
      return;
    }
    // The object must have exactly these two members, so {"latitude": 1, "longitude": 2, "x": 3}
    // is refused.
    if (!value.is_object() || !value.contains("latitude") || !value.contains("longitude") ||
        !value["latitude"].is_number() || !value["longitude"].is_number() || value.size() != 2) {
      fail("expected {\"latitude\": number, \"longitude\": number} or null");
    }
    GeoLocation where{value["latitude"].get<double>(), value["longitude"].get<double>()};
    if (auto error = checkLocation(where.latitude, where.longitude)) fail(*error);
    s.lastKnownLocation = where;
  } else if (key == "screen") {
    if (!value.is_object()) fail("expected {\"width\", \"height\", \"scale\"}");
    // Starting from the current values lets a partial object such as {"scale": 3} keep the width
    // and height; the check runs only after every member has been read.
    CGSize size = s.screenSize;
    CGFloat scale = s.screenScale;
    for (auto& [name, v] : value.items()) {
      if (!v.is_number()) fail("\"" + name + "\" is not a number");
      if (name == "width") {
        size.width = v.get<double>();
      } else if (name == "height") {
        size.height = v.get<double>();
      } else if (name == "scale") {
        scale = v.get<double>();
      } else {
        fail("unknown key \"" + name + "\"");
      }
    }
    if (auto error = checkScreen(size, scale)) fail(*error);
    s.screenSize = size;
    s.screenScale = scale;
  } else if (key == "languages") {
    // An empty list is refused, and an accepted list replaces the previous one as a whole.
    if (!value.is_array() || value.empty()) fail("expected a list of language codes");
    std::vector<std::string> languages;
    for (auto& v : value) {
      if (!v.is_string() || v.get<std::string>().empty()) fail("expected language codes");
      languages.push_back(v.get<std::string>());
    }
    s.preferredLanguages = std::move(languages);
  } else {
    // An unknown top-level key aborts the whole read, not only that key.
    throw std::runtime_error("unknown key \"" + key + "\"");
  }
}

std::optional<double> number(std::string_view text) {
  return readNumber(text);
}

}  // namespace

std::string deviceSettingsPath() {
  // The file lives under the container's home, at Library/device.json.
  return containerHome() + "/Library/device.json";
}

std::optional<std::string> readDeviceSettings(std::string_view json, DeviceSettings& settings) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is reported instead of
  // thrown.
  Json root = Json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) return "device settings: not valid JSON";
  if (!root.is_object()) return "device settings: expected an object";
  // Keys are applied to a copy, so a bad value after good ones leaves `settings` unchanged.
  DeviceSettings updated = settings;
  try {
    for (auto& [key, value] : root.items()) readKey(key, value, updated);
  } catch (const std::runtime_error& e) {
    return std::string("device settings: ") + e.what();
  }
  settings = std::move(updated);
  return std::nullopt;
}

std::optional<std::string> loadDeviceSettingsFile(const std::string& path,
                                                  DeviceSettings& settings) {
  std::ifstream in(path, std::ios::binary);
  // A file that is missing or cannot be opened is not an error: the settings stay as they were.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  // The path is appended to the error so the person can tell which file was refused.
  if (auto error = readDeviceSettings(text.str(), settings)) return *error + " (" + path + ")";
  return std::nullopt;
}

std::optional<std::string> applyDeviceFlags(std::vector<std::string>& args,
                                            DeviceSettings& settings) {
  // Arguments that are not device flags are collected in `rest`; on any error `args` and
  // `settings` are both left untouched.
  DeviceSettings updated = settings;
  std::vector<std::string> rest;
  std::vector<std::string> languages;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // value() consumes the next argument by advancing i, even one that starts with "--": "--model
    // --sms" makes "--sms" the model name. It yields nullopt only when the flag is the last
    // argument.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (flag == "--model") {
      auto v = value();
      if (!v || v->empty()) return "--model needs a name";
      updated.modelName = *v;
    } else if (flag == "--carrier") {
      auto v = value();
      if (!v) return "--carrier needs a mobile country code";
      if (auto error = checkCarrier(*v)) return "--carrier: " + *error;
      updated.carrierCountryCode = *v;
    } else if (flag == "--no-carrier") {
      updated.carrierCountryCode.reset();
    } else if (flag == "--sms") {
      updated.canSendText = true;
    } else if (flag == "--no-sms") {
      updated.canSendText = false;
    } else if (flag == "--location") {
      auto v = value();
      // "40.4,-3.7" splits at the first comma into 40.4 and -3.7; without a comma, or when either
      // part is not read as a number, the flag is refused.
      const size_t comma = v ? v->find(',') : std::string::npos;
      auto lat = v && comma != std::string::npos ? number(v->substr(0, comma)) : std::nullopt;
      auto lon = v && comma != std::string::npos ? number(v->substr(comma + 1)) : std::nullopt;
      if (!lat || !lon) return "--location needs LATITUDE,LONGITUDE";
      if (auto error = checkLocation(*lat, *lon)) return "--location: " + *error;
      updated.lastKnownLocation = GeoLocation{*lat, *lon};
    } else if (flag == "--no-location") {
      updated.lastKnownLocation.reset();
    } else if (flag == "--screen") {
      auto v = value();
      // A missing value becomes an empty text, which then fails the search for 'x'. "390x844@3"
      // gives scale 3 and then 390 by 844; without "@", the scale already held is kept.
      std::string text = v.value_or("");
      CGFloat scale = updated.screenScale;
      if (const size_t at = text.find('@'); at != std::string::npos) {
        auto s = number(text.substr(at + 1));
        if (!s) return "--screen needs WIDTHxHEIGHT or WIDTHxHEIGHT@SCALE";
        scale = *s;
        text.resize(at);
      }
      const size_t x = text.find('x');
      auto w = x != std::string::npos ? number(text.substr(0, x)) : std::nullopt;
      auto h = x != std::string::npos ? number(text.substr(x + 1)) : std::nullopt;
      if (!w || !h) return "--screen needs WIDTHxHEIGHT or WIDTHxHEIGHT@SCALE";
      if (auto error = checkScreen({*w, *h}, scale)) return "--screen: " + *error;
      updated.screenSize = {*w, *h};
      updated.screenScale = scale;
    } else if (flag == "--language") {
      auto v = value();
      if (!v || v->empty()) return "--language needs a language code";
      // Repeated flags keep their order, so "--language fr --language en" gives fr first, then en.
      languages.push_back(*v);
    } else {
      rest.push_back(flag);
    }
  }
  // The list replaces the preferred languages only when at least one --language was given.
  if (!languages.empty()) updated.preferredLanguages = std::move(languages);
  settings = std::move(updated);
  // On success `args` keeps only the arguments no device flag consumed, in their original order.
  args = std::move(rest);
  return std::nullopt;
}

std::string deviceFlagsHelp() {
  return "  --model NAME            the device's model name (iPhone)\n"
         "  --carrier MCC           the carrier's mobile country code (214)\n"
         "  --no-carrier            no SIM card\n"
         "  --sms | --no-sms        whether the device can send text messages\n"
         "  --location LAT,LON      the last known location\n"
         "  --no-location           no known location\n"
         "  --screen WxH[@SCALE]    the screen in points (320x568@2)\n"
         "  --language CODE         a preferred language, most preferred first (en)\n";
}

void installDeviceSettings(const DeviceSettings& settings) {
  // The settings are written into main-thread services, so any other thread is refused.
  requireMainThread("installDeviceSettings");
  // The settings are recorded before the services are updated, so currentDeviceSettings matches
  // what was installed.
  current() = settings;
  UIScreen::mainScreen().setBounds(
      CGRect::make(0, 0, settings.screenSize.width, settings.screenSize.height));
  UIScreen::mainScreen().setScale(settings.screenScale);
  MFMessageComposeViewController::setCanSendText(settings.canSendText);
  setPreferredLanguages(settings.preferredLanguages);
  UIDevice::currentDevice().setModel(settings.modelName);
  // A missing carrier code installs no carrier at all, standing for a device without a SIM card.
  CTTelephonyNetworkInfo::setSubscriberCellularProvider(
      settings.carrierCountryCode ? std::optional<CTCarrier>(CTCarrier{settings.carrierCountryCode})
                                  : std::nullopt);
  // A missing location leaves the location services with no known device position.
  CLLocationManager::setDeviceLocation(
      settings.lastKnownLocation
          ? std::optional<CLLocation>(CLLocation::at(settings.lastKnownLocation->latitude,
                                                     settings.lastKnownLocation->longitude))
          : std::nullopt);
}

// The reference is to the shared static, so a later install or reset changes what it shows.
const DeviceSettings& currentDeviceSettings() {
  return current();
}

}  // namespace platform
