// The user defaults: the app's small persistent settings and state.
//
// Models NSUserDefaults with two domains: the registration domain (registerDefaults, kept in
// memory only) and the application domain (what the app sets), which wins. The application
// domain is a property list in the data container, Library/Preferences/<bundle identifier>.plist
// (Container.h, NSBundle.h), in the binary form, as the platform's own defaults write it: it
// holds any text, and standard readers (the platform's, Python's plistlib) read every value as
// it was (BinaryPropertyList.h). A file of an earlier version, in the XML form (its escapes of
// characters XML cannot hold included, XmlPropertyList.h), is read as it is and written in the
// binary form at the next change. The file is rewritten atomically (temporary file + rename)
// after every change, so values survive the process: a set returns once the file holds it (a
// set on the main thread does not wait for the disk's flush: PropertyList.h). The file is
// written outside the store's lock, so reading never waits for a write to reach the disk. Equal
// texts, numbers and data are written once in the file and held once in memory, as the
// platform's own defaults and Python's plistlib write them (BinaryPropertyList.h), so a file of
// shared values is written back at the size it was.
// What the store reads, it can write back; what it writes, it reads. A file is read when it
// holds a dictionary, is at most kMaxReadBytes (an earlier version wrote shared values out one
// by one), reads within its cost (PlistReadCost.h: memory linear in the file's size) and, as the
// store would write it, takes at most kMaxFileBytes and reads back. Every write is checked
// against the same bounds before anything is written, a removal too: a change whose file would
// not read back is refused (SetResult::noRoom), the key keeps what it held, one console line
// says so. An escape of no character in a file of an earlier version's XML form is left out
// (XmlPropertyList.h) and one console line names the keys; the rest is kept.
// A file that cannot be read so is set aside under the day it was found
// ("<file>.corrupt-20270115", then "<file>.corrupt-20270115-2", …; never overwritten;
// SetAsideSettings.h), one console line says so, and the app starts from its registered
// defaults.
// Taking a set-aside file back: a version that cannot read a file sets it aside and starts
// afresh, so the newest set-aside file this version reads may hold what the person had. When
// the current file (or, after a set-aside, nothing) does not yet say the set-aside files were
// looked at (the key "settings-set-aside-files-looked-at"), the load looks at them: the newest
// three of at most kMaxReadBytes each, newest first (SetAsideSettings.h), the file set aside by
// this load aside. The first that this store reads whole (as above) and that holds a key the
// current settings lack is taken back: the current settings keep every value they hold (newer
// changes are never overwritten) and gain those keys, when the two together still fit the
// file's bound; the file is written at once, one console line says so, and the set-aside file
// stays where it is. The mark that they were looked at is kept in the file (with the next
// change when nothing was taken back), so a later load reads none of them again; a later
// set-aside starts a file without the mark.
// Room: the file is at most kMaxFileBytes, a bound for memory. Each change names whose room it
// takes (Room). What a person, or the guide in use, can grow (notes, lists of places, filters,
// choices) may fill the file up to kPersonRoomBytes; a change of the person's room that would
// make the file larger than that (and larger than it was) is refused. The rest is the app's own:
// its bookkeeping (the update engine's state, what an update check learned) is small and
// bounded, and always has room, however full a person made the settings. Notes have a smaller
// bound of their own inside the person's room (PlaceNote.h). A file an earlier version wrote
// (bounded at 20 MiB in the XML form, which takes at most twice as much in the binary form)
// always leaves the app's keys room too. A change that would pass its bound is refused before
// anything is written (the key keeps what it held, one console line says so), so that no value
// can make the settings unreadable.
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

