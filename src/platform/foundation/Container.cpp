#include "platform/foundation/Container.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct State {
  std::mutex mutex;
  std::string home;  // empty: the default
  uint64_t generation = 0;
};

std::string defaultHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zarbuto";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/zarbuto";
  return "/tmp/zarbuto";
}

State& state() {
  static State* instance = [] {
    static State s;
    addResetHook([] { setContainerHome(""); });
    return &s;
  }();
  return *instance;
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ensure(const std::string& relative) {
  std::string path = containerHome() + "/" + relative;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);  // a failure shows at the first file use
  return path;
}

}  // namespace

void setContainerHome(const std::string& path) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::string home = path.empty() ? std::string() : withoutTrailingSlash(path);
  if (home == s.home) return;
  s.home = home;
  ++s.generation;
}

std::string containerHome() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.home.empty() ? defaultHome() : s.home;
}

uint64_t containerGeneration() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

std::string documentsPath() {
  return ensure("Documents");
}
std::string libraryPath() {
  return ensure("Library");
}
std::string cachesPath() {
  return ensure("Library/Caches");
}
std::string applicationSupportPath() {
  return ensure("Library/Application Support");
}
std::string preferencesPath() {
  return ensure("Library/Preferences");
}
std::string temporaryPath() {
  return ensure("tmp");
}

}  // namespace platform
