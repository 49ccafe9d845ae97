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

namespace {

// What a byte is part of: a number, a word (ASCII letters and characters beyond ASCII), or
// neither.
enum class Run { digits, letters, none };

Run runOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= '0' && byte <= '9') return Run::digits;
  if (byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
    return Run::letters;
  }
  return Run::none;
}

// `text` with each whole occurrence of `secret` masked.
std::string maskWhole(const std::string& text, const std::string& secret) {
  const std::string_view mask = UserDefaultsViewerModel::kMask;
  const Run first = runOf(secret.front());
  const Run last = runOf(secret.back());
  std::string out;
  std::size_t copied = 0;  // text before this is in `out`
  std::size_t maskedEnd = std::string::npos;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    const std::size_t end = at + secret.size();
    // Whole: the number or word it begins or ends with does not run on beyond it (the secret
    // repeated counts as a border of its own).
    const bool wholeStart =
        first == Run::none || at == 0 || at == maskedEnd || runOf(text[at - 1]) != first;
    const bool wholeEnd = last == Run::none || end == text.size() || runOf(text[end]) != last ||
                          text.compare(end, secret.size(), secret) == 0;
    if (!wholeStart || !wholeEnd) {
      ++at;
      continue;
    }
    out.append(text, copied, at - copied).append(mask);
    copied = maskedEnd = end;
    at = end;
  }
  return out.append(text, copied);
}

}  // namespace

std::string maskSecrets(std::string text, std::vector<std::string> secrets) {
  // Longer secrets first, so an address that holds a host is masked whole.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) {
    if (!secret.empty()) text = maskWhole(text, secret);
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
  const platform::NSUserDefaults::SetResult saved = defaults_.removeObjectForKey(key);
  Deletion deletion{row, defaults_.objectForKey(key).has_value(), saved};
  loadPairs();
  return deletion;
}
