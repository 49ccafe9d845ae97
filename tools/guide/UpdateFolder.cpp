// Update folders: what an update server serves, laid out for any static web server.
#include <algorithm>
#include <filesystem>

#include "guide/GuideBuilder.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

bool isDate(std::string_view text) {
  return text.size() == 8 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The dates of a patch file name ending in "FROM-TO.db".
std::optional<std::pair<std::string, std::string>> patchDates(const std::string& name) {
  constexpr size_t kTail = 8 + 1 + 8 + 3;
  if (name.size() < kTail) return std::nullopt;
  const std::string tail = name.substr(name.size() - kTail);
  if (!isDate(tail.substr(0, 8)) || tail[8] != '-' || !isDate(tail.substr(9, 8)) ||
      tail.substr(17) != ".db") {
    return std::nullopt;
  }
  return std::pair{tail.substr(0, 8), tail.substr(9, 8)};
}

bool fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

std::optional<std::string> guideVersionDate(const std::string& guidePath,
                                            const std::optional<std::string>& key) {
  const std::optional<std::string> secret =
      key ? key : platform::deploymentSettingIfPresent("GuideKey");
  auto queue = platform::DatabaseQueue::open(guidePath, platform::kOpenReadOnly);
  if (!queue) return std::nullopt;
  std::optional<std::string> date;
  queue->inDatabase([&](platform::Database& db) {
    if (secret && !secret->empty() && !db.setKey(*secret)) return;
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date' LIMIT 1");
    if (rows && rows->next()) date = rows->stringForColumn(0);
  });
  queue->close();
  if (!date || !isDate(*date)) return std::nullopt;
  return date;
}

bool publishUpdateFolder(const std::string& guidePath, const std::string& folder,
                         const std::string& baseURL, const std::vector<std::string>& patches,
                         const std::optional<std::string>& key,
                         const std::optional<std::string>& password,
                         std::vector<std::string>* written, std::string* error) {
  const std::optional<platform::NSURL> base = platform::NSURL::URLWithString(baseURL);
  if (!base || (base->scheme() != "http" && base->scheme() != "https") || base->host().empty() ||
      base->query() || base->fragment()) {
    return fail(error, "--base-url must be an http or https address: " + baseURL);
  }
  const std::optional<std::string> date = guideVersionDate(guidePath, key);
  if (!date) {
    return fail(error,
                "cannot read the version date of " + guidePath + " (not a guide, or another key)");
  }
  std::vector<std::pair<std::string, std::string>> archives;  // patch path, archive name
  for (const std::string& patch : patches) {
    const auto dates = patchDates(fs::path(patch).filename().string());
    if (!dates) return fail(error, "the patch name carries no dates: " + patch);
    if (dates->second != *date) {
      return fail(error, "the patch " + patch + " leads to " + dates->second +
                             ", not to the published guide of " + *date);
    }
    if (!fs::is_regular_file(patch)) return fail(error, "no patch file at " + patch);
    archives.emplace_back(patch, patchArchiveName(dates->first, dates->second));
  }

  const fs::path ios = fs::path(folder) / "ios";
  std::error_code failure;
  fs::create_directories(ios / "u2", failure);
  if (failure) return fail(error, "cannot make the folder " + (ios / "u2").string());
  auto wrote = [&](const fs::path& path) {
    if (written != nullptr) written->push_back(path.string());
  };

  const fs::path guide = ios / guideFileName(*date);
  fs::copy_file(guidePath, guide, fs::copy_options::overwrite_existing, failure);
  if (failure) return fail(error, "cannot copy the guide to " + guide.string());
  wrote(guide);
  for (const auto& [patch, name] : archives) {
    std::string reason;
    if (!buildPatchArchive(patch, (ios / "u2" / name).string(), password, &reason)) {
      return fail(error, reason);
    }
    wrote(ios / "u2" / name);
  }
  std::string root = base->absoluteString();
  while (root.ends_with('/')) root.pop_back();
  const fs::path info = ios / "last.txt";
  if (!platform::writeFileAtomically(info.string(),
                                     *date + "|" + root + "/ios/" + guideFileName(*date) + "\n")) {
    return fail(error, "cannot write " + info.string());
  }
  wrote(info);
  return true;
}

}  // namespace guide
