#include "app/UserDefaultsViewerModel.h"

#include <algorithm>

#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

constexpr const char* kDeploymentSettings[] = {
    "GuideKey",     "PatchArchivePassword", "MapKitKey",   "UpdateServerHost", "WebSite",
    "SupportEmail", "FacebookPage",         "TwitterPage", "GooglePlusPage",   "StoreIdentifier",
};

}  // namespace

std::vector<std::string> deploymentSecrets() {
  std::vector<std::string> secrets;
  for (const char* name : kDeploymentSettings)
    if (auto value = platform::deploymentSettingIfPresent(name); value && !value->empty())
      secrets.push_back(*value);
  return secrets;
}

std::string maskSecrets(std::string text, std::vector<std::string> secrets) {
  // Longer secrets first, so an address that holds a host is masked whole.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at =
             text.find(secret, at + std::char_traits<char>::length(UserDefaultsViewerModel::kMask)))
      text.replace(at, secret.size(), UserDefaultsViewerModel::kMask);
  }
  return text;
}

UserDefaultsViewerModel::UserDefaultsViewerModel(platform::NSUserDefaults& defaults)
    : UserDefaultsViewerModel(defaults, deploymentSecrets()) {}

UserDefaultsViewerModel::UserDefaultsViewerModel(platform::NSUserDefaults& defaults,
                                                 std::vector<std::string> secrets)
    : defaults_(defaults), secrets_(std::move(secrets)) {}

void UserDefaultsViewerModel::loadPairs() {
  // The dictionary's keys are already in code-point order.
  platform::PlistDictionary all = defaults_.dictionaryRepresentation();
  pairs_.assign(all.begin(), all.end());
}

std::string UserDefaultsViewerModel::valueTextAt(std::size_t row) const {
  return maskSecrets(pairs_.at(row).second.description(), secrets_);
}

bool UserDefaultsViewerModel::canEdit(std::size_t row) const {
  return !defaults_.objectIsForcedForKey(keyAt(row));
}

UserDefaultsViewerModel::Deletion UserDefaultsViewerModel::deleteRow(std::size_t row) {
  const std::string key = keyAt(row);
  defaults_.removeObjectForKey(key);
  Deletion deletion{row, defaults_.objectForKey(key).has_value()};
  loadPairs();
  return deletion;
}
