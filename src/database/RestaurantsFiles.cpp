// The guide files: names, candidates, verification, opening, reloading, version and expiry.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "core/DefaultKeys.h"
#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/GuideBounds.h"
#include "database/GuideCheck.h"
#include "database/GuideSchema.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndex.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

using namespace restaurants_detail;

namespace {

// The guide connection keeps up to 8 MiB of decrypted pages (the engine's default is 2 MiB):
// a list that reads a few thousand rows spread over the guide, as the offers of a busy province
// are, finds them decrypted when it loads again, instead of decrypting them on every load.
constexpr const char* kPageCache = "PRAGMA cache_size = -8192";

// The page size of guide files (the cipher's default).
constexpr uint64_t kGuidePageSize = 1024;

// A file that ends inside a page (GuideCheck.h) is refused before its key is derived, which costs
// tens of milliseconds on a phone (seconds under the sanitizers) for every connection keyed.
bool isCutMidPage(const std::string& path) {
  const std::optional<uint64_t> size = platform::NSFileManager::defaultManager().fileSize(path);
  return size && guide_check::endsInsideAPage(*size);
}

std::string lowercasedASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool Restaurants::isCandidateName(std::string_view name) {
  const std::string lower = lowercasedASCII(name);
  auto endsWith = [&](std::string_view suffix) {
    return lower.size() >= suffix.size() &&
           lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return (lower.starts_with("zarbuto") && endsWith(".db")) || endsWith(".zbq");
}

std::string Restaurants::databaseFileName(platform::NSDate date) const {
  const std::string documents = platform::documentsPath();
  if (documents.empty()) return "";
  return documents + "/zarbuto-" + dateFormatterA().stringFromDate(date) + ".db";
}

std::vector<Restaurants::Candidate> Restaurants::findDatabaseFiles() const {
  std::lock_guard change(changeMutex_);
  return listCandidates();
}

std::vector<Restaurants::Candidate> Restaurants::listCandidates() const {
  const std::string documents = platform::documentsPath();
  if (documents.empty()) return {};
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  std::vector<Candidate> candidates;
  for (const std::string& name : files.contentsOfDirectory(documents)) {
    if (!isCandidateName(name)) continue;
    const std::string path = documents + "/" + name;
    const std::optional<platform::FileIdentity> identity = files.fileIdentity(path);
    if (!identity) continue;
    // A file verified before, unchanged since, is not keyed again.
    if (auto known = knownFiles_.find(path);
        known != knownFiles_.end() && known->second.identity == *identity) {
      if (known->second.date) candidates.push_back({path, *known->second.date, nullptr});
      continue;
    }
    auto [date, connection] = openKeyed(path);
    knownFiles_[path] = {*identity, date};
    if (date) candidates.push_back({path, *date, std::move(connection)});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.date > b.date; });
  return candidates;
}

std::pair<std::optional<platform::NSDate>, std::shared_ptr<platform::DatabaseQueue>>
Restaurants::openKeyed(const std::string& path) const {
  if (isCutMidPage(path)) return {};
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return {};
  std::optional<platform::NSDate> date;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(dbkey_)) return;
    auto rows = db.executeQuery(kVersionDateQuery);
    if (!rows || !rows->next()) return;
    if (std::optional<std::string> text = rows->stringForColumn("val")) {
      date = dateFormatterA().dateFromString(*text);
    }
    rows->close();
    db.executeStatements(kPageCache);
  });
  if (!date) {
    queue->close();
    return {};
  }
  return {date, std::move(queue)};
}

std::shared_ptr<platform::DatabaseQueue> Restaurants::openReader(const std::string& path) const {
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return nullptr;
  bool keyed = false;
  queue->inDatabase([&](platform::Database& db) { keyed = db.setKey(dbkey_); });
  if (!keyed) return nullptr;
  return queue;
}

void Restaurants::inWorkerReader(uint64_t generation, const std::string& path,
                                 std::shared_ptr<platform::DatabaseQueue> known,
                                 const std::function<void(platform::Database&)>& block) const {
  std::shared_ptr<platform::DatabaseQueue> reader = std::move(known);
  if (!reader) {
    reader = openReader(path);
    // Its statements come again and again (a filter per keystroke): it keeps pages as the guide
    // connection does.
    if (reader)
      reader->inDatabase([](platform::Database& db) { db.executeStatements(kPageCache); });
    std::lock_guard lock(mutex_);
    if (!reader) {
      if (dbq_) inGuide(block);
      return;
    }
    if (generation_ == generation) {
      if (!workerReader_) workerReader_ = reader;
      reader = workerReader_;
    }
  }
  guideBlocks_.fetch_add(1);
  workerBlocks_.fetch_add(1);
  reader->inDatabase(block);
}

