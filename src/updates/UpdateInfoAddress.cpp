#include "updates/UpdateInfoAddress.h"

#include "platform/foundation/Deployment.h"

std::string updateInfoURL() {
  return updateInfoURLForHost(platform::deploymentSetting("UpdateServerHost"));
}

std::string updateInfoURLForHost(std::string host) {
  if (host.empty()) return {};
  if (host.find("://") == std::string::npos) host = "https://" + host;
  while (host.ends_with('/')) host.pop_back();
  return host + "/ios/last.txt";
}
