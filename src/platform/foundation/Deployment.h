// Deployment settings: the values one installation of the app is configured with.
//
// The guide key, the patch archive password, the map kit's key and the deployment's addresses
// (GuideKey, PatchArchivePassword, MapKitKey, UpdateServerHost, WebSite, SupportEmail,
// FacebookPage, TwitterPage, GooglePlusPage, StoreIdentifier) live in the main bundle's
// Deployment.plist, read once. An environment variable "ZARBUTO_" + the name in upper snake
// case (GuideKey → ZARBUTO_GUIDE_KEY) overrides a value. Values are secrets or
// installation-specific: never print, log or show them.
// Thread contract: any thread.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of a setting; "" (with one console line naming the setting, not a value) when it
// is set nowhere.
std::string deploymentSetting(const std::string& name);
// The value of a setting, or nothing when it is set nowhere (no console line).
std::optional<std::string> deploymentSettingIfPresent(const std::string& name);

// Whether the setting's value is the installation's own, from the bundle's Deployment.plist:
// neither the environment nor a test names another. A value a person gave through the
// environment may be shown to that person; the installation's may not.
bool deploymentSettingIsInstallations(const std::string& name);

// The environment variable that overrides a setting: "ZARBUTO_" + upper snake case
// ("GuideKey" → "ZARBUTO_GUIDE_KEY", "URLHost" → "ZARBUTO_URL_HOST").
std::string deploymentEnvironmentName(const std::string& name);

// Test-only: gives a setting a value for this process until the next reset (takes precedence
// over the environment and the file).
void overrideDeploymentSettingForTests(const std::string& name, std::string value);
// Test-only: drops a test override, so the setting reads from the environment or the file again.
void clearDeploymentOverrideForTests(const std::string& name);

}  // namespace platform