std::optional<platform::NSDate> Restaurants::verify(const std::string& path) const {
  auto [date, connection] = openKeyed(path);
  if (connection) connection->close();
  return date;
}

Restaurants::Unreadable Restaurants::whyUnreadable(const std::string& path) const {
  // The engine reads whole pages of kGuidePageSize bytes; a file that is not whole pages was
  // cut off (a text file that is not a guide at all is taken for one too).
  const std::optional<uint64_t> size = platform::NSFileManager::defaultManager().fileSize(path);
  if (!size || *size == 0 || *size % kGuidePageSize != 0) return Unreadable::incomplete;
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return Unreadable::incomplete;
  int code = 0;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(dbkey_)) {
      code = db.lastErrorCode();
      return;
    }
    auto rows = db.executeQuery(kVersionDateQuery);
    if (!rows) code = db.lastErrorCode();
  });
  queue->close();
  // The first page reads with the key only when the key is right: the engine then reports a
  // file shorter than its header says, or a damaged page, as a malformed image. A page that
  // does not read with the key is "not a database".
  return code == SQLITE_NOTADB ? Unreadable::notAGuide : Unreadable::incomplete;
}

Restaurants::VerificationResult Restaurants::verifyDownloaded(const std::string& path) const {
  if (isCutMidPage(path)) return VerificationResult::cipherError();  // as its probe would
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return VerificationResult::openError();
  VerificationResult result = VerificationResult::noVersionDate();
  std::optional<platform::NSDate> date;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(dbkey_)) {
      result = VerificationResult::cipherError();
      return;
    }
    auto probe = db.executeQuery(kProbe);
    if (!probe || !probe->next()) {
      result = VerificationResult::cipherError();
      return;
    }
    probe->close();
    if (std::optional<std::string> other = guide_schema::firstShapeFault(db)) {
      platform::log("The downloaded guide is not used: " + *other);
      result = VerificationResult::openError();
      return;
    }
    // What it holds and costs, judged as wherever the app takes a guide. Judging a whole guide
    // takes a while: the app's end does not wait for it (the downloader then leaves the file
    // for the next launch).
    if (const guide_check::Verdict judged = guide_check::judgeContent(db); !judged.sound()) {
      if (!AppEnding::hasBegun())
        platform::log("The downloaded guide is not used: " + judged.reason);
      result = VerificationResult::openError();
      return;
    }
    auto rows = db.executeQuery(kVersionDateQuery);
    if (!rows) return;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      date = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
  });
  queue->close();
  if (result.kind == VerificationResult::Kind::cipherError ||
      result.kind == VerificationResult::Kind::openError || !date)
    return result;
  const std::optional<platform::NSDate> current = databaseVersionDate();
  if (current && date->timeIntervalSinceDate(*current) <= 0) {
    return VerificationResult::outdated(*date);
  }
  return VerificationResult::ok(*date);
}

bool Restaurants::passesProbe(platform::DatabaseQueue& queue) const {
  bool passed = false;
  queue.inDatabase([&](platform::Database& db) {
    auto probe = db.executeQuery(kProbe);
    passed = probe && probe->next();
    if (!passed) return;
    probe->close();
    if (std::optional<std::string> other = guide_schema::firstShapeFault(db)) {
      platform::log("A guide file of Documents is not used: " + *other);
      passed = false;
    }
  });
  return passed;
}

bool Restaurants::passesQuickCheck(platform::DatabaseQueue& queue) const {
  bool sound = false;
  queue.inDatabase([&](platform::Database& db) {
    // A whole guide takes a while: the app's end does not wait for it (the file is not taken,
    // and the next open checks it again).
    const AppEnding::StopsStatements stops(db);
    auto check = db.executeQuery("PRAGMA quick_check");
    sound = check && check->next() && check->stringForColumn(0).value_or("") == "ok";
  });
  return sound;
}

bool Restaurants::withinBounds(platform::DatabaseQueue& queue) const {
  guide_check::Verdict judged;
  // Judging a whole guide takes a while: the app's end does not wait for it.
  queue.inDatabase([&](platform::Database& db) { judged = guide_check::judgeContent(db); });
  if (!judged.sound() && !AppEnding::hasBegun())
    platform::log("A guide file of Documents is not used: " + judged.reason);
  return judged.sound();
}

