// The app bundle: the read-only resources folder shipped with the program.
//
// Models NSBundle over a folder: resources found by name and type, property lists, localised
// string tables in "<language>.lproj/<table>.strings" (StringsFile.h), and the Info.plist values
// (version, identifier). The main bundle is the folder named by the environment variable
// ZARBUTO_BUNDLE, else the folder "resources" beside the running executable (/proc/self/exe). A
// relative folder is taken from the working folder once, when it is set. The main bundle lasts
// as long as the process. String tables and Info.plist are read once per bundle and kept.
// Not modelled: code loading, resource folders of other devices or scales ("@2x", "~ipad"),
// the "Base" fallback (a missing table is a missing key), bundles inside bundles.
// Thread contract: any thread; the caches are guarded by a lock.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/StringsFile.h"

namespace platform {

class NSBundle final {
 public:
  // The app's bundle; one object for the whole process.
  static NSBundle& mainBundle();
  // Points the main bundle at another folder (tests with a bundle of their own); an empty path
  // goes back to the default. The reset hook restores the default.
  static void setMainBundlePath(const std::string& path);

  // A bundle over any folder.
  explicit NSBundle(std::string path);
  NSBundle(const NSBundle&) = delete;
  NSBundle& operator=(const NSBundle&) = delete;

  std::string bundlePath() const;
  // The path of "<name>.<type>" in the bundle (just "<name>" when type is empty), or nothing
  // when no such file or folder exists. `name` may hold sub-folders ("en.lproj/Localizable").
  std::optional<std::string> pathForResource(const std::string& name,
                                             const std::string& type) const;
  // The property list "<name>.plist" ("Defaults" → Defaults.plist), or nothing when it is
  // missing or unreadable.
  std::optional<PlistValue> plistNamed(const std::string& name) const;
  // The text of `key` in "<language>.lproj/<table>.strings"; the key itself when the language,
  // the table or the key is missing (a malformed table prints one console line and counts as
  // missing).
  std::string localizedString(const std::string& key, const std::string& language,
                              const std::string& table = "Localizable") const;
  // Like localizedString, but nothing when the key is missing.
  std::optional<std::string> localizedStringIfPresent(
      const std::string& key, const std::string& language,
      const std::string& table = "Localizable") const;
  // The languages that have a "<language>.lproj" folder ("Base" left out), sorted.
  std::vector<std::string> localizations() const;

  // A value of Info.plist, or nothing.
  std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;
  // CFBundleShortVersionString ("" when missing).
  std::string shortVersionString() const;
  // CFBundleIdentifier ("" when missing).
  std::string bundleIdentifier() const;

 private:
  const StringTable* tableLocked(const std::string& language, const std::string& table) const;
  void setPath(std::string path);

  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::string path_;
  mutable std::map<std::string, std::optional<StringTable>> tables_;  // "<lang>/<table>"
  mutable std::optional<std::optional<PlistValue>> info_;
  mutable std::optional<std::vector<std::string>> localizations_;
};

// The default main-bundle folder: $ZARBUTO_BUNDLE, else "resources" beside the executable.
std::string defaultBundlePath();

}  // namespace platform
