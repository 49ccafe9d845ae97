// The user defaults: the app's small persistent settings and state.
//
// Models NSUserDefaults with two domains: the registration domain (registerDefaults, kept in
// memory only) and the application domain (what the app sets), which wins. The application
// domain is a property list in the data container, Library/Preferences/<bundle identifier>.plist
// (Container.h, NSBundle.h), rewritten atomically (temporary file + rename) after every change,
// so values survive the process: a set returns once the file holds it (a set on the main thread
// does not wait for the disk's flush: PropertyList.h). The file is written outside the store's
// lock, so reading never waits for a write to reach the disk. A file that cannot be read as a
// dictionary is set aside under the day it was found ("<file>.corrupt-20270115", then
// "<file>.corrupt-20270115-2", …; never overwritten), one console line says so, and the app
// starts from its registered defaults.
// The file is at most kMaxFileBytes, a bound for memory far above what the app keeps there
// (settings, lists of places, a person's notes, which have a smaller bound of their own so that
// they never take the room of the rest; files of earlier versions, bounded at 16 MB, always
// leave room too): the reader takes every file up to that size, so whatever the store writes
// reads back; a change that would make the file larger is refused before anything is written
// (the key keeps what it held, one console line says so), so that no value can make the
// settings unreadable.
// Every change tells what became of it (SetResult): in the file, refused (nothing changed), or
// kept in memory only because the file could not be written (a later change, or synchronize,
// writes it with the rest). Whoever sets a value that a person made, or that later decisions
// rest on, looks at the answer: a setting never fails silently.
//
// Typed reads coerce as the platform does (absent → false / 0 / 0.0 / nothing):
//   boolForKey:    Boolean; integer ≠ 0; real ≠ 0; text "YES"/"true" (any case) → true,
//                  "NO"/"false" → false, other texts by their leading integer ≠ 0; else false.
//   integerForKey: integer; Boolean 1/0; real truncated toward zero (clamped, NaN → 0); text by
//                  its leading integer ("12abc" → 12, "abc" → 0); else 0.
//   doubleForKey:  real; integer; Boolean 1/0; text by its leading decimal number in ASCII
//                  ("1.5x" → 1.5, whatever the locale); else 0.
//   stringForKey:  text; a number or Boolean as its description ("12", "1.5", "1"); else nothing.
//   array/dictionary/data/dateForKey: that kind only; else nothing.
// Key observation: observeKey calls its block after a change of what the key reads (a set,
// a removal or a registration that changes the value); setting the value it already has calls
// nothing. Blocks run on the writer's thread after the store's lock is released; a block
// removed (token destroyed) before its turn is not called. A removal on another thread does not
// wait for a block that is already running.
// The standard instance is one object for the whole process. It loads lazily and follows the
// container: after setContainerHome or a reset it reloads from the (new) container on next use.
// Not modelled: the argument, global and volatile domains, forced (managed) values
// (objectIsForcedForKey is always false), suites, cross-process change notifications, URLs.
// Thread contract: any thread (internally locked).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

class NSUserDefaults final {
 public:
  static NSUserDefaults& standardUserDefaults();
  // Test-only: the standard instance forgets what it holds in memory (values, registered
  // defaults, observers) and reloads from the container on next use, as a new process would.
  static void resetStandardUserDefaults();

  // A store over a file of its own (not the container's).
  explicit NSUserDefaults(std::string plistPath);
  ~NSUserDefaults();
  NSUserDefaults(const NSUserDefaults&) = delete;
  NSUserDefaults& operator=(const NSUserDefaults&) = delete;

  // The largest file of the application domain.
  static constexpr size_t kMaxFileBytes = 20 * 1024 * 1024;

  // What became of a change (a set or a removal).
  enum class SetResult {
    stored,       // the file holds it
    notStorable,  // refused, nothing changed: a date beyond the year 9999, a text that is not
                  // UTF-8 (PlistValue::isStorable)
    noRoom,       // refused, nothing changed: the file would grow past kMaxFileBytes
    notWritten,   // kept in memory, but the file could not be written (it keeps what it held)
  };

