/*
 * Checks how device settings are read from JSON text or an optional file, overridden by
 * command-line flags, and installed so the platform's screen, composer, carrier, location, model
 * and language queries report them. Reading layers onto what the settings already hold: absent
 * keys keep their values and null clears the optional ones. Success returns nullopt. An error
 * returns a message naming the key and leaves the settings untouched. Flags are removed from the
 * argument list as they are applied, leaving the program's own arguments in order.
 */
#include "platform/device/DeviceSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/Container.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "support/TempDir.h"

using platform::DeviceSettings;
using platform::GeoLocation;

namespace {

TEST(DeviceSettingsTest, ReadsTheKeysPresentOverTheGivenSettings) {
  DeviceSettings s;
  // Keys map onto fields: model to modelName, location to lastKnownLocation, screen to screenSize
  // and screenScale, and languages to preferredLanguages.
  ASSERT_EQ(platform::readDeviceSettings(R"({
      "model": "iPod touch", "carrierCountryCode": "310", "canSendText": false,
      "location": {"latitude": 40.4168, "longitude": -3.7038},
      "screen": {"width": 375, "height": 667, "scale": 3}, "languages": ["es-ES", "en"]})",
                                         s),
            std::nullopt);
  EXPECT_EQ(s.modelName, "iPod touch");
  EXPECT_EQ(s.carrierCountryCode, "310");
  EXPECT_FALSE(s.canSendText);
  EXPECT_EQ(s.lastKnownLocation, (GeoLocation{40.4168, -3.7038}));
  EXPECT_EQ(s.screenSize, (platform::CGSize{375, 667}));
  EXPECT_EQ(s.screenScale, 3);
  EXPECT_EQ(s.preferredLanguages, (std::vector<std::string>{"es-ES", "en"}));

  // Absent keys stay; null clears the optional ones; a partial screen keeps the rest.
  ASSERT_EQ(platform::readDeviceSettings(
                R"({"carrierCountryCode": null, "location": null, "screen": {"scale": 2}})", s),
            std::nullopt);
  EXPECT_EQ(s.modelName, "iPod touch");
  EXPECT_EQ(s.carrierCountryCode, std::nullopt);
  EXPECT_EQ(s.lastKnownLocation, std::nullopt);
  // Width and height survive because the second screen object gave only a scale of 2.
  EXPECT_EQ(s.screenSize, (platform::CGSize{375, 667}));
  EXPECT_EQ(s.screenScale, 2);
}

TEST(DeviceSettingsTest, AnErrorNamesTheKeyAndChangesNothing) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each case is the whole input. Every error is prefixed "device settings:", and the message
  // quotes the key at fault.
  const Case cases[] = {
      {"{", "device settings: not valid JSON"},
      {"[1]", "device settings: expected an object"},
      {R"({"model": "X", "colour": "red"})", "device settings: unknown key \"colour\""},
      {R"({"model": 3})", "device settings: \"model\": expected a text"},
      {R"({"canSendText": "yes"})", "device settings: \"canSendText\": expected true or false"},
      {R"({"carrierCountryCode": "21"})",
       "device settings: \"carrierCountryCode\": a carrier's mobile country code is three digits, "
       "not \"21\""},
      {R"({"location": {"latitude": 91, "longitude": 0}})",
       "device settings: \"location\": a location needs a latitude within ±90 and a longitude "
       "within ±180"},
      {R"({"location": {"latitude": 1}})",
       "device settings: \"location\": expected {\"latitude\": number, \"longitude\": number} or "
       "null"},
      {R"({"screen": {"width": 0}})",
       "device settings: \"screen\": a screen needs a positive width, height and scale"},
      {R"({"screen": {"depth": 3}})", "device settings: \"screen\": unknown key \"depth\""},
      {R"({"languages": []})", "device settings: \"languages\": expected a list of language codes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    DeviceSettings s;
    EXPECT_EQ(platform::readDeviceSettings(c.json, s), c.error);
    // Comparing with a default DeviceSettings proves nothing was half applied. For example, model
    // "X" in the unknown-key case is not kept.
    EXPECT_EQ(s, DeviceSettings{});
  }
}

TEST(DeviceSettingsTest, TheFileIsOptional) {
  test::TempDir dir;
  DeviceSettings s;
  // A missing file is not an error and leaves s unchanged. A malformed file's error has the path
  // appended in parentheses.
  EXPECT_EQ(platform::loadDeviceSettingsFile(dir.path() + "/device.json", s), std::nullopt);
  EXPECT_EQ(s, DeviceSettings{});
  std::ofstream(dir.path() + "/device.json") << R"({"model": "iPhone 6"})";
  EXPECT_EQ(platform::loadDeviceSettingsFile(dir.path() + "/device.json", s), std::nullopt);
  EXPECT_EQ(s.modelName, "iPhone 6");
  std::ofstream(dir.path() + "/device.json") << "model";
  EXPECT_EQ(platform::loadDeviceSettingsFile(dir.path() + "/device.json", s),
            "device settings: not valid JSON (" + dir.path() + "/device.json)");
}

