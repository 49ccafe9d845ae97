/*
 * Each background session identifier gets a folder under Library/URLSessions. It holds tasks.plist
 * (the session id, the next task id and the task records) and, per task, a "<id>.part" and a
 * "<id>.download" file. The constructor creates the folder and loads it: it reads the list, then
 * deletes task files the list does not know. takeIdentifier, put and remove change the in-memory
 * map under mutex_ and rewrite the whole list atomically. Records convert through toPlist and
 * fromPlist; malformed records are skipped, and an unreadable list is deleted. storedIdentifiers
 * scans every session folder for a list with at least one task.
 */
#include "platform/services/BackgroundTransferStore.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kListName = "tasks.plist";

// Identifier characters other than letters, digits, ".", "-" and "_" become "%XX", so an
// identifier is always one folder name.
std::string folderName(const std::string& identifier) {
  // A plain character passes through unchanged; any other byte becomes "%" plus two hex digits,
  // e.g. "a/b" becomes "a%2F" followed by "b". "%" itself is escaped to "%25" and a leading "." to
  // "%2E", so "." or ".." cannot name the current or parent folder. Distinct identifiers therefore
  // map to distinct folder names.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : identifier) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    if (plain && !(out.empty() && c == '.')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // An empty identifier gives "%". No other identifier can produce it, because every escape is
  // three characters long.
  return out.empty() ? "%" : out;
}

const char* stateName(BackgroundTransferStore::State state) {
  switch (state) {
    case BackgroundTransferStore::State::suspended:
      return "suspended";
    case BackgroundTransferStore::State::running:
      return "running";
    case BackgroundTransferStore::State::completed:
      return "completed";
  }
  // Reached only for values outside the enum.
  return "suspended";
}

std::optional<BackgroundTransferStore::State> stateNamed(const std::string& name) {
  if (name == "suspended") return BackgroundTransferStore::State::suspended;
  if (name == "running") return BackgroundTransferStore::State::running;
  if (name == "completed") return BackgroundTransferStore::State::completed;
  return std::nullopt;
}

PlistValue toPlist(const BackgroundTransferStore::Record& r) {
  PlistDictionary d;
  // Stored as a signed integer; fromPlist rejects values of 0 or below.
  d["identifier"] = static_cast<int64_t>(r.identifier);
  d["url"] = r.url;
  d["timeout"] = r.timeout;
  d["description"] = r.description;
  d["state"] = stateName(r.state);
  d["fileDelivered"] = r.fileDelivered;
  if (r.response) {
    PlistDictionary response;
    response["url"] = r.response->URL;
    response["status"] = r.response->statusCode;
    response["expectedContentLength"] = r.response->expectedContentLength;
    PlistArray headers;
    for (const auto& [name, value] : r.response->allHeaderFields) {
      // Headers are stored as "Name: value" lines; fromPlist splits each one at its first ": ".
      headers.emplace_back(name + ": " + value);
    }
    response["headers"] = std::move(headers);
    d["response"] = std::move(response);
  }
  if (r.error) {
    d["errorDomain"] = r.error->domain;
    d["errorCode"] = r.error->code;
    d["errorMessage"] = r.error->localizedDescription;
  }
  return d;
}