  std::optional<PlistValue> objectForKey(const std::string& key) const;
  // Sets a value in the application domain. A value that cannot be stored (a date beyond the
  // year 9999, a text that is not UTF-8; PlistValue::isStorable), or that would make the file
  // larger than kMaxFileBytes, is refused with one console line; so is a failed write.
  SetResult setObject(const std::string& key, PlistValue value);
  SetResult removeObjectForKey(const std::string& key);

  bool boolForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<PlistArray> arrayForKey(const std::string& key) const;
  std::optional<PlistDictionary> dictionaryForKey(const std::string& key) const;
  std::optional<PlistData> dataForKey(const std::string& key) const;
  std::optional<NSDate> dateForKey(const std::string& key) const;

  SetResult setBool(const std::string& key, bool value) {
    return setObject(key, PlistValue(value));
  }
  SetResult setInteger(const std::string& key, int64_t value) {
    return setObject(key, PlistValue(value));
  }
  SetResult setDouble(const std::string& key, double value) {
    return setObject(key, PlistValue(value));
  }
  SetResult setString(const std::string& key, std::string value) {
    return setObject(key, PlistValue(std::move(value)));
  }

  // The bytes that the application domain's keys starting with `prefix`, with their values,
  // take in the file (linear in their size).
  size_t storedBytesOfKeysWithPrefix(std::string_view prefix) const;

  // Adds (or replaces) values of the registration domain; other registered keys stay.
  void registerDefaults(const PlistDictionary& defaults);
  // Every key the store answers for: registered defaults overlaid by the application domain.
  PlistDictionary dictionaryRepresentation() const;
  // The application domain only (what is stored in the file).
  PlistDictionary persistentDomain() const;
  bool objectIsForcedForKey(const std::string&) const { return false; }

  // Writes any change not yet on disk (after a failed write). True when the file is current.
  bool synchronize();

  [[nodiscard]] ObserverToken observeKey(const std::string& key, std::function<void()> onChange);

  // The file of the application domain (for the standard instance: in the current container).
  std::string filePath() const;

 private:
  struct Observer;
  struct Observers;
  enum class Kind { kStandard, kOwnFile };
  NSUserDefaults(Kind kind, std::string path);

  // The value `key` reads (application domain, else registration domain), or nullptr.
  // REQUIRES: mutex_ held; the pointer lives until the next change.
  const PlistValue* lookupLocked(const std::string& key) const;
  void ensureLoadedLocked() const;
  // The XML form of the application domain. REQUIRES: mutex_ held.
  std::string encodedLocked();
  // Writes the application domain, in its XML form `encoded`, to its file after a change; true
  // when the file holds it. REQUIRES: `lock` holds mutex_; it is let go during the write and
  // held again at the end.
  bool write(std::unique_lock<std::mutex>& lock, std::string encoded);
  void unload();
  void notify(const std::vector<std::string>& changedKeys);

  // Constant after construction.
  const Kind kind_;
  const std::shared_ptr<Observers> observers_;

  // Guarded by mutex_ (mutable: reads load lazily).
  mutable std::mutex mutex_;
  mutable std::string path_;
  mutable bool loaded_ = false;
  mutable uint64_t generation_ = 0;
  mutable bool writeBlocked_ = false;  // the file could not be set aside: never overwrite it
  mutable PlistDictionary app_;
  PlistDictionary registered_;
  bool dirty_ = false;
  uint64_t changes_ = 0;  // counts the changes written (or to be written)

  // Guarded by fileMutex_ (taken without mutex_ held): the writes of the file, one at a time, and
  // the last change on disk.
  std::mutex fileMutex_;
  std::string writtenPath_;
  uint64_t writtenChange_ = 0;
};

}  // namespace platform
