// Property-list values and files.
//
// Models the platform's property-list object graph (NSNumber, NSString, NSDate, NSData, NSArray,
// NSDictionary) as one value type, PlistValue, and reads property-list files in the XML form
// (our own code over expat, XmlPropertyList.h) and the binary form (our own code,
// BinaryPropertyList.h); the files written here take the XML form (the user defaults write the
// binary one).
// A value's text or data is held once however often the value is copied: copies share it (it
// never changes), so a binary file whose references share one object reads as one copy in
// memory. Arrays and dictionaries are copied with the value, as the platform's are.
// Property-list files are outside input (a container's files can be damaged, bundles are
// shipped): bytes are checked before they are read. At most kMaxPlistBytes; a file that starts
// as a binary list is read by the strict binary reader; any other must hold no NUL byte and be
// well-formed XML of the property-list form. Reading costs memory linear in the file's size
// (PlistReadCost.h): a file whose values would cost more reads as nothing.
// Not modelled: the OpenStep form (see NSBundle.h for string tables), UID (keyed-archive)
// values, unsigned integers above INT64_MAX (they read as their 64-bit pattern).
// Dates in files carry whole seconds and lie in the years 0 to 9999; texts (and keys) must be
// valid UTF-8, and hold any character (XmlPropertyList.h escapes what XML cannot hold); see
// isStorable().
// Thread contract: values are plain values (copies sharing a text may live on different
// threads); the file functions may run on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

inline constexpr size_t kMaxPlistBytes = 8 * 1024 * 1024;

class PlistValue;
using PlistArray = std::vector<PlistValue>;
// Keys in code-point order (std::string's order on UTF-8 text).
using PlistDictionary = std::map<std::string, PlistValue>;
using PlistData = std::vector<uint8_t>;

enum class PlistType { kBool, kInteger, kReal, kString, kDate, kData, kArray, kDictionary };

// A text or data of a value: never changed once made, shared by the value's copies. Empty
// without an allocation.
template <typename T>
class SharedPayload {
 public:
  SharedPayload() = default;
  explicit SharedPayload(T value)
      : held_(value.empty() ? nullptr : std::make_shared<const T>(std::move(value))) {}
  const T& get() const { return held_ ? *held_ : empty(); }
  bool operator==(const SharedPayload& other) const {
    return held_ == other.held_ || get() == other.get();
  }

 private:
  static const T& empty() {
    static const T kEmpty;
    return kEmpty;
  }
  std::shared_ptr<const T> held_;
};

// An array or dictionary of a value, on the heap (so that a value takes a few words whatever
// it holds) and copied with it. Empty without an allocation.
template <typename T>
class BoxedContainer {
 public:
  BoxedContainer() = default;
  explicit BoxedContainer(T value)
      : held_(value.empty() ? nullptr : std::make_unique<T>(std::move(value))) {}
  BoxedContainer(const BoxedContainer& other)
      : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
  BoxedContainer& operator=(const BoxedContainer& other) {
    if (this != &other) held_ = other.held_ ? std::make_unique<T>(*other.held_) : nullptr;
    return *this;
  }
  BoxedContainer(BoxedContainer&&) noexcept = default;
  BoxedContainer& operator=(BoxedContainer&&) noexcept = default;
  ~BoxedContainer() = default;

  const T& get() const { return held_ ? *held_ : empty(); }
  T& get() {
    if (!held_) held_ = std::make_unique<T>();
    return *held_;
  }
  bool operator==(const BoxedContainer& other) const { return get() == other.get(); }

 private:
  static const T& empty() {
    static const T kEmpty;
    return kEmpty;
  }
  std::unique_ptr<T> held_;
};

