/*
 * Resolves named deployment settings in three layers under one mutex: test overrides first, then
 * an environment variable whose name is derived from the setting name, then the main bundle's
 * Deployment plist. The plist is loaded on the first lookup that reaches it and is cached until a
 * test reset. A plist that is missing or is not a dictionary is cached as an empty dictionary, so
 * it is not read again. deploymentSetting adds a console line when a setting is absent.
 */
#include "platform/foundation/Deployment.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct DeploymentState {
  std::mutex mutex;
  std::optional<PlistDictionary> file;  // read once
  std::map<std::string, std::string> overrides;
};

DeploymentState& deploymentState() {
  // The state and its reset hook are set up in one initializer, so the hook is added exactly once.
  static DeploymentState* instance = [] {
    static DeploymentState s;
    addResetHook([] {
      std::lock_guard lock(s.mutex);
      s.file.reset();
      s.overrides.clear();
    });
    return &s;
  }();
  return *instance;
}

bool isUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

std::string deploymentEnvironmentName(const std::string& name) {
  std::string out = "ZARBUTO_";
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (i > 0 && isUpper(c)) {
      char prev = name[i - 1];
      bool nextLower = i + 1 < name.size() && isLower(name[i + 1]);
      // Underscores go before an uppercase letter after a lowercase letter or digit, or before the
      // last capital of an acronym: in "URLHost", 'H' follows 'L' and precedes 'o', so it gives
      // URL_HOST, while 'R' gets none because 'L' follows it.
      if (isLower(prev) || isAsciiDigit(prev) || (isUpper(prev) && nextLower)) out += '_';
    }
    // Lowercase letters are shifted to uppercase; digits and any other characters are copied as
    // they are.
    out += isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return out;
}

std::optional<std::string> deploymentSettingIfPresent(const std::string& name) {
  DeploymentState& s = deploymentState();
  std::lock_guard lock(s.mutex);
  auto o = s.overrides.find(name);
  if (o != s.overrides.end()) return o->second;
  const char* env = std::getenv(deploymentEnvironmentName(name).c_str());
  if (env != nullptr) return std::string(env);
  // The lock is held while the plist is read, so concurrent first lookups wait and the file is
  // read once per reset.
  if (!s.file) {
    std::optional<PlistValue> plist = NSBundle::mainBundle().plistNamed("Deployment");
    s.file = plist && plist->isDictionary() ? plist->asDictionary() : PlistDictionary{};
  }
  auto it = s.file->find(name);
  // A key whose value is not a string counts as unset.
  if (it == s.file->end() || !it->second.isString()) return std::nullopt;
  return it->second.asString();
}

bool deploymentSettingIsInstallations(const std::string& name) {
  {
    DeploymentState& s = deploymentState();
    std::lock_guard lock(s.mutex);
    // An override hides the file's value, so the answer is false.
    if (s.overrides.contains(name)) return false;
  }
  if (std::getenv(deploymentEnvironmentName(name).c_str()) != nullptr) return false;
  // Reaching here means no override and no environment variable, so any value found can only come
  // from the plist.
  return deploymentSettingIfPresent(name).has_value();
}

std::string deploymentSetting(const std::string& name) {
  std::optional<std::string> value = deploymentSettingIfPresent(name);
  if (!value) {
    // The line names only the setting, never a value.
    log("Deployment setting " + name + " is not configured");
    return "";
  }
  return *value;
}

void overrideDeploymentSettingForTests(const std::string& name, std::string value) {
  DeploymentState& s = deploymentState();
  std::lock_guard lock(s.mutex);
  s.overrides[name] = std::move(value);
}

void clearDeploymentOverrideForTests(const std::string& name) {
  DeploymentState& s = deploymentState();
  std::lock_guard lock(s.mutex);
  s.overrides.erase(name);
}

}  // namespace platform
