/*
 * Checks how the update-info address is built from a host setting. A bare host, with or without a
 * port, gets https and the /ios/last.txt path. A setting that already names a scheme keeps it, and
 * an empty setting gives an empty address. updateInfoURL reads the deployment setting again on
 * every call, so a test override takes effect at once.
 */
#include "updates/UpdateInfoAddress.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Deployment.h"

namespace {

TEST(UpdateInfoAddress, IsOnTheConfiguredUpdateServer) {
  struct Case {
    std::string host, url;
  } cases[] = {
      {"updates.zarbuto.example", "https://updates.zarbuto.example/ios/last.txt"},
      {"updates.zarbuto.example:8443", "https://updates.zarbuto.example:8443/ios/last.txt"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/ios/last.txt"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(updateInfoURLForHost(c.host), c.url) << c.host;
  const std::string url = updateInfoURL();
  EXPECT_EQ(url, updateInfoURLForHost(platform::deploymentSetting("UpdateServerHost")));
  EXPECT_TRUE(url.ends_with("/ios/last.txt"));
  // The setting is read where the address is needed, so an override (a test server) holds.
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "http://127.0.0.1:9");
  EXPECT_EQ(updateInfoURL(), "http://127.0.0.1:9/ios/last.txt");
}

}  // namespace