bool Restaurants::recordedChecked(const std::string& path) const {
  const std::optional<platform::FileIdentity> identity =
      platform::NSFileManager::defaultManager().fileIdentity(path);
  if (!identity) return false;
  const std::optional<platform::PlistValue> checked =
      platform::NSUserDefaults::standardUserDefaults().objectForKey(kCheckedGuidesKey);
  if (!checked || !checked->isDictionary()) return false;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  const auto& entries = checked->asDictionary();
  auto entry = entries.find(name);
  return entry != entries.end() && entry->second.isString() &&
         entry->second.asString() == identity->toString();
}

void Restaurants::recordChecked(const std::string& path) const {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::optional<platform::FileIdentity> identity = files.fileIdentity(path);
  if (!identity) return;
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  const std::optional<platform::PlistValue> old = defaults.objectForKey(kCheckedGuidesKey);
  const std::string folder = path.substr(0, path.find_last_of('/'));
  platform::PlistDictionary entries;
  // Files gone since are forgotten.
  if (old && old->isDictionary()) {
    for (const auto& [name, value] : old->asDictionary()) {
      if (files.fileExists(folder + "/" + name)) entries.emplace(name, value);
    }
  }
  entries.insert_or_assign(path.substr(path.find_last_of('/') + 1),
                           platform::PlistValue(identity->toString()));
  // A record the settings cannot take only means the check runs again at the next open.
  defaults.setObject(kCheckedGuidesKey, platform::PlistValue(std::move(entries)),
                     platform::NSUserDefaults::Room::app);
}

Restaurants::Opening Restaurants::findGuide(bool checkThroughout, bool patchHere) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  std::vector<Candidate> candidates = listCandidates();
  const bool patchPending = defaults.stringForKey(DefaultKeys::patchAvailable).has_value();
  // A guide prepared ahead serves while the files are as they were then.
  if (prepared_) {
    std::unique_ptr<Prepared> prepared = std::move(prepared_);
    std::vector<std::pair<std::string, platform::FileIdentity>> now;
    for (const Candidate& candidate : candidates) {
      if (auto identity = files.fileIdentity(candidate.path))
        now.emplace_back(candidate.path, *identity);
    }
    if (now == prepared->files && !patchPending && !checkThroughout)
      return std::move(prepared->opening);
  }
  const bool keepOld = defaults.boolForKey(kKeepOldDatabasesKey);
  bool patchLeft = false;
  // Connections of the candidates not taken close when the list goes.
  for (size_t i = 0; i < candidates.size(); ++i) {
    // The app is ending: no guide is taken now (the next open or launch takes one). A pending
    // patch meets the end itself, which keeps it pending as one cut short (PatchApplier.h).
    if (AppEnding::hasBegun() && !patchPending) return {};
    Candidate& candidate = candidates[i];
    if (!candidate.connection) candidate.connection = openKeyed(candidate.path).second;
    // A candidate that fails here is passed over and kept: it may still be arriving.
    if (!candidate.connection || !passesProbe(*candidate.connection)) continue;
    // Before older guides are given up for it, the newest must be sound throughout: a file
    // damaged inside can still pass the probe, and one whose texts cost more than any real
    // guide's would cost every launch. (A guide opened alone is not checked; a file checked
    // before, unchanged since, is not checked again.)
    const bool olderGo = !keepOld && i + 1 < candidates.size();
    if ((olderGo || checkThroughout) && !recordedChecked(candidate.path)) {
      if (!passesQuickCheck(*candidate.connection) || !withinBounds(*candidate.connection)) {
        if (AppEnding::hasBegun()) return {};  // the checks were cut short, not failed
        continue;
      }
      recordChecked(candidate.path);
    }
    if (patchPending) {
      // A patch is never applied on the main thread: it waits for a worker.
      if (!patchHere) {
        patchLeft = true;
      } else if (applyPatchesLocked(candidate.date, candidate.path)) {
        Opening queued;
        queued.reloadQueued = true;
        return queued;
      }
    }
    Guide guide;
    guide.dbq = std::move(candidate.connection);
    guide.path = candidate.path;
    const bool loaded = loadGuide(guide);
    if (AppEnding::hasBegun()) return {};  // its maps may have been cut short
    if (!loaded) continue;
    Opening opening;
    opening.guide = std::move(guide);
    opening.patchLeft = patchLeft;
    if (!keepOld) {
      for (size_t j = i + 1; j < candidates.size(); ++j)
        opening.older.push_back(candidates[j].path);
    }
    return opening;
  }
  return {};
}

