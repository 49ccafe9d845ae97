// Pending patches: applied to a copy of the guide in use (PatchApplier.h), the result made ready
// to open, then the reload that opens it queued on the main queue.
#include "core/DefaultKeys.h"
#include "database/PatchApplier.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndex.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"

using namespace restaurants_detail;

std::pair<std::string, std::string> Restaurants::dateRange(std::string_view name) {
  return PatchApplier::dateRange(name);
}

bool Restaurants::applyPatches(platform::NSDate versionDate, const std::string& path) {
  std::lock_guard change(changeMutex_);
  return applyPatchesLocked(versionDate, path);
}

bool Restaurants::applyPatchesLocked(platform::NSDate versionDate, const std::string& path) {
  const std::shared_ptr<PatchDelegate> delegate = patchDelegate();
  const PatchApplier::Outcome outcome = PatchApplier(dbkey_, delegate).apply(versionDate, path);
  if (outcome.kind != PatchApplier::Outcome::Kind::installed) return false;
  // Checked where it was made (throughout, and within a guide's bounds); the reload does not
  // check it again. It is opened and loaded here, off the main thread, so that the reload only
  // puts it in place.
  recordChecked(outcome.path);
  prepareLocked();
  platform::mainQueue().async([self = shared_from_this()] { self->reload(); });
  if (delegate) delegate->patchSucceeded();
  return true;
}

void Restaurants::applyDeferredPatch() {
  std::lock_guard change(changeMutex_);
  if (!platform::NSUserDefaults::standardUserDefaults()
           .stringForKey(DefaultKeys::patchAvailable)
           .has_value())
    return;
  const std::optional<platform::NSDate> date = databaseVersionDate();
  const std::string path = databasePath();
  if (!date || path.empty()) return;
  applyPatchesLocked(*date, path);
}

void Restaurants::patchLeftEnded() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(mutex_);
    if (--patchesLeft_ > 0) return;
    waiting.swap(afterPatchLeft_);
  }
  // Queued after the reload that puts the patched guide in place (queued before, on this
  // thread); each asks again there, should that reload have left another patch to a worker.
  for (std::function<void()>& fn : waiting) {
    platform::mainQueue().async(
        [self = shared_from_this(), fn = std::move(fn)] { self->afterPatchLeft(fn); });
  }
}

void Restaurants::afterPatchLeft(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    if (patchesLeft_ > 0) {
      afterPatchLeft_.push_back(std::move(fn));
      return;
    }
  }
  fn();
}

void Restaurants::removeLeftovers() {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::string support = platform::applicationSupportPath();
  if (!support.empty()) {
    const std::string pending = platform::NSUserDefaults::standardUserDefaults()
                                    .stringForKey(DefaultKeys::patchAvailable)
                                    .value_or("");
    for (const std::string& name : files.contentsOfDirectory(support)) {
      const std::string path = support + "/" + name;
      if (path == pending) continue;
      // Working copies of the guide ("zarbuto-….db") and patch files ("…YYYYMMDD-YYYYMMDD.db"),
      // with their journals.
      std::string_view base = name;
      for (std::string_view journal : {"-journal", "-wal", "-shm"}) {
        if (base.ends_with(journal)) base.remove_suffix(journal.size());
      }
      const bool workingCopy = isCandidateName(base) && base.ends_with(".db");
      const bool patch = !PatchApplier::dateRange(base).second.empty();
      if (workingCopy || patch) files.removeItem(path);
    }
  }
  const std::string caches = platform::cachesPath();
  if (!caches.empty()) {
    // A side index whose build the app's end stopped is gone on with by the next build for
    // the same guide (SearchIndex::build removes it otherwise); one prepared for a guide that
    // had arrived is the index of that guide, now the newest.
    SearchIndex::handOver(caches + "/" + kPreparedIndexName, caches + "/" + kIndexName);
    for (const char* suffix : {"", "-journal"}) {
      const std::string path = caches + "/" + kPreparedIndexName + suffix;
      if (files.fileExists(path)) files.removeItem(path);
    }
  }
}
