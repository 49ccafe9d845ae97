/*
 * Finds the bundle folder and reads resources from it, keeping parsed string tables, the
 * Info.plist value and the language list in caches guarded by one mutex. defaultBundlePath picks
 * the environment variable, else the folder beside the executable. mainBundle builds one
 * process-wide bundle on first use and registers a reset hook that points it back at that default.
 * setPath makes the path absolute and empties every cache, so the next lookup reads the new
 * folder. Public lookups take the lock first, and tableLocked relies on it being held.
 */
#include "platform/foundation/NSBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"

namespace platform {

std::string defaultBundlePath() {
  // An empty ZARBUTO_BUNDLE counts as unset.
  const char* env = std::getenv("ZARBUTO_BUNDLE");
  if (env != nullptr && env[0] != '\0') return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read the relative "resources" is returned, which setPath then
  // resolves against the working folder.
  if (ec) return "resources";
  return (exe.parent_path() / "resources").string();
}

NSBundle& NSBundle::mainBundle() {
  // A function-local static initialiser runs once even with several threads calling, so the reset
  // hook is registered exactly once.
  static NSBundle* instance = [] {
    // Never destroyed: its path is never read from freed memory, whoever asks last.
    auto* bundle = new NSBundle(defaultBundlePath());
    addResetHook([] { setMainBundlePath(""); });
    return bundle;
  }();
  return *instance;
}

void NSBundle::setMainBundlePath(const std::string& path) {
  // The default is worked out again on every call, so a changed ZARBUTO_BUNDLE takes effect at the
  // next reset.
  mainBundle().setPath(path.empty() ? defaultBundlePath() : path);
}

NSBundle::NSBundle(std::string path) {
  setPath(std::move(path));
}

void NSBundle::setPath(std::string path) {
  // A relative path names a folder of the working folder as it is now, once and for all.
  std::error_code ec;
  // If the absolute form cannot be built, the path is kept as given.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (!ec) path = absolute.string();
  // The path and the caches change under one lock, so no reader sees the new path together with
  // tables read from the old folder.
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
  tables_.clear();
  info_.reset();
  localizations_.reset();
}

std::string NSBundle::bundlePath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name,
                                                     const std::string& type) const {
  // Any name containing "..", even "a..b", is refused. stat also succeeds for folders, so a folder
  // path is returned too.
  if (name.empty() || name.find("..") != std::string::npos) return std::nullopt;
  std::string file = type.empty() ? name : name + "." + type;
  std::string path = bundlePath() + "/" + file;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return path;
}

std::optional<PlistValue> NSBundle::plistNamed(const std::string& name) const {
  std::optional<std::string> path = pathForResource(name, "plist");
  if (!path) return std::nullopt;
  return readPlistFile(*path);
}

const StringTable* NSBundle::tableLocked(const std::string& language,
                                         const std::string& table) const {
  // The cache key is "<language>/<table>", e.g. "en/Localizable". A missing or malformed table is
  // stored as nothing, so it is looked for and logged once until setPath clears the cache.
  std::string id = language + "/" + table;
  auto it = tables_.find(id);
  if (it == tables_.end()) {
    std::optional<StringTable> loaded;
    // The language must be one plain folder-name part: no '/', and not "." or "..".
    if (!language.empty() && language.find('/') == std::string::npos && language != "." &&
        language != "..") {
      std::string file = path_ + "/" + language + ".lproj/" + table + ".strings";
      std::ifstream in(file, std::ios::binary);
      if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        StringsParseResult parsed = parseStringsFile(text.str());
        if (!parsed.table) {
          log("Cannot read the string table " + file + " (line " +
              std::to_string(parsed.errorLine) + ")");
        }
        loaded = std::move(parsed.table);
      }
    }
    it = tables_.emplace(id, std::move(loaded)).first;
  }
  // std::map nodes do not move when other entries are added, so the pointer stays valid until
  // setPath clears tables_; callers use it only while holding the lock.
  return it->second ? &*it->second : nullptr;
}

std::optional<std::string> NSBundle::localizedStringIfPresent(const std::string& key,
                                                              const std::string& language,
                                                              const std::string& table) const {
  std::lock_guard lock(mutex_);
  const StringTable* strings = tableLocked(language, table);
  if (strings == nullptr) return std::nullopt;
  auto it = strings->find(key);
  if (it == strings->end()) return std::nullopt;
  return it->second;
}

std::string NSBundle::localizedString(const std::string& key, const std::string& language,
                                      const std::string& table) const {
  // A missing entry yields the key itself: asking for "Greeting" with no table gives "Greeting".
  return localizedStringIfPresent(key, language, table).value_or(key);
}

std::vector<std::string> NSBundle::localizations() const {
  // The bundle is read-only: its folder is listed once (again after setPath).
  std::lock_guard lock(mutex_);
  // The cached list is returned as a copy.
  if (localizations_) return *localizations_;
  std::vector<std::string> out;
  std::error_code ec;
  // An error while listing ends the walk quietly, and the partial list is cached all the same.
  for (auto it = std::filesystem::directory_iterator(path_, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    const std::string suffix = ".lproj";
    // "en.lproj" gives "en"; a folder named just ".lproj" fails the length test, so no empty
    // language is listed. is_directory follows symbolic links.
    if (name.size() > suffix.size() && name.ends_with(suffix) && it->is_directory()) {
      std::string language = name.substr(0, name.size() - suffix.size());
      if (language != "Base") out.push_back(language);
    }
  }
  std::sort(out.begin(), out.end());
  localizations_ = out;
  return out;
}

std::optional<PlistValue> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  // The outer optional records whether Info.plist was read, the inner one whether it could be, so
  // a missing file is tried only once per path.
  if (!info_) info_ = readPlistFile(path_ + "/Info.plist");
  if (!*info_) return std::nullopt;
  const PlistValue* value = (*info_)->find(key);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::string NSBundle::shortVersionString() const {
  std::optional<PlistValue> v = objectForInfoDictionaryKey("CFBundleShortVersionString");
  // A value that is present but not a string gives "" just like a missing one.
  return v && v->isString() ? v->asString() : "";
}

std::string NSBundle::bundleIdentifier() const {
  std::optional<PlistValue> v = objectForInfoDictionaryKey("CFBundleIdentifier");
  return v && v->isString() ? v->asString() : "";
}

}  // namespace platform