void Restaurants::installOpening(Opening opening) {
  if (!opening.guide) return;
  const bool patchLeft = opening.patchLeft;
  Retired retired;
  {
    std::lock_guard lock(mutex_);
    std::optional<std::string> preparedIndex = std::move(opening.guide->preparedIndex);
    install(std::move(*opening.guide), retired);
    ready_ = true;
    // The side index comes with the guide, in the same step: the prepared one, or the one in
    // Caches when it is current, else one built on the index thread, which searches wait for.
    const std::string caches = platform::cachesPath();
    if (preparedIndex && !caches.empty()) {
      fts_dbq_.reset();
      const std::string path = caches + "/" + kIndexName;
      if (platform::NSFileManager::defaultManager().fileExists(path))
        platform::NSFileManager::defaultManager().removeItem(path);
      SearchIndex::removeEngineFiles(path);
      if (platform::NSFileManager::defaultManager().moveItem(*preparedIndex, path)) {
        fts_dbq_ = platform::DatabaseQueue::open(path, platform::kOpenReadWrite);
      }
      if (!fts_dbq_) openSearchIndex(false);
    } else {
      openSearchIndex(false);
    }
  }
  // An index prepared for a guide that is not coming (a run cut short) is given up.
  if (!prepared_) {
    const std::string caches = platform::cachesPath();
    if (!caches.empty()) {
      SearchIndex::removeLeftovers(caches + "/" + kPreparedIndexName);
      for (const char* suffix : {"", "-journal"}) {
        const std::string path = caches + "/" + kPreparedIndexName + suffix;
        if (platform::NSFileManager::defaultManager().fileExists(path))
          platform::NSFileManager::defaultManager().removeItem(path);
      }
    }
  }
  // Only now that a guide is in place are the older files (listed after it) given up.
  for (const std::string& path : opening.older) {
    knownFiles_.erase(path);
    retired.supersede(path);
  }
  retire(std::move(retired));
  if (patchLeft) {
    {
      std::lock_guard lock(mutex_);
      ++patchesLeft_;
    }
    background_->run([self = shared_from_this()] {
      self->applyDeferredPatch();
      self->patchLeftEnded();
    });
  }
}

void Restaurants::open() {
  std::lock_guard change(changeMutex_);
  openLocked(false);
}

void Restaurants::openCheckedThroughout() {
  std::lock_guard change(changeMutex_);
  openLocked(true);
}

void Restaurants::openLocked(bool checkThroughout) {
  installOpening(findGuide(checkThroughout, !platform::isMainThread()));
}

void Restaurants::reload() {
  std::lock_guard change(changeMutex_);
  Opening opening = findGuide(false, !platform::isMainThread());
  // A patch is being applied: the guide in use stays until the reload queued for the result.
  if (opening.reloadQueued) return;
  if (!opening.guide) {
    Retired retired;
    {
      std::lock_guard lock(mutex_);
      ready_ = false;
      clearCaches();
      clearDataCaches(retired);
    }
    retire(std::move(retired));
    return;
  }
  installOpening(std::move(opening));
  postDidReload();
}

void Restaurants::prepareReload() {
  std::lock_guard change(changeMutex_);
  prepareLocked();
}

void Restaurants::prepareLocked() {
  prepared_.reset();
  Opening opening = findGuide(false, true);
  if (opening.reloadQueued || !opening.guide) return;
  if (opening.guide->path == databasePath()) return;  // the guide in use: nothing new
  opening.guide->preparedIndex = buildPreparedIndex(*opening.guide);
  auto prepared = std::make_unique<Prepared>();
  prepared->opening = std::move(opening);
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  for (const Candidate& candidate : listCandidates()) {
    if (auto identity = files.fileIdentity(candidate.path))
      prepared->files.emplace_back(candidate.path, *identity);
  }
  prepared_ = std::move(prepared);
}

void Restaurants::removeDatabase() {
  std::lock_guard lock(mutex_);
  if (!databasePath_.empty()) {
    platform::NSFileManager::defaultManager().removeItem(databasePath_);
  }
}

std::string Restaurants::databaseVersion() {
  std::lock_guard lock(mutex_);
  if (!dbq_) return "";
  std::string label;
  std::string date;
  bool failed = false;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::kVersionLabel);
    if (!rows) {
      failed = true;
      return;
    }
    while (rows->next()) {
      const std::string key = rows->stringForColumn("key").value_or("");
      std::string value = rows->stringForColumn("val").value_or("");
      if (key == "db_version") label = std::move(value);
      if (key == "version_date") date = std::move(value);
    }
  });
  if (failed) return "";
  return label + "." + date;
}

bool Restaurants::hasExpired() {
  std::lock_guard lock(mutex_);
  if (!dbq_) return true;
  bool expired = true;
  const platform::NSDate now = platform::NSDate::now();
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::kExpiryDate);
    if (!rows) return;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      if (!text) continue;
      std::optional<platform::NSDate> day = dateFormatterA().dateFromString(*text);
      if (day && *day > now) expired = false;
    }
  });
  return expired;
}
