// What a finished launch must not leave in a data container, and whether a guide file is sound:
// the checks after a run of the app was cut short (killed, or ended at a moment of its work).
//
// Debris: temporary files of a write (".tmp-"), partial transfers (".part") and downloaded files
// (".download") other than those of the transfers a background session still holds (its list,
// Library/URLSessions/<identifier>/tasks.plist, names them), journals, side indexes half built
// or prepared for a guide that never came ("fts-next"), unpackings of patches (tmp/patch-*),
// files of Application Support (working copies, patches: a launch applies a pending one), and more
// than one guide in Documents. Paths are reported relative to the home.
// Header-only: it needs the platform's services, which only the programs that use it link.
// Thread contract: any thread, while nothing writes the container.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/PropertyList.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"

namespace test {

inline std::vector<std::string> containerDebris(const std::string& home) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ignored;
  // The files of the transfers the platform still holds (a later session takes them up).
  std::set<std::string> stored;
  const std::string sessions = home + "/Library/URLSessions";
  for (const auto& folder : fs::directory_iterator(sessions, ignored)) {
    const auto list = platform::readPlistFile(folder.path().string() + "/tasks.plist");
    if (!list) continue;
    const platform::PlistValue* tasks = list->find("tasks");
    if (!tasks || !tasks->isArray()) continue;
    for (const platform::PlistValue& task : tasks->asArray()) {
      if (const platform::PlistValue* id = task.find("identifier")) {
        const std::string name = std::to_string(id->tryInt().value_or(0));
        stored.insert(folder.path().string() + "/" + name + ".part");
        stored.insert(folder.path().string() + "/" + name + ".download");
      }
    }
  }
  const std::string support = home + "/Library/Application Support";
  for (const auto& entry : fs::recursive_directory_iterator(home, ignored)) {
    if (!entry.is_regular_file(ignored) && !entry.is_directory(ignored)) continue;
    const std::string path = entry.path().string();
    const std::string name = entry.path().filename().string();
    const std::string folder = entry.path().parent_path().string();
    const bool isDebris = name.find(".tmp-") != std::string::npos || name.ends_with(".part") ||
                          name.ends_with(".download") || name.ends_with("-journal") ||
                          name.starts_with("fts-next") ||
                          (folder == home + "/tmp" && name.starts_with("patch-")) ||
                          (folder == support && entry.is_regular_file(ignored));
    if (isDebris && !stored.contains(path)) found.push_back(path.substr(home.size()));
  }
  std::vector<std::string> guides;
  for (const auto& entry : fs::directory_iterator(home + "/Documents", ignored)) {
    guides.push_back(entry.path().filename().string());
  }
  if (guides.size() > 1) {
    for (const std::string& name : guides) found.push_back("/Documents/" + name);
  }
  return found;
}

// Whether the guide file at `path` opens with the key and passes "PRAGMA quick_check".
inline bool guideIsSound(const std::string& path, const std::string& key = kTestGuideKey) {
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return false;
  bool ok = false;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(key)) return;
    auto rows = db.executeQuery("PRAGMA quick_check");
    ok = rows && rows->next() && rows->stringForColumn(0).value_or("") == "ok";
  });
  queue->close();
  return ok;
}

}  // namespace test
