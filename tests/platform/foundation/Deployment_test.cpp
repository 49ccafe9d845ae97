/*
 * Tests deployment settings. It checks how a setting's name becomes the name of its environment
 * variable, and that the app bundle's Deployment.plist configures each known setting. It also
 * checks precedence: a test override wins over the environment, which wins over the file. The file
 * is read once per process. A missing setting, or one that is not a text, reads as empty and logs
 * one line.
 */
#include "platform/foundation/Deployment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestHooks.h"
#include "support/TempDir.h"

namespace platform {
namespace {

TEST(Deployment, EnvironmentNamesAreUpperSnakeCase) {
  struct Case {
    const char* name;
    const char* env;
  } cases[] = {
      {"GuideKey", "ZARBUTO_GUIDE_KEY"},
      {"PatchArchivePassword", "ZARBUTO_PATCH_ARCHIVE_PASSWORD"},
      {"MapKitKey", "ZARBUTO_MAP_KIT_KEY"},
      {"UpdateServerHost", "ZARBUTO_UPDATE_SERVER_HOST"},
      {"WebSite", "ZARBUTO_WEB_SITE"},
      {"GooglePlusPage", "ZARBUTO_GOOGLE_PLUS_PAGE"},
      {"StoreIdentifier", "ZARBUTO_STORE_IDENTIFIER"},
      {"URLHost", "ZARBUTO_URL_HOST"},
      {"Host2Name", "ZARBUTO_HOST2_NAME"},
  };
  // Words split where a capital follows a lowercase letter or digit, or where a run of capitals
  // meets a lowercase letter: "URLHost" gives URL_HOST and "Host2Name" gives HOST2_NAME.
  for (const Case& c : cases) EXPECT_EQ(deploymentEnvironmentName(c.name), c.env);
}

TEST(Deployment, TheAppBundleConfiguresEverySetting) {
  const char* names[] = {
      "GuideKey",     "PatchArchivePassword", "MapKitKey",   "UpdateServerHost", "WebSite",
      "SupportEmail", "FacebookPage",         "TwitterPage", "GooglePlusPage",   "StoreIdentifier"};
  LogCapture console;
  for (const char* name : names) {
    // A setting given by its environment variable is skipped, since the bundle's value is not what
    // is read then.
    if (std::getenv(deploymentEnvironmentName(name).c_str()) != nullptr) continue;
    EXPECT_FALSE(deploymentSetting(name).empty()) << name;
  }
  // An empty console shows that no setting was reported as not configured.
  EXPECT_EQ(console.text(), "");
  std::string key = deploymentSettingIfPresent("GuideKey").value_or("");
  if (std::getenv("ZARBUTO_GUIDE_KEY") == nullptr) {
    // With no environment variable, the bundled key must be exactly 10 characters with no single
    // quote.
    EXPECT_EQ(key.size(), 10u);
    EXPECT_EQ(key.find('\''), std::string::npos);
  }
}

TEST(Deployment, EnvironmentAndTestOverridesWinOverTheFile) {
  test::TempDir dir;
  std::ofstream(dir.file("Deployment.plist"))
      << *toXmlPlist(PlistDictionary{{"WebSite", "https://file.example"}, {"Number", 5}});
  NSBundle::setMainBundlePath(dir.path());
  resetForTests();  // forget what was read before; the bundle goes back to the default…
  NSBundle::setMainBundlePath(dir.path());  // …so point it at ours again

  EXPECT_EQ(deploymentSetting("WebSite"), "https://file.example");
  setenv("ZARBUTO_WEB_SITE", "https://env.example", 1);
  EXPECT_EQ(deploymentSetting("WebSite"), "https://env.example");
  overrideDeploymentSettingForTests("WebSite", "https://test.example");
  EXPECT_EQ(deploymentSetting("WebSite"), "https://test.example");
  unsetenv("ZARBUTO_WEB_SITE");

  // The file is read once: changing it later changes nothing in this process.
  std::ofstream(dir.file("Deployment.plist"))
      << *toXmlPlist(PlistDictionary{{"SupportEmail", "late@example"}});
  EXPECT_EQ(deploymentSettingIfPresent("SupportEmail"), std::nullopt);

  LogCapture console;
  EXPECT_EQ(deploymentSetting("Number"), "");  // not a text: not configured
  EXPECT_EQ(deploymentSetting("MapKitKey"), "");
  // Each read of an unconfigured setting logs one line, in the order the reads happen.
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"Deployment setting Number is not configured",
                                      "Deployment setting MapKitKey is not configured"}));
}

}  // namespace
}  // namespace platform
