// Update folders: what an update server serves, laid out for any static web server.
#include <filesystem>
#include <fstream>
#include <list>

#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

bool fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// Removes what writes to the folder's publishing names left when their process was killed.
void removeInterruptedPublishing(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    const size_t temporary = name.find(".tmp-");
    if (temporary != std::string::npos && isPublishingName(name.substr(0, temporary))) {
      platform::removeInterruptedWrites((folder / name.substr(0, temporary)).string());
    }
  }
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
  if (!date || !isCalendarDate(*date)) return std::nullopt;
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
  const fs::path ios = fs::path(folder) / "ios";
  const fs::path guide = ios / guideFileName(*date);
  const fs::path info = ios / "last.txt";
  std::vector<std::string> inputs = patches;
  inputs.insert(inputs.begin(), guidePath);
  std::vector<std::pair<std::string, fs::path>> archives;  // patch path, archive path
  for (const std::string& patch : patches) {
    const auto dates = patchNameDates(fs::path(patch).filename().string());
    if (!dates) return fail(error, "the patch name carries no dates: " + patch);
    if (const auto fault = patchDatesFault(dates->first, dates->second)) {
      return fail(error, "the patch " + patch + " has no patch's dates: " + *fault);
    }
    if (dates->second != *date) {
      return fail(error, "the patch " + patch + " leads to " + dates->second +
                             ", not to the published guide of " + *date);
    }
    if (!fs::is_regular_file(patch)) return fail(error, "no patch file at " + patch);
    archives.emplace_back(patch, ios / "u2" / patchArchiveName(dates->first, dates->second));
  }
  std::vector<fs::path> outputs = {guide, info};
  for (const auto& [patch, archive] : archives) outputs.push_back(archive);
  for (const fs::path& output : outputs) {
    if (const auto input = inputAt(output.string(), inputs)) {
      return fail(error, "the output " + output.string() + " is the input " + *input +
                             " (the same file): nothing is published");
    }
  }

  std::error_code failure;
  fs::create_directories(ios / "u2", failure);
  if (failure) return fail(error, "cannot make the folder " + (ios / "u2").string());
  removeInterruptedPublishing(ios);
  removeInterruptedPublishing(ios / "u2");

  // Every file is made whole under a temporary name first, so a full disk or a failure changes
  // nothing that is served; then each is renamed into place, last.txt last, so the site served
  // before stays whole and served until the new one is complete.
  std::list<platform::FileReplacement> files;
  platform::FileReplacement& guideFile = files.emplace_back(guide.string());
  if (!guideFile.write([&](const std::string& temporary) {
        fs::copy_file(guidePath, temporary, failure);
        return !failure;
      })) {
    return fail(error, "cannot copy the guide to " + guide.string() +
                           (failure ? ": " + failure.message() : ""));
  }
  for (const auto& [patch, archive] : archives) {
    std::string reason;
    if (!files.emplace_back(archive.string()).write([&](const std::string& temporary) {
          return buildPatchArchive(patch, temporary, password, &reason);
        })) {
      return fail(error, "cannot write " + archive.string() + ": " + reason);
    }
  }
  std::string root = base->absoluteString();
  while (root.ends_with('/')) root.pop_back();
  const std::string line = *date + "|" + root + "/ios/" + guideFileName(*date) + "\n";
  if (!files.emplace_back(info.string()).write([&](const std::string& temporary) {
        std::ofstream out(temporary, std::ios::binary);
        out << line;
        out.close();
        return !out.fail();
      })) {
    return fail(error, "cannot write " + info.string());
  }
  for (platform::FileReplacement& file : files) {
    if (!file.commit()) return fail(error, "cannot move " + file.path() + " into place");
    if (written != nullptr) written->push_back(file.path());
  }
  return true;
}

}  // namespace guide
