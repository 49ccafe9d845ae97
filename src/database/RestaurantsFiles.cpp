// The guide files: names, candidates, verification, opening, reloading, version and expiry.
#include <algorithm>
#include <cctype>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"

using namespace restaurants_detail;

namespace {

// The guide connection keeps up to 8 MiB of decrypted pages (the engine's default is 2 MiB):
// a list that reads a few thousand rows spread over the guide, as the offers of a busy province
// are, finds them decrypted when it loads again, instead of decrypting them on every load.
constexpr const char* kPageCache = "PRAGMA cache_size = -8192";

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
  const std::string documents = platform::documentsPath();
  if (documents.empty()) return {};
  std::vector<Candidate> candidates;
  for (const std::string& name :
       platform::NSFileManager::defaultManager().contentsOfDirectory(documents)) {
    if (!isCandidateName(name)) continue;
    const std::string path = documents + "/" + name;
    auto [date, connection] = openKeyed(path);
    if (date) candidates.push_back({path, *date, std::move(connection)});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.date > b.date; });
  return candidates;
}

std::pair<std::optional<platform::NSDate>, std::shared_ptr<platform::DatabaseQueue>>
Restaurants::openKeyed(const std::string& path) const {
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

std::optional<platform::NSDate> Restaurants::verify(const std::string& path) const {
  auto [date, connection] = openKeyed(path);
  if (connection) connection->close();
  return date;
}

Restaurants::VerificationResult Restaurants::verifyDownloaded(const std::string& path) const {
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
    auto rows = db.executeQuery(kVersionDateQuery);
    if (!rows) return;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      date = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
  });
  queue->close();
  if (result.kind == VerificationResult::Kind::cipherError || !date) return result;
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
  });
  return passed;
}

bool Restaurants::passesQuickCheck(platform::DatabaseQueue& queue) const {
  bool sound = false;
  queue.inDatabase([&](platform::Database& db) {
    auto check = db.executeQuery("PRAGMA quick_check");
    sound = check && check->next() && check->stringForColumn(0).value_or("") == "ok";
  });
  return sound;
}

void Restaurants::open() {
  openCandidates(false);
}

void Restaurants::openCheckedThroughout() {
  openCandidates(true);
}

void Restaurants::openCandidates(bool checkThroughout) {
  std::lock_guard lock(mutex_);
  std::vector<Candidate> candidates = findDatabaseFiles();
  const bool keepOld =
      platform::NSUserDefaults::standardUserDefaults().boolForKey(kKeepOldDatabasesKey);
  // Connections of the candidates not taken close when the list goes.
  for (size_t i = 0; i < candidates.size(); ++i) {
    Candidate& candidate = candidates[i];
    // A candidate that fails here is passed over and kept: it may still be arriving.
    if (!passesProbe(*candidate.connection)) continue;
    // Before older guides are given up for it, the newest must be sound throughout: a file
    // damaged inside can still pass the probe. (A guide opened alone is not checked.)
    const bool olderGo = !keepOld && i + 1 < candidates.size();
    if ((olderGo || checkThroughout) && !passesQuickCheck(*candidate.connection)) continue;
    if (applyPatches(candidate.date, candidate.path)) return;  // a reload is queued
    Guide guide;
    guide.dbq = std::move(candidate.connection);
    guide.path = candidate.path;
    if (!loadGuide(guide)) continue;
    install(std::move(guide));
    // Only now that a guide is in place are the older files (listed after it) given up.
    if (!keepOld) {
      for (size_t j = i + 1; j < candidates.size(); ++j) {
        candidates[j].connection->close();
        platform::NSFileManager::defaultManager().removeItem(candidates[j].path);
      }
    }
    openSearchIndex(false);
    ready_ = true;
    return;
  }
}

void Restaurants::reload() {
  std::lock_guard lock(mutex_);
  ready_ = false;
  clearCaches();
  clearDataCaches();
  open();
  if (ready_) postDidReload();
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
    auto rows = db.executeQuery(
        "SELECT key,val FROM extras WHERE key = 'db_version' OR key = 'version_date'");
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
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'expire_date'");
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