#include "platform/foundation/BinaryPropertyList.h"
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

  // The largest file of the application domain: twice the 20 MiB the XML file of an earlier
  // version could take (a text of ASCII letters and one other character takes two bytes a
  // letter in UTF-16), and the app's own room, so that such a file is read and written whole.
  static constexpr size_t kMaxFileBytes = 42 * 1024 * 1024;
  // The largest file read: twice that, for a file of shared values that an earlier version wrote
  // out one by one (it is written back within kMaxFileBytes).
  static constexpr size_t kMaxReadBytes = 2 * kMaxFileBytes;
  // What the settings a person, or the guide in use, grows may fill (Room::person).
  static constexpr size_t kPersonRoomBytes = 19 * 1024 * 1024;
  // What the app's own keys (Room::app) take at most together, well within the rest of 20 MiB.
  static constexpr size_t kAppRoomBytes = 1024 * 1024;
  static_assert(kPersonRoomBytes + kAppRoomBytes <= 20 * 1024 * 1024);

  // Whose room a change takes.
  enum class Room {
    person,  // what a person, or the guide in use, can grow: notes, lists of places, filters,
             // choices and switches; the file may hold at most kPersonRoomBytes after it (unless
             // the change does not make the file larger)
    app,     // the app's own bookkeeping (the update engine's state and what its checks
             // learned): each value small and bounded, all of them within kAppRoomBytes, so
             // they always fit; the file may hold at most kMaxFileBytes after it
  };

  // What became of a change (a set or a removal).
  enum class SetResult {
    stored,       // the file holds it
    notStorable,  // refused, nothing changed: a date beyond the year 9999, a text that is not
                  // UTF-8 (PlistValue::isStorable)
    noRoom,       // refused, nothing changed: the file would grow past the change's room (or
                  // would not read back: values nested or shared past the reader's bounds)
    notWritten,   // kept in memory, but the file could not be written (it keeps what it held)
  };

  // Why a change was not stored, in a few words for a console line or a technical message:
  // "the settings cannot hold the value", "the settings are full", "the settings file could not
  // be written" ("stored" for a change that was).
  static const char* reason(SetResult result);

  std::optional<PlistValue> objectForKey(const std::string& key) const;
  // Sets a value in the application domain, in `room`. A value that cannot be stored (a date
  // beyond the year 9999, a text that is not UTF-8; PlistValue::isStorable), or that would make
  // the file larger than its room allows, is refused with one console line; so is a failed write.
  SetResult setObject(const std::string& key, PlistValue value, Room room = Room::person);
  SetResult removeObjectForKey(const std::string& key);

  bool boolForKey(const std::string& key) const;
  int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<PlistArray> arrayForKey(const std::string& key) const;
  std::optional<PlistDictionary> dictionaryForKey(const std::string& key) const;
  std::optional<PlistData> dataForKey(const std::string& key) const;
  std::optional<NSDate> dateForKey(const std::string& key) const;

  SetResult setBool(const std::string& key, bool value, Room room = Room::person) {
    return setObject(key, PlistValue(value), room);
  }
  SetResult setInteger(const std::string& key, int64_t value, Room room = Room::person) {
    return setObject(key, PlistValue(value), room);
  }
  SetResult setDouble(const std::string& key, double value, Room room = Room::person) {
    return setObject(key, PlistValue(value), room);
  }
  SetResult setString(const std::string& key, std::string value, Room room = Room::person) {
    return setObject(key, PlistValue(std::move(value)), room);
  }

  // The bytes that the application domain's keys starting with `prefix`, with their values,
  // take in the file at most (binaryPlistEntrySize, equal texts among them counted once; linear
  // in their size).
  size_t storedBytesOfKeysWithPrefix(std::string_view prefix) const;
  // The same, were `key` to hold `value`.
  size_t storedBytesOfKeysWithPrefixIf(std::string_view prefix, const std::string& key,
                                       const PlistValue& value) const;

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

  // The application domain in its file's form, with what the writer says of it.
  struct Encoded {
    std::string bytes;
    BinaryPlistPlan plan;
  };

  // The value `key` reads (application domain, else registration domain), or nullptr.
  // REQUIRES: mutex_ held; the pointer lives until the next change.
  const PlistValue* lookupLocked(const std::string& key) const;
  void ensureLoadedLocked() const;
  // The application domain of a file, when the store reads it (the header's bounds).
  static std::optional<PlistDictionary> readStored(const std::string& path, PlistReadNotes* notes);
  // Looks at the set-aside files, and takes the first that reads back (the header's rule).
  // REQUIRES: mutex_ held; during the load.
  void takeBackSetAsideLocked(const std::string& justSetAside) const;
  // Writes the application domain during the load, under the store's lock. REQUIRES: mutex_ held.
  void writeLoadedLocked() const;
  // The file's form of the application domain. REQUIRES: mutex_ held.
  Encoded encodedLocked() const;
  // The size of that form now. REQUIRES: mutex_ held.
  size_t encodedSizeLocked() const;
  // Whether the file is within `bound` and its reader takes it.
  static bool readsBack(const Encoded& encoded, size_t bound);
  // Why a file is not written, for a console line.
  static std::string whyNot(const Encoded& encoded, size_t bound, const char* whose);
  // Writes the application domain, in its file's form `encoded`, to its file after a change; true
  // when the file holds it. REQUIRES: `lock` holds mutex_; it is let go during the write and
  // held again at the end.
  bool write(std::unique_lock<std::mutex>& lock, Encoded encoded);
  // Encodes, checks and writes the application domain as it is. REQUIRES: as write.
  bool writeCheckedLocked(std::unique_lock<std::mutex>& lock);
  size_t bytesOfKeysWithPrefixLocked(std::string_view prefix, const std::string* changedKey,
                                     const PlistValue* changedValue) const;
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
  mutable std::optional<size_t> encodedSize_;  // of app_, once known
  PlistDictionary registered_;
  mutable bool dirty_ = false;
  mutable uint64_t changes_ = 0;  // counts the changes written (or to be written)

  // Guarded by fileMutex_ (taken without mutex_ held, or with it held during a load; no one
  // waits for mutex_ while holding it): the writes of the file, one at a time, and the last
  // change on disk.
  mutable std::mutex fileMutex_;
  mutable std::string writtenPath_;
  mutable uint64_t writtenChange_ = 0;
};

}  // namespace platform
