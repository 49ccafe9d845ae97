// What every fuzz target shares: set-up, writing its seeds, and (without libFuzzer) the
// random-input driver's entry.
//
// `-zarbuto_seeds=DIR` (with either entry) writes the target's seeds into DIR, one file each,
// and exits: `make fuzz` starts libFuzzer's corpus from them.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzTarget.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/RunLoop.h"

namespace fuzz {
namespace {

std::string temporaryHome;

void removeHome() {
  std::error_code ignored;
  if (!temporaryHome.empty()) std::filesystem::remove_all(temporaryHome, ignored);
}

void writeSeeds(const std::string& folder) {
  std::filesystem::create_directories(folder);
  size_t n = 0;
  for (const std::string& seed : seeds()) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%04zu", n++);
    std::ofstream(folder + name, std::ios::binary).write(seed.data(), std::streamsize(seed.size()));
  }
  std::printf("%zu seeds in %s\n", n, folder.c_str());
}

}  // namespace

void setUpPlatform() {
  platform::makeCurrentThreadMain();
  platform::useManualClock();
  std::string pattern = (std::filesystem::temp_directory_path() / "zarbuto-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("zarbuto-fuzz: no temporary folder");
    std::exit(2);
  }
  temporaryHome = pattern;
  std::atexit(removeHome);
  platform::setContainerHome(temporaryHome);
  // Ten characters, letters and punctuation, no single quote: a key of the tests' own.
  platform::overrideDeploymentSettingForTests("GuideKey", "f0zz,K3y;!");
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", "fuzz-archive-pw");
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "");
  setenv("ZARBUTO_DNSSD", "in-process", 1);
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* flag = "-zarbuto_seeds=";
    if (std::strncmp((*argv)[i], flag, std::strlen(flag)) == 0) {
      fuzz::setUp();
      fuzz::writeSeeds((*argv)[i] + std::strlen(flag));
      std::exit(0);
    }
  }
  fuzz::setUp();
  return 0;
}