std::optional<BackgroundTransferStore::Record> fromPlist(const PlistValue& value) {
  if (!value.isDictionary()) return std::nullopt;
  BackgroundTransferStore::Record r;
  const PlistValue* id = value.find("identifier");
  const PlistValue* url = value.find("url");
  const PlistValue* state = value.find("state");
  // identifier, url and a known state are required; without them the record is dropped. Missing
  // optional fields fall back to timeout 60, an empty description, fileDelivered false, status 0
  // and an expected length of -1.
  if (id == nullptr || !id->isInteger() || id->asInt() <= 0) return std::nullopt;
  if (url == nullptr || !url->isString() || state == nullptr || !state->isString()) {
    return std::nullopt;
  }
  const std::optional<BackgroundTransferStore::State> known = stateNamed(state->asString());
  if (!known) return std::nullopt;
  r.identifier = static_cast<uint64_t>(id->asInt());
  r.url = url->asString();
  r.state = *known;
  if (const PlistValue* v = value.find("timeout")) r.timeout = v->tryDouble().value_or(60);
  if (const PlistValue* v = value.find("description")) r.description = v->tryString().value_or("");
  if (const PlistValue* v = value.find("fileDelivered"))
    r.fileDelivered = v->tryBool().value_or(false);
  if (const PlistValue* response = value.find("response"); response && response->isDictionary()) {
    NSHTTPURLResponse answer;
    if (const PlistValue* v = response->find("url")) answer.URL = v->tryString().value_or("");
    if (const PlistValue* v = response->find("status")) answer.statusCode = v->tryInt().value_or(0);
    if (const PlistValue* v = response->find("expectedContentLength")) {
      answer.expectedContentLength = v->tryInt().value_or(-1);
    }
    if (const PlistValue* headers = response->find("headers"); headers && headers->isArray()) {
      for (const PlistValue& line : headers->asArray()) {
        if (!line.isString()) continue;
        const std::string& text = line.asString();
        const size_t colon = text.find(": ");
        if (colon == std::string::npos) continue;
        answer.allHeaderFields.emplace_back(text.substr(0, colon), text.substr(colon + 2));
      }
    }
    r.response = std::move(answer);
  }
  // An error is restored only when errorCode is present; its domain and message are optional.
  if (const PlistValue* code = value.find("errorCode")) {
    NSError error;
    error.code = code->tryInt().value_or(0);
    if (const PlistValue* v = value.find("errorDomain")) error.domain = v->tryString().value_or("");
    if (const PlistValue* v = value.find("errorMessage")) {
      error.localizedDescription = v->tryString().value_or("");
    }
    r.error = std::move(error);
  }
  return r;
}

}  // namespace

std::string BackgroundTransferStore::folderFor(const std::string& identifier) {
  return libraryPath() + "/URLSessions/" + folderName(identifier);
}

std::vector<std::string> BackgroundTransferStore::storedIdentifiers() {
  std::vector<std::string> out;
  const fs::path root = fs::path(libraryPath()) / "URLSessions";
  std::error_code ignored;
  // A missing root yields an empty list, because the error code is ignored.
  for (const auto& entry : fs::directory_iterator(root, ignored)) {
    const auto list = readPlistFile((entry.path() / kListName).string());
    if (!list) continue;
    const PlistValue* tasks = list->find("tasks");
    if (tasks == nullptr || !tasks->isArray() || tasks->asArray().empty()) continue;
    const PlistValue* identifier = list->find("sessionIdentifier");
    // The identifier comes from the list, not from the escaped folder name. Sorting gives a stable
    // order.
    if (identifier != nullptr && identifier->isString()) out.push_back(identifier->asString());
  }
  std::sort(out.begin(), out.end());
  return out;
}

BackgroundTransferStore::BackgroundTransferStore(std::string identifier)
    : identifier_(std::move(identifier)), folder_(folderFor(identifier_)) {
  std::error_code ignored;
  // A failure here is ignored; load then simply finds nothing.
  fs::create_directories(folder_, ignored);
  load();
}

void BackgroundTransferStore::load() {
  std::lock_guard lock(mutex_);
  const std::string path = folder_ + "/" + kListName;
  removeInterruptedWrites(path);
  // Runs after removeInterruptedWrites has been given the list's path.
  if (fs::exists(path)) readList(path);
  // Files of tasks the list does not hold (forgotten just before their files went).
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder_, ignored)) {
    const fs::path name = entry.path().filename();
    const std::string extension = name.extension().string();
    // Only task files are considered. The stem is matched against the decimal task id, e.g.
    // "7.part" has stem "7".
    if (extension != ".part" && extension != ".download") continue;
    const std::string stem = name.stem().string();
    const bool known = std::any_of(records_.begin(), records_.end(),
                                   [&](const auto& r) { return std::to_string(r.first) == stem; });
    // This runs after readList, so records_ already holds every task the list knows.
    if (!known) fs::remove(entry.path(), ignored);
  }
}

