// Patch archives: a patch file in a password-protected zip.
#include <filesystem>

#include "guide/GuideBuilder.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/services/ZipArchive.h"

namespace guide {

bool buildPatchArchive(const std::string& patchPath, const std::string& zipPath,
                       const std::optional<std::string>& password, std::string* error) {
  const std::optional<std::string> secret =
      password ? password : platform::deploymentSettingIfPresent("PatchArchivePassword");
  if (!secret || secret->empty()) {
    if (error != nullptr)
      *error = "no patch archive password (deployment setting PatchArchivePassword)";
    return false;
  }
  if (!std::filesystem::is_regular_file(patchPath)) {
    if (error != nullptr) *error = "no patch file at " + patchPath;
    return false;
  }
  const std::string name = std::filesystem::path(patchPath).filename().string();
  platform::NSError failure;
  platform::FileReplacement file(zipPath);
  if (!file.write([&](const std::string& temporary) {
        return platform::ZipArchive::createArchive(temporary, {{name, patchPath, std::nullopt}},
                                                   secret, &failure);
      }) ||
      !file.commit()) {
    if (error != nullptr) {
      *error = failure.localizedDescription.empty() ? "cannot write " + zipPath
                                                    : failure.localizedDescription;
    }
    return false;
  }
  return true;
}

}  // namespace guide
