// A patch archive as a server delivers it: its entries listed, the first one unpacked with the
// archive password into a private folder under a size cap, as the downloader does.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FuzzTarget.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/services/ZipArchive.h"

namespace {

std::string archivePath() {
  return platform::temporaryPath() + "/archive.zip";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

void fuzz::setUp() {
  setUpPlatform();
}

std::vector<std::string> fuzz::seeds() {
  const std::string folder = platform::temporaryPath();
  const std::string password = platform::deploymentSetting("PatchArchivePassword");
  std::vector<std::string> out;
  const std::string patch = folder + "/update-20170301-20170315.db";
  guide::buildPatch(std::vector<std::string>{"UPDATE restaurants SET name='x' WHERE id=1"}, patch);
  for (const std::optional<std::string>& pw :
       {std::optional(password), std::optional<std::string>()}) {
    guide::buildPatchArchive(patch, archivePath(), pw);
    out.push_back(readFile(archivePath()));
  }
  // Two entries, the second with a folder in its name.
  platform::ZipArchive::createArchive(
      archivePath(),
      {{"update-20170301-20170315.db", patch, std::nullopt}, {"a/../b.db", patch, std::nullopt}},
      password);
  out.push_back(readFile(archivePath()));
  std::filesystem::remove(patch);
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = archivePath();
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  if (const auto entries = platform::ZipArchive::entries(archive); entries && !entries->empty()) {
    const std::string target = platform::temporaryPath() + "/unpacked.db";
    platform::ZipArchive::unzipEntry(archive, 1, target,
                                     platform::deploymentSetting("PatchArchivePassword"), 1 << 20);
    std::filesystem::remove(target);
  }
  std::filesystem::remove(archive);
  return 0;
}