TEST(DeviceSettingsTest, FlagsOverrideAndLeaveTheProgramsOwnArguments) {
  DeviceSettings s;
  // --no-carrier comes last and clears the carrier set by --carrier 214. The two --language flags
  // build the list in their given order. --home and --script are not device flags, so they and
  // their values stay.
  std::vector<std::string> args{"--home",    "/tmp/h",     "--model",     "iPad",        "--no-sms",
                                "--carrier", "214",        "--location",  "43.26,-2.93", "--screen",
                                "375x667@3", "--language", "es",          "--language",  "en",
                                "--script",  "run.txt",    "--no-carrier"};
  ASSERT_EQ(platform::applyDeviceFlags(args, s), std::nullopt);
  EXPECT_EQ(args, (std::vector<std::string>{"--home", "/tmp/h", "--script", "run.txt"}));
  EXPECT_EQ(s.modelName, "iPad");
  EXPECT_FALSE(s.canSendText);
  EXPECT_EQ(s.carrierCountryCode, std::nullopt);
  EXPECT_EQ(s.lastKnownLocation, (GeoLocation{43.26, -2.93}));
  EXPECT_EQ(s.screenSize, (platform::CGSize{375, 667}));
  EXPECT_EQ(s.screenScale, 3);
  EXPECT_EQ(s.preferredLanguages, (std::vector<std::string>{"es", "en"}));
}

TEST(DeviceSettingsTest, AMalformedFlagIsReportedAndChangesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--model"},         {"--carrier", "2140"}, {"--location", "43.26"}, {"--location", "x,y"},
      {"--screen", "375"}, {"--screen", "0x10"},  {"--screen", "3x4@"},    {"--language", ""},
  };
  // Each list is malformed: a missing value, a four-digit carrier, a location lacking a second
  // number or holding non-numbers, a screen without height or scale, a zero width, or an empty
  // language. Each must return an error and leave both the arguments and the settings as they
  // were.
  for (auto args : cases) {
    SCOPED_TRACE(args.front());
    const auto before = args;
    DeviceSettings s;
    s.modelName = "unchanged";
    EXPECT_NE(platform::applyDeviceFlags(args, s), std::nullopt);
    EXPECT_EQ(args, before);
    EXPECT_EQ(s.modelName, "unchanged");
    // screenSize is compared with the default to catch a --screen applied in part.
    EXPECT_EQ(s.screenSize, DeviceSettings{}.screenSize);
  }
}

TEST(DeviceSettingsTest, InstallingHandsTheSettingsToTheDevicesStandIns) {
  int notifications = 0;
  // Counts the text-availability notifications: the count is 1 after the first install and 2 after
  // the second, which turns canSendText off.
  auto token = platform::NSNotificationCenter::defaultCenter().addObserver(
      platform::MFMessageComposeViewController::kTextMessageAvailabilityDidChangeNotification,
      nullptr, [&](const platform::NSNotification&) { ++notifications; });
  DeviceSettings s;
  s.modelName = "iPhone 5s";
  s.screenSize = {375, 667};
  s.screenScale = 3;
  s.canSendText = true;
  s.preferredLanguages = {"es-ES"};
  platform::installDeviceSettings(s);
  EXPECT_EQ(platform::UIScreen::mainScreen().bounds(), platform::CGRect::make(0, 0, 375, 667));
  EXPECT_EQ(platform::UIScreen::mainScreen().scale(), 3);
  EXPECT_TRUE(platform::MFMessageComposeViewController::canSendText());
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(platform::preferredLanguages(), (std::vector<std::string>{"es-ES"}));
  EXPECT_EQ(platform::currentDeviceSettings().modelName, "iPhone 5s");
  EXPECT_EQ(platform::UIDevice::currentDevice().localizedModel(), "iPhone 5s");
  // s never set a carrier code, yet the carrier reads 214, so a default DeviceSettings carries
  // that code. Its default location is empty, hence nullopt below.
  EXPECT_EQ(platform::CTTelephonyNetworkInfo().subscriberCellularProvider(),
            (platform::CTCarrier{"214"}));
  EXPECT_EQ(platform::CLLocationManager::deviceLocation(), std::nullopt);

  s.canSendText = false;
  platform::installDeviceSettings(s);
  EXPECT_FALSE(platform::MFMessageComposeViewController::canSendText());
  EXPECT_EQ(notifications, 2);

  // No SIM card, and a known position.
  s.carrierCountryCode.reset();
  s.lastKnownLocation = GeoLocation{43.2630, -2.9350};
  platform::installDeviceSettings(s);
  // Clearing the code leaves no carrier, and the set location reads back with six decimals.
  EXPECT_EQ(platform::CTTelephonyNetworkInfo().subscriberCellularProvider(), std::nullopt);
  ASSERT_TRUE(platform::CLLocationManager::deviceLocation());
  EXPECT_EQ(platform::CLLocationManager::deviceLocation()->toString(), "43.263000,-2.935000");
}

TEST(DeviceSettingsTest, TheDefaultDeviceComesBackAfterAReset) {
  // The previous test installed other settings; the runner's reset restored the default.
  EXPECT_EQ(platform::currentDeviceSettings(), DeviceSettings{});
  // The settings file lives directly in the library directory.
  EXPECT_EQ(platform::deviceSettingsPath(), platform::libraryPath() + "/device.json");
}

}  // namespace