class PlistValue {
 public:
  // A default value is the Boolean false (so that dictionaries can use operator[]).
  PlistValue() : value_(false) {}
  PlistValue(bool v) : value_(v) {}
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) PlistValue(T v)
      : value_(static_cast<int64_t>(v)) {}
  PlistValue(double v) : value_(v) {}
  PlistValue(const char* v) : value_(Text(std::string(v))) {}
  PlistValue(std::string_view v) : value_(Text(std::string(v))) {}
  PlistValue(std::string v) : value_(Text(std::move(v))) {}
  PlistValue(NSDate v) : value_(v) {}
  PlistValue(PlistData v) : value_(Data(std::move(v))) {}
  PlistValue(PlistArray v) : value_(Array(std::move(v))) {}
  PlistValue(PlistDictionary v) : value_(Dictionary(std::move(v))) {}

  PlistType type() const { return static_cast<PlistType>(value_.index()); }
  bool isBool() const { return type() == PlistType::kBool; }
  bool isInteger() const { return type() == PlistType::kInteger; }
  bool isReal() const { return type() == PlistType::kReal; }
  // An integer or a real.
  bool isNumber() const { return isInteger() || isReal(); }
  bool isString() const { return type() == PlistType::kString; }
  bool isDate() const { return type() == PlistType::kDate; }
  bool isData() const { return type() == PlistType::kData; }
  bool isArray() const { return type() == PlistType::kArray; }
  bool isDictionary() const { return type() == PlistType::kDictionary; }

  // Strict accessors. REQUIRES: the value has that type (otherwise std::logic_error).
  bool asBool() const;
  int64_t asInt() const;
  double asDouble() const;  // REQUIRES: isNumber(); an integer converts
  const std::string& asString() const;
  NSDate asDate() const;
  const PlistData& asData() const;
  const PlistArray& asArray() const;
  const PlistDictionary& asDictionary() const;
  PlistArray& asArray();
  PlistDictionary& asDictionary();

  // Strict tries: the value when it has that type, nothing otherwise (no coercion between
  // kinds, except that tryDouble also answers for an integer).
  std::optional<bool> tryBool() const;
  std::optional<int64_t> tryInt() const;
  std::optional<double> tryDouble() const;
  std::optional<std::string> tryString() const;
  std::optional<NSDate> tryDate() const;
  std::optional<PlistData> tryData() const;
  std::optional<PlistArray> tryArray() const;
  std::optional<PlistDictionary> tryDictionary() const;

  // For a dictionary: the value under `key`, or nullptr (also when this is not a dictionary).
  const PlistValue* find(const std::string& key) const;

  // True when the value can be written to a file (every date and text inside is as above).
  bool isStorable() const;

  // The platform's printed description of the value (what a console print of it shows):
  // 1 / 0 for Booleans, numbers in shortest form, texts as they are (quoted inside containers
  // when they hold anything but letters, digits, "_", "." and "/"), dates as
  // "2027-01-15 08:00:00 +0000", data as "<0a1b2c>", arrays as "(\n    a,\n    b\n)" and
  // dictionaries as "{\n    key = value;\n}", nested levels indented by four more spaces.
  std::string description() const;

  bool operator==(const PlistValue& other) const { return value_ == other.value_; }

 private:
  using Text = SharedPayload<std::string>;
  using Data = SharedPayload<PlistData>;
  using Array = BoxedContainer<PlistArray>;
  using Dictionary = BoxedContainer<PlistDictionary>;

  std::string describe(int indent, bool nested) const;

  std::variant<bool, int64_t, double, Text, NSDate, Data, Array, Dictionary> value_;
};

// What a reader left out of a file it read otherwise whole: escapes that name no character in a
// text of the XML form (XmlPropertyList.h), with the top-level keys whose entries held them.
struct PlistReadNotes {
  size_t droppedEscapes = 0;
  std::vector<std::string> keysWithDroppedEscapes;  // the first 16
};

// Parses a property list from memory. Nothing when the bytes are not a well-formed property
// list in the XML or the binary form, or fail the checks above (with `maxBytes` for the size: a
// reader whose writer bounds its files otherwise, as the user defaults do, names its own bound).
// `notes`, when given, is set to what was left out.
std::optional<PlistValue> readPlist(std::string_view bytes, size_t maxBytes = kMaxPlistBytes,
                                    PlistReadNotes* notes = nullptr);
// Reads a property-list file. Nothing when it is missing, larger than `maxBytes` or unreadable.
std::optional<PlistValue> readPlistFile(const std::string& path, size_t maxBytes = kMaxPlistBytes,
                                        PlistReadNotes* notes = nullptr);
// The XML form of a value. Nothing when !value.isStorable().
std::optional<std::string> toXmlPlist(const PlistValue& value);
// When a file written atomically is flushed to the disk. `beforeRename`: the temporary file is
// flushed, then renamed over the path, so the new file survives a power cut as soon as the
// write returns (the caller waits for the disk, tens to hundreds of milliseconds while other
// work floods it). `afterRename` (for the main thread): the write returns once the file is
// renamed into place and a background thread flushes it right after; a kill of the process
// finds the new file all the same (the rename is atomic and the data is in the system's
// cache); only a power cut in that moment may find the old one (or, on a file system that does
// not write a replacing rename's data first, as ext4 does, an empty file).
enum class Flush { beforeRename, afterRename };
// Writes the XML form to `path` atomically: a temporary file in the same folder is written and
// renamed over `path`, so readers see the old or the new file, never a mix. False (and `path`
// untouched) when the value is not storable or the write fails.
bool writePlistFileAtomically(const std::string& path, const PlistValue& value,
                              Flush flush = Flush::beforeRename);
// Writes bytes to `path` the same atomic way (FileReplacement.h, which files made otherwise
// use). Shared by the stand-in's file writers.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         Flush flush = Flush::beforeRename);
// The flush of the main thread's writes, on the thread of its own: waits until those asked for
// so far are done (tests).
void waitForPendingFlushes();
// Removes the temporary files that atomic writes of `path` by another process left (a process
// killed between writing and renaming): "<name>.tmp-<pid>-<n>" beside it, and the files named
// after those (a journal). For the owner of the file, before its first read.
void removeInterruptedWrites(const std::string& path);

}  // namespace platform