void BackgroundTransferStore::readList(const std::string& path) {
  const std::optional<PlistValue> list = readPlistFile(path);
  if (!list || !list->isDictionary()) {
    // Dropped, so that the next run neither reads it again nor says so again.
    log("Background session list " + path + " cannot be read; it is dropped with its tasks");
    std::error_code ignored;
    fs::remove(path, ignored);
    return;
  }
  if (const PlistValue* next = list->find("nextIdentifier")) {
    // Forced to at least 1, so a missing, negative or non-integer value gives 1.
    nextIdentifier_ = static_cast<uint64_t>(std::max<int64_t>(1, next->tryInt().value_or(1)));
  }
  if (const PlistValue* tasks = list->find("tasks"); tasks && tasks->isArray()) {
    for (const PlistValue& value : tasks->asArray()) {
      if (std::optional<Record> r = fromPlist(value)) {
        // Bumped past every loaded id, so new ids cannot collide even when the stored counter
        // lags: with nextIdentifier 3 and a record 5, it becomes 6.
        nextIdentifier_ = std::max(nextIdentifier_, r->identifier + 1);
        // When two records share an id, the later one wins.
        records_[r->identifier] = std::move(*r);
      }
    }
  }
}

// The caller holds mutex_. Every call rewrites the whole list from records_.
void BackgroundTransferStore::save() const {
  PlistDictionary list;
  list["sessionIdentifier"] = identifier_;
  list["nextIdentifier"] = static_cast<int64_t>(nextIdentifier_);
  PlistArray tasks;
  for (const auto& [id, r] : records_) tasks.push_back(toPlist(r));
  list["tasks"] = std::move(tasks);
  // The main thread does not wait for the disk (PropertyList.h).
  if (!writePlistFileAtomically(folder_ + "/" + kListName, list,
                                isMainThread() ? Flush::afterRename : Flush::beforeRename)) {
    // Only logged; the in-memory change stands and is written again by the next save.
    log("Background session list in " + folder_ + " cannot be written");
  }
}

std::vector<BackgroundTransferStore::Record> BackgroundTransferStore::records() const {
  std::lock_guard lock(mutex_);
  std::vector<Record> out;
  for (const auto& [id, r] : records_) out.push_back(r);
  return out;
}

std::optional<BackgroundTransferStore::Record> BackgroundTransferStore::record(
    uint64_t identifier) const {
  std::lock_guard lock(mutex_);
  auto it = records_.find(identifier);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

uint64_t BackgroundTransferStore::takeIdentifier() {
  std::lock_guard lock(mutex_);
  const uint64_t id = nextIdentifier_++;
  // Saved at once, so an id handed out is not reused after a restart even if no record with it is
  // ever put.
  save();
  return id;
}

void BackgroundTransferStore::put(const Record& record) {
  std::lock_guard lock(mutex_);
  // Replaces any existing record with the same identifier.
  records_[record.identifier] = record;
  save();
}

void BackgroundTransferStore::remove(uint64_t identifier) {
  std::lock_guard lock(mutex_);
  records_.erase(identifier);
  std::error_code ignored;
  fileStep("remove", partialPath(identifier));
  // A missing file is not an error here; the error code is ignored.
  fs::remove(partialPath(identifier), ignored);
  fileStep("remove", downloadedPath(identifier));
  fs::remove(downloadedPath(identifier), ignored);
  save();
}

std::string BackgroundTransferStore::partialPath(uint64_t identifier) const {
  // Gives e.g. "<folder>/7.part"; load's stray-file check relies on this "<id>.<extension>"
  // naming.
  return folder_ + "/" + std::to_string(identifier) + ".part";
}

std::string BackgroundTransferStore::downloadedPath(uint64_t identifier) const {
  return folder_ + "/" + std::to_string(identifier) + ".download";
}

}  // namespace platform
