#include "platform/foundation/Container.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/foundation/NoDestructor.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct State {
  std::mutex mutex;
  std::string home;  // empty: the default
  uint64_t generation = 0;
};

// The default home: an absolute path always (a relative one would be resolved against whatever
// the working folder is at each use).
std::string defaultHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zarbuto";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/zarbuto";
  return "/tmp/zarbuto";
}

State& state() {
  // Paths are asked for until the process ends (a worker's last file): the state outlives the
  // static destructors, so no path is ever made of freed memory.
  static NoDestructor<State> s;
  static std::once_flag hook;
  std::call_once(hook, [] { addResetHook([] { setContainerHome(""); }); });
  return s.get();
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
  // A relative path names a folder of the working folder as it is now, once and for all.
  std::string home;
  if (!path.empty()) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) throw std::runtime_error("the data container " + path + " has no absolute path");
    home = withoutTrailingSlash(absolute.string());
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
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
