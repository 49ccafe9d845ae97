// A program the publishing tests start to publish an update folder as `zarbuto-guide publish`
// does once its checks have passed (the same library call), and that ends itself with SIGKILL at
// a chosen step of its file work (platform/foundation/FileSteps.h).
//   publish_kill_child GUIDE FOLDER BASE_URL STEP [PATCH]...
// STEP 0 publishes to the end and prints "steps N" (N the steps taken) on standard output and
// each step on standard error; STEP N > 0 ends the process at the Nth step, before it is taken,
// after writing "cut N WHAT PATH" to standard error. The guide key and the archive password are
// the deployment settings (ZARBUTO_GUIDE_KEY, ZARBUTO_PATCH_ARCHIVE_PASSWORD).
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "platform/foundation/FileSteps.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const long killAt = std::atol(argv[4]);
  long steps = 0;
  platform::setFileStepHook(
      [&](std::string_view what, const std::string& path, const std::string& from) {
        ++steps;
        const std::string line = "cut " + std::to_string(steps) + " " + std::string(what) + " " +
                                 path + (from.empty() ? "" : " from " + from) + "\n";
        if (steps == killAt) {
          if (::write(STDERR_FILENO, line.data(), line.size()) < 0) std::_Exit(4);
          std::raise(SIGKILL);
        }
        if (killAt == 0) std::cerr << line.substr(4);
      });
  const std::vector<std::string> patches(argv + 5, argv + argc);
  std::string error;
  if (!guide::publishUpdateFolder(argv[1], argv[2], argv[3], patches, std::nullopt, std::nullopt,
                                  nullptr, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (killAt == 0) std::cout << "steps " << steps << "\n";
  return 0;
}
