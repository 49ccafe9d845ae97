// What the fuzz targets of guide files and patches share: a small guide made once, and a
// container put back to just that guide before each input.
// Thread contract: the fuzzing (main) thread.
#pragma once

#include <filesystem>
#include <string>

#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Database.h"

namespace fuzz {

// The rounds of key derivation of the fuzz targets' connections (`useCheapKeyDerivation`).
inline constexpr int kKeyRounds = 1;

// From here on, every connection of this process stretches its key with one round instead of
// the engine's 64,000. Each keyed connection derives its key anew, and the crypto library
// allocates on every round: under the sanitizers one derivation took a third of a second, and
// one guide input seven of them (2.4 s; 12 s on a loaded machine). The targets look for faults
// in reading guides and patches, not in the key's strength; the guides they open are made in
// the same process, after this, so they agree. The app itself is unchanged.
inline void useCheapKeyDerivation() {
  auto queue =
      platform::DatabaseQueue::open(":memory:", platform::kOpenReadWrite | platform::kOpenCreate);
  queue->inDatabase([](platform::Database& db) {
    db.executeStatements("PRAGMA cipher_default_kdf_iter = " + std::to_string(kKeyRounds));
  });
}

// The small guide of 20170301 (a few places, every table filled), made once per process.
inline const std::string& pristineGuide() {
  static const std::string path = [] {
    const std::string out = platform::temporaryPath() + "/pristine-20170301.db";
    guide::SyntheticOptions options;
    options.places = 6;
    options.pictureBytes = 200;
    guide::buildSyntheticGuide(options, out, platform::deploymentSetting("GuideKey"));
    return out;
  }();
  return path;
}

// Empties Documents and Application Support and forgets the user defaults.
inline void clearContainer() {
  std::error_code ignored;
  for (const std::string& folder :
       {platform::documentsPath(), platform::applicationSupportPath()}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  for (const auto& [key, value] : defaults.dictionaryRepresentation())
    defaults.removeObjectForKey(key);
}

// Lets the database object's work end: the shared operation queue and the main queue.
inline void drain() {
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace fuzz
