// Patch archives: a patch file in a password-protected zip.
#include <filesystem>

#include "guide/GuideBuilder.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"
#include "platform/foundation/Deployment.h"
#include "platform/services/ZipArchive.h"

namespace guide {

namespace {

bool failArchive(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

}  // namespace

bool makePatchArchive(const std::string& patchPath, const std::string& zipPath,
                      const std::string& entryName, const std::string& password,
                      std::string& reason) {
  // The entry is read from the very file checked, whatever the path leads to meanwhile.
  const InputFile patch(patchPath, "patch file");
  if (!patch.ok()) {
    reason = patch.fault();
    return false;
  }
  platform::NSError failure;
  if (platform::ZipArchive::createArchive(
          zipPath, {{entryName, patch.openablePath(), std::nullopt}}, password, &failure)) {
    return true;
  }
  // "Cannot write the archive NAME: Write error: No space left on device": what follows the
  // archive's name is the library's and the system's reason.
  reason = failure.localizedDescription;
  const std::string prefix = "Cannot write the archive ";
  if (const size_t colon = reason.find(": ");
      reason.starts_with(prefix) && colon != std::string::npos) {
    reason = reason.substr(colon + 2);
  }
  return false;
}

bool buildPatchArchive(const std::string& patchPath, const std::string& zipPath,
                       const std::optional<std::string>& password, std::string* error,
                       const std::string& entryName) {
  const std::optional<std::string> secret =
      password ? password : platform::deploymentSettingIfPresent("PatchArchivePassword");
  if (!secret || secret->empty()) {
    return failArchive(error,
                       "no patch archive password (deployment setting PatchArchivePassword)");
  }
  if (const InputFile patch(patchPath, "patch file"); !patch.ok()) {
    return failArchive(error, patch.fault());
  }
  const std::string name =
      entryName.empty() ? std::filesystem::path(patchPath).filename().string() : entryName;
  OutputFile file(zipPath);
  if (!file.write([&](const std::string& path, std::string& reason) {
        return makePatchArchive(patchPath, path, name, *secret, reason);
      }) ||
      !file.commit()) {
    return failArchive(error, file.error());
  }
  return true;
}

}  // namespace guide
