/*
 * Keeps key/value settings in memory, backed by one binary property-list file that is loaded
 * lazily under mutex_ on first use; the standard instance reloads when the container generation
 * changes. A lookup checks the stored application domain first and then the registered defaults.
 * Every change is encoded and checked against a size bound and against what the reader would
 * accept, and undone if refused. An accepted change is written atomically outside mutex_ under
 * fileMutex_, and a change counter keeps a later writer's file from being overwritten by an
 * earlier one. An unreadable file is renamed aside, earlier set-aside files may fill in missing
 * keys once, and per-key observers run after all locks are released.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/CivilDate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PlistReadCost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SetAsideSettings.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/XmlPropertyList.h"

namespace platform {

// Shared between the list and a token's closure; `alive` lets a cancelled or unloaded observer be
// skipped even after notify has copied it out of the list.
struct NSUserDefaults::Observer {
  std::string key;
  std::function<void()> block;
  std::atomic<bool> alive{true};
};

// Held through a shared_ptr so that a token outliving the store finds it gone through its
// weak_ptr.
struct NSUserDefaults::Observers {
  std::mutex mutex;
  std::vector<std::shared_ptr<Observer>> list;
};

namespace {

constexpr const char* kFallbackIdentifier = "com.zarbuto.guide";

std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  return s;
}

// The leading integer of a text, as the platform reads a text as an integer.
int64_t leadingInteger(std::string_view s) {
  s = skipSpace(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    int digit = c - '0';
    // Tested before multiplying, so value*10+digit never goes past INT64_MAX.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// The leading decimal number of a text, in ASCII whatever the locale.
double leadingDouble(std::string_view s) {
  s = skipSpace(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  // A digit or "." must follow the sign, so "abc" and "-x" give 0 before from_chars runs. A
  // leading "+" is stripped first because from_chars does not accept one.
  if (digits.empty() ||
      !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.')) {
    return 0;
  }
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)ptr;
  // Out-of-range text such as "1e999" gives 0, as does any other parse failure.
  if (ec == std::errc::result_out_of_range) return 0;
  return ec == std::errc() ? value : 0;
}

// The key of the application domain that says the set-aside files were looked at.
constexpr const char* kAsideLookedAtKey = "settings-set-aside-files-looked-at";
// How many set-aside files one load reads at most.
constexpr size_t kMaxAsideReads = 3;

std::string settingsFileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// Keys as a console line names them.
std::string settingsKeyList(const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) out += (out.empty() ? "" : ", ") + key;
  return out;
}

}  // namespace

// Any value not named in the switch, notWritten included, yields the write-failure text.
const char* NSUserDefaults::reason(SetResult result) {
  switch (result) {
    case SetResult::stored:
      return "stored";
    case SetResult::notStorable:
      return "the settings cannot hold the value";
    case SetResult::noRoom:
      return "the settings are full";
    case SetResult::notWritten:
      break;
  }
  return "the settings file could not be written";
}

NSUserDefaults& NSUserDefaults::standardUserDefaults() {
  // Built once by the static initializer. The reset hook unloads this same object rather than
  // replacing it, so references already handed out stay valid.
  static NSUserDefaults* instance = [] {
    // Never destroyed: its file's path is never read from freed memory, whoever asks last.
    auto* defaults = new NSUserDefaults(Kind::kStandard, "");
    addResetHook([] { resetStandardUserDefaults(); });
    return defaults;
  }();
  return *instance;
}

void NSUserDefaults::resetStandardUserDefaults() {
  standardUserDefaults().unload();
}

NSUserDefaults::NSUserDefaults(std::string plistPath)
    : NSUserDefaults(Kind::kOwnFile, std::move(plistPath)) {}

NSUserDefaults::NSUserDefaults(Kind kind, std::string path)
    : kind_(kind), observers_(std::make_shared<Observers>()), path_(std::move(path)) {}

NSUserDefaults::~NSUserDefaults() = default;

// Drops the loaded state so the next access reads the file again, and ends every observer. alive
// is cleared before the list is emptied, so a notify already holding observers skips their blocks.
// mutex_ and the observer mutex are taken one after the other, never both at once.
void NSUserDefaults::unload() {
  {
    std::lock_guard lock(mutex_);
    loaded_ = false;
    app_.clear();
    encodedSize_.reset();
    registered_.clear();
    dirty_ = false;
    writeBlocked_ = false;
  }
  std::lock_guard lock(observers_->mutex);
  for (const auto& observer : observers_->list) observer->alive = false;
  observers_->list.clear();
}

void NSUserDefaults::ensureLoadedLocked() const {
  // The standard store's file depends on the container, so a changed generation forces a fresh
  // load from the new path on this access.
  if (kind_ == Kind::kStandard && loaded_ && generation_ != containerGeneration()) {
    loaded_ = false;  // the container changed: its file is another one
  }
  if (loaded_) return;
  // Set before anything is read, so every early return below still counts as loaded, and a failed
  // read is not retried on the next access.
  loaded_ = true;
  app_.clear();
  encodedSize_.reset();
  writeBlocked_ = false;
  if (kind_ == Kind::kStandard) {
    generation_ = containerGeneration();
    std::string identifier = NSBundle::mainBundle().bundleIdentifier();
    // An empty identifier or one holding "/" (which would add directories to the file name) is
    // replaced with a fixed fallback identifier.
    if (identifier.empty() || identifier.find('/') != std::string::npos) {
      identifier = kFallbackIdentifier;
    }
    path_ = preferencesPath() + "/" + identifier + ".plist";
  }
  removeInterruptedWrites(path_);
  std::optional<std::string> setAside;
  std::error_code ec;
  if (std::filesystem::exists(path_, ec)) {
    PlistReadNotes notes;
    std::optional<PlistDictionary> stored = readStored(path_, &notes);
    if (stored) {
      app_ = std::move(*stored);
      if (notes.droppedEscapes > 0) {
        log("The user defaults file " + path_ + " held " + std::to_string(notes.droppedEscapes) +
            " escaped characters that are no characters (in " +
            settingsKeyList(notes.keysWithDroppedEscapes) +
            "); they were left out, the rest is kept");
      }
    } else {
      // An unreadable file is renamed aside rather than overwritten. If even the rename fails,
      // writes are blocked so that file is never replaced by defaults.
      std::string aside = setAsideName(path_);
      std::filesystem::rename(path_, aside, ec);
      if (ec) {
        writeBlocked_ = true;
        log("The user defaults file " + path_ + " is unreadable and could not be set aside (" +
            ec.message() + "); starting from the registered defaults without saving");
        return;
      }
      log("The user defaults file " + path_ + " is unreadable; it was set aside as " +
          settingsFileName(aside) + " and the app starts from the registered defaults");
      setAside = std::move(aside);
    }
  }
  // Runs whether or not a file existed, passing the name just set aside, or an empty text when
  // there is none.
  takeBackSetAsideLocked(setAside.value_or(""));
}

std::optional<PlistDictionary> NSUserDefaults::readStored(const std::string& path,
                                                          PlistReadNotes* notes) {
  // A file is accepted only as a dictionary that could also be written back: its binary encoding
  // within kMaxFileBytes and a plan its reader takes. Otherwise the result is nothing, and the
  // loader treats the file as unreadable.
  std::optional<PlistValue> stored = readPlistFile(path, kMaxReadBytes, notes);
  // (What the readers read is storable: their texts are UTF-8, their dates within the years.)
  if (!stored || !stored->isDictionary()) return std::nullopt;
  // What the store reads, it can write back: within the file's bound, and a file its reader
  // takes.
  const BinaryPlistPlan plan = planBinaryPlist(*stored);
  if (plan.bytes > kMaxFileBytes || !plan.readsBack()) return std::nullopt;
  return std::move(stored->asDictionary());
}

void NSUserDefaults::takeBackSetAsideLocked(const std::string& justSetAside) const {
  // Once the mark key is in the application domain, set-aside files are not read again for this
  // file.
  if (app_.contains(kAsideLookedAtKey)) return;
  const std::vector<std::string> candidates =
      setAsideCandidates(path_, kMaxReadBytes, kMaxAsideReads, justSetAside);
  if (candidates.empty()) return;
  // Looked at once: the mark is kept with the rest of the file (at the next change when
  // nothing is taken back), and a later launch does not read the same files again.
  app_[kAsideLookedAtKey] = true;
  dirty_ = true;
  for (const std::string& candidate : candidates) {
    std::optional<PlistDictionary> earlier = readStored(candidate, nullptr);
    if (!earlier) continue;
    // The current file's settings stay as they are; the set-aside file adds what it lacks.
    PlistDictionary merged = app_;
    size_t added = 0;
    for (auto& [key, value] : *earlier) {
      // try_emplace leaves existing keys untouched, so `added` counts only new keys; current {a,b}
      // plus set-aside {b,c} adds 1.
      if (merged.try_emplace(key, std::move(value)).second) ++added;
    }
    if (added == 0) continue;
    const BinaryPlistPlan plan = planBinaryPlist(PlistValue(merged));
    if (plan.bytes > kMaxFileBytes || !plan.readsBack()) continue;  // too much together
    app_ = std::move(merged);
    log("The user defaults file " + settingsFileName(candidate) +
        " that was set aside reads whole; " + std::to_string(added) +
        " settings it held and the current file did not are taken back");
    // The first candidate that adds something and still fits is written at once and ends the
    // search; later candidates are not merged.
    writeLoadedLocked();
    break;
  }
  // app_ may have changed here without encodedLocked refreshing the cache, so the cached size is
  // discarded.
  encodedSize_.reset();
}

NSUserDefaults::Encoded NSUserDefaults::encodedLocked() const {
  // Moved into a value and back: no copy of what may be megabytes.
  PlistValue domain(std::move(app_));
  Encoded encoded;
  // Writing also yields the plan, so the cached size is refreshed from the same encoding.
  encoded.bytes = writeBinaryPlist(domain, &encoded.plan);
  app_ = std::move(domain.asDictionary());
  encodedSize_ = encoded.plan.bytes;
  return encoded;
}

size_t NSUserDefaults::encodedSizeLocked() const {
  // Cached until something resets it; code that changes app_ without encoding must reset or
  // restore it, as the refusal paths do.
  if (!encodedSize_) {
    PlistValue domain(std::move(app_));
    encodedSize_ = planBinaryPlist(domain).bytes;
    app_ = std::move(domain.asDictionary());
  }
  return *encodedSize_;
}

bool NSUserDefaults::readsBack(const Encoded& encoded, size_t bound) {
  return encoded.plan.bytes <= bound && encoded.plan.readsBack();
}

// Used during a load and keeps mutex_ held for the whole write, unlike write(). It leaves dirty_
// set when blocked, refused or failed, so a later change or synchronize retries.
void NSUserDefaults::writeLoadedLocked() const {
  dirty_ = true;
  if (writeBlocked_) return;
  const Encoded encoded = encodedLocked();
  if (!readsBack(encoded, kMaxFileBytes)) return;
  // Taking a change number here means a concurrent write() holding an older number skips its file
  // rather than overwrite this one.
  const uint64_t change = ++changes_;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // Under the store's lock: the load is not done until the file holds what was taken back.
  std::lock_guard file(fileMutex_);
  if (!writeFileAtomically(path_, encoded.bytes)) {
    log("Cannot write the user defaults file " + path_);
    return;
  }
  writtenPath_ = path_;
  writtenChange_ = change;
  dirty_ = false;
}

// Precondition: `lock` holds mutex_. It is released for the disk write and held again on return. A
// file on this path already at change >= ours counts as written and is skipped; for example, if A
// holds change 5 and B holds change 6 and B writes first, A finds writtenChange_ 6 and skips.
bool NSUserDefaults::write(std::unique_lock<std::mutex>& lock, Encoded encoded) {
  dirty_ = true;
  if (writeBlocked_) return false;
  // The file is written outside the store's lock, so that reads (the main thread's, as a rule)
  // never wait for another thread's write to reach the disk. Writers take turns; each writes the
  // application domain as it was at its change, unless a later one is on disk already.
  const uint64_t change = ++changes_;
  // Copied because a reload may change path_ while the lock is released.
  const std::string path = path_;
  lock.unlock();
  bool written = false;
  {
    std::lock_guard file(fileMutex_);
    if (writtenPath_ == path && writtenChange_ >= change) {
      written = true;
    } else {
      std::error_code ec;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
      // The main thread does not wait for the disk (PropertyList.h).
      written = writeFileAtomically(path, encoded.bytes,
                                    isMainThread() ? Flush::afterRename : Flush::beforeRename);
      if (written) {
        writtenPath_ = path;
        writtenChange_ = change;
      }
    }
  }
  lock.lock();
  if (!written) {
    log("Cannot write the user defaults file " + path);
  } else if (changes_ == change) {
    dirty_ = false;  // no change since this one
  }
  return written;
}

// Stored values win over registered ones. The returned pointer points into the maps and is valid
// only while mutex_ is held and the maps are unchanged.
const PlistValue* NSUserDefaults::lookupLocked(const std::string& key) const {
  ensureLoadedLocked();
  auto it = app_.find(key);
  if (it != app_.end()) return &it->second;
  auto reg = registered_.find(key);
  if (reg != registered_.end()) return &reg->second;
  return nullptr;
}

std::optional<PlistValue> NSUserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const PlistValue* value = lookupLocked(key);
  return value ? std::optional<PlistValue>(*value) : std::nullopt;
}

NSUserDefaults::SetResult NSUserDefaults::setObject(const std::string& key, PlistValue value,
                                                    Room room) {
  // Checked before locking, so an unstorable value or a key that is not property-list text never
  // reaches the file.
  if (!value.isStorable() || !isPlistText(key)) {
    log("Attempt to set a value that cannot be stored in a property list for key " + key);
    return SetResult::notStorable;
  }
  bool changed = false;
  bool written = false;
  {
    std::unique_lock lock(mutex_);
    const PlistValue* current = lookupLocked(key);
    // Compared with the effective value, registered defaults included: storing a value equal to
    // the registered one notifies no one but is still written.
    changed = !current || *current != value;
    auto it = app_.find(key);
    // The same value already stored returns at once, unless an earlier write failed, in which case
    // the file is written again.
    if (it != app_.end() && it->second == value && !dirty_) return SetResult::stored;
    const size_t sizeBefore = encodedSizeLocked();
    std::optional<PlistValue> before;
    if (it != app_.end()) before = std::move(it->second);
    app_[key] = std::move(value);
    Encoded encoded = encodedLocked();
    // The person's room ends at kPersonRoomBytes, but a change that makes the file no larger is
    // taken (a file an earlier version filled past it can be emptied).
    const size_t bound =
        room == Room::person && encoded.plan.bytes > sizeBefore ? kPersonRoomBytes : kMaxFileBytes;
    if (!readsBack(encoded, bound)) {
      // Refused before anything is written: the key keeps what it held.
      if (before) {
        app_[key] = std::move(*before);
      } else {
        app_.erase(key);
      }
      // The size cached before the change is restored, because encodedLocked replaced it with the
      // refused encoding's size.
      encodedSize_ = sizeBefore;
      log("The value for key " + key + " is not stored: " +
          whyNot(encoded, bound,
                 room == Room::person ? "the settings a person keeps" : "the file"));
      return SetResult::noRoom;
    }
    // write() releases mutex_ during the disk write. Observers are notified only after this block,
    // so they run with no store lock held.
    written = write(lock, std::move(encoded));
  }
  if (changed) notify({key});
  return written ? SetResult::stored : SetResult::notWritten;
}

NSUserDefaults::SetResult NSUserDefaults::removeObjectForKey(const std::string& key) {
  bool changed = false;
  bool written = false;
  {
    std::unique_lock lock(mutex_);
    ensureLoadedLocked();
    auto it = app_.find(key);
    if (it == app_.end()) {
      // Nothing to remove; a file behind the memory (a failed write) is written now.
      if (!dirty_) return SetResult::stored;
      // dirty_ means an earlier write failed, so removing a missing key retries writing the file.
      return writeCheckedLocked(lock) ? SetResult::stored : SetResult::notWritten;
    }
    const size_t sizeBefore = encodedSizeLocked();
    PlistValue removed = std::move(it->second);
    app_.erase(it);
    Encoded encoded = encodedLocked();
    // Checked as every write is: a file the reader would refuse is never written.
    if (!readsBack(encoded, kMaxFileBytes)) {
      app_.emplace(key, std::move(removed));
      encodedSize_ = sizeBefore;
      log("The key " + key + " is not removed: " + whyNot(encoded, kMaxFileBytes, "the file"));
      return SetResult::noRoom;
    }
    // After removal a registered default may show through. Observers are told only when the
    // effective value differs, so removing a key equal to its registered default notifies no one.
    const PlistValue* after = lookupLocked(key);
    changed = !after || *after != removed;
    written = write(lock, std::move(encoded));
  }
  if (changed) notify({key});
  return written ? SetResult::stored : SetResult::notWritten;
}

bool NSUserDefaults::writeCheckedLocked(std::unique_lock<std::mutex>& lock) {
  Encoded encoded = encodedLocked();
  if (!readsBack(encoded, kMaxFileBytes)) {
    log("The user defaults file " + path_ +
        " is not written: " + whyNot(encoded, kMaxFileBytes, "the file"));
    return false;
  }
  return write(lock, std::move(encoded));
}

// Size is reported first; a file within the bound is explained by nesting depth and read cost
// instead.
std::string NSUserDefaults::whyNot(const Encoded& encoded, size_t bound, const char* whose) {
  if (encoded.plan.bytes > bound) {
    return "the user defaults file would hold " + std::to_string(encoded.plan.bytes) +
           " bytes, over the " + std::to_string(bound) + "-byte bound of " + whose;
  }
  return "the user defaults file would not read back (its values nested " +
         std::to_string(encoded.plan.depth) + " deep, costing " +
         std::to_string(encoded.plan.readCost) + " bytes to read)";
}

size_t NSUserDefaults::storedBytesOfKeysWithPrefix(std::string_view prefix) const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return bytesOfKeysWithPrefixLocked(prefix, nullptr, nullptr);
}

size_t NSUserDefaults::storedBytesOfKeysWithPrefixIf(std::string_view prefix,
                                                     const std::string& key,
                                                     const PlistValue& value) const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return bytesOfKeysWithPrefixLocked(prefix, &key, &value);
}

// Sums the entry bytes of keys starting with prefix, optionally as if changedKey held
// changedValue: its stored entry is skipped and the new one counted. lower_bound plus starts_with
// walks only the contiguous run of prefixed keys in the ordered map.
size_t NSUserDefaults::bytesOfKeysWithPrefixLocked(std::string_view prefix,
                                                   const std::string* changedKey,
                                                   const PlistValue* changedValue) const {
  // Equal texts are written once: the second one's entry only refers to the first.
  std::unordered_set<std::string_view> texts;
  size_t bytes = 0;
  auto count = [&](const std::string& key, const PlistValue& value) {
    const bool shared = value.isString() && !texts.insert(value.asString()).second;
    bytes += binaryPlistEntrySize(key, value, shared);
  };
  for (auto it = app_.lower_bound(std::string(prefix));
       it != app_.end() && it->first.starts_with(prefix); ++it) {
    if (changedKey != nullptr && it->first == *changedKey) continue;
    count(it->first, it->second);
  }
  // The changed key counts only if it has the prefix. It is counted after the stored keys, so a
  // text it repeats counts as shared.
  if (changedKey != nullptr && changedKey->starts_with(prefix)) count(*changedKey, *changedValue);
  return bytes;
}

bool NSUserDefaults::boolForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  if (!v) return false;
  switch (v->type()) {
    case PlistType::kBool:
      return v->asBool();
    case PlistType::kInteger:
      return v->asInt() != 0;
    case PlistType::kReal:
      return v->asDouble() != 0.0;
    case PlistType::kString: {
      std::string_view s = v->asString();
      // Yes, true, no and false are matched in any ASCII case. Other text uses its leading
      // integer, so "2x" is true and "0.9" is false.
      if (equalsIgnoringCase(s, "yes") || equalsIgnoringCase(s, "true")) return true;
      if (equalsIgnoringCase(s, "no") || equalsIgnoringCase(s, "false")) return false;
      return leadingInteger(s) != 0;
    }
    default:
      return false;
  }
}

int64_t NSUserDefaults::integerForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  if (!v) return 0;
  switch (v->type()) {
    case PlistType::kBool:
      return v->asBool() ? 1 : 0;
    case PlistType::kInteger:
      return v->asInt();
    case PlistType::kReal: {
      double d = v->asDouble();
      if (std::isnan(d)) return 0;
      // Reals out of int64 range saturate, so 1e19 gives INT64_MAX. In-range reals truncate toward
      // zero, so -2.7 gives -2.
      if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
      if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    case PlistType::kString:
      return leadingInteger(v->asString());
    default:
      return 0;
  }
}

double NSUserDefaults::doubleForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  if (!v) return 0;
  switch (v->type()) {
    case PlistType::kBool:
      return v->asBool() ? 1.0 : 0.0;
    case PlistType::kInteger:
    case PlistType::kReal:
      return v->asDouble();
    case PlistType::kString:
      return leadingDouble(v->asString());
    default:
      return 0;
  }
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  if (!v) return std::nullopt;
  if (v->isString()) return v->asString();
  // Numbers and booleans come back as their description text; any other type gives nothing.
  if (v->isNumber() || v->isBool()) return v->description();
  return std::nullopt;
}

std::optional<PlistArray> NSUserDefaults::arrayForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  return v ? v->tryArray() : std::nullopt;
}

std::optional<PlistDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  return v ? v->tryDictionary() : std::nullopt;
}

std::optional<PlistData> NSUserDefaults::dataForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  return v ? v->tryData() : std::nullopt;
}

std::optional<NSDate> NSUserDefaults::dateForKey(const std::string& key) const {
  std::optional<PlistValue> v = objectForKey(key);
  return v ? v->tryDate() : std::nullopt;
}

// Each key's effective value is compared before and after registering, so a default hidden by a
// stored value notifies no one.
void NSUserDefaults::registerDefaults(const PlistDictionary& defaults) {
  std::vector<std::string> changed;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults) {
      const PlistValue* current = lookupLocked(key);
      std::optional<PlistValue> before =
          current ? std::optional<PlistValue>(*current) : std::nullopt;
      registered_[key] = value;
      const PlistValue* after = lookupLocked(key);
      if (!after || before != *after) changed.push_back(key);
    }
  }
  if (!changed.empty()) notify(changed);
}

PlistDictionary NSUserDefaults::dictionaryRepresentation() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  // Stored values overwrite registered ones key by key, giving the effective view.
  PlistDictionary all = registered_;
  for (const auto& [key, value] : app_) all[key] = value;
  return all;
}

PlistDictionary NSUserDefaults::persistentDomain() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return app_;
}

// Returns false when the pending write is refused, fails or is blocked, because each of those
// leaves dirty_ set.
bool NSUserDefaults::synchronize() {
  std::unique_lock lock(mutex_);
  ensureLoadedLocked();
  if (dirty_) writeCheckedLocked(lock);
  return !dirty_;
}

std::string NSUserDefaults::filePath() const {
  std::lock_guard lock(mutex_);
  ensureLoadedLocked();
  return path_;
}

ObserverToken NSUserDefaults::observeKey(const std::string& key, std::function<void()> onChange) {
  auto observer = std::make_shared<Observer>();
  observer->key = key;
  observer->block = std::move(onChange);
  {
    std::lock_guard lock(observers_->mutex);
    observers_->list.push_back(observer);
  }
  std::weak_ptr<Observers> weak = observers_;
  // The closure keeps the observer alive but holds the list only weakly; cancelling after the
  // store is gone just clears alive.
  return ObserverToken([weak, observer] {
    observer->alive = false;
    if (auto observers = weak.lock()) {
      std::lock_guard lock(observers->mutex);
      std::erase(observers->list, observer);
    }
  });
}

// Matching observers are copied out under the list lock and called after it is released, so a
// block may observe or cancel without deadlock. alive is checked at call time, so observers
// cancelled in between are skipped.
void NSUserDefaults::notify(const std::vector<std::string>& changedKeys) {
  std::vector<std::shared_ptr<Observer>> due;
  {
    std::lock_guard lock(observers_->mutex);
    for (const auto& observer : observers_->list) {
      if (std::find(changedKeys.begin(), changedKeys.end(), observer->key) != changedKeys.end()) {
        due.push_back(observer);
      }
    }
  }
  for (const auto& observer : due) {
    if (observer->alive) observer->block();
  }
}

}  // namespace platform
