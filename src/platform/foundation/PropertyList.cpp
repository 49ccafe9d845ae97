/*
 * Implements PlistValue's typed access and printed description, bounded file reading and atomic
 * writing. Strict accessors throw std::logic_error through wrongType on a kind mismatch; each try*
 * checks the kind first and so never throws. readPlistFile loads the bytes and hands them to
 * readPlist, which refuses empty or oversized input and picks the binary or XML reader. Writes go
 * through FileReplacement; with Flush::afterRename the committed path is queued on the shared
 * Flusher, whose single thread fsyncs paths in order and which waitForPendingFlushes waits on.
 */
#include "platform/foundation/PropertyList.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/XmlPropertyList.h"

namespace platform {
namespace {

// Every strict accessor reports a mismatch this way, e.g. asInt on a text throws "PlistValue is
// not an integer".
[[noreturn]] void wrongType(const char* wanted) {
  throw std::logic_error(std::string("PlistValue is not ") + wanted);
}

std::string plistNumberText(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  if (ec != std::errc()) return "nan";
  return std::string(buf, end);
}

// Empty text is not plain, so inside a container it prints quoted as a pair of quotes; any other
// character, such as a space or '-', also makes it quoted.
bool plainText(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

// Only the double quote, the backslash and newline are escaped; tabs and non-ASCII bytes are
// copied as they are, so the text say "hi" prints as "say \"hi\"".
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool PlistValue::asBool() const {
  if (!isBool()) wrongType("a Boolean");
  return std::get<bool>(value_);
}
int64_t PlistValue::asInt() const {
  if (!isInteger()) wrongType("an integer");
  return std::get<int64_t>(value_);
}
double PlistValue::asDouble() const {
  if (isInteger()) return static_cast<double>(std::get<int64_t>(value_));
  if (!isReal()) wrongType("a number");
  return std::get<double>(value_);
}
const std::string& PlistValue::asString() const {
  if (!isString()) wrongType("a string");
  return std::get<Text>(value_).get();
}
NSDate PlistValue::asDate() const {
  if (!isDate()) wrongType("a date");
  return std::get<NSDate>(value_);
}
const PlistData& PlistValue::asData() const {
  if (!isData()) wrongType("data");
  return std::get<Data>(value_).get();
}
const PlistArray& PlistValue::asArray() const {
  if (!isArray()) wrongType("an array");
  return std::get<Array>(value_).get();
}
const PlistDictionary& PlistValue::asDictionary() const {
  if (!isDictionary()) wrongType("a dictionary");
  return std::get<Dictionary>(value_).get();
}
PlistArray& PlistValue::asArray() {
  if (!isArray()) wrongType("an array");
  return std::get<Array>(value_).get();
}
PlistDictionary& PlistValue::asDictionary() {
  if (!isDictionary()) wrongType("a dictionary");
  return std::get<Dictionary>(value_).get();
}

std::optional<bool> PlistValue::tryBool() const {
  if (!isBool()) return std::nullopt;
  return asBool();
}
std::optional<int64_t> PlistValue::tryInt() const {
  if (!isInteger()) return std::nullopt;
  return asInt();
}
std::optional<double> PlistValue::tryDouble() const {
  if (!isNumber()) return std::nullopt;
  return asDouble();
}
// Each try* returns a copy: for an array or dictionary the whole tree is copied, while texts and
// data inside stay shared.
std::optional<std::string> PlistValue::tryString() const {
  if (!isString()) return std::nullopt;
  return asString();
}
std::optional<NSDate> PlistValue::tryDate() const {
  if (!isDate()) return std::nullopt;
  return asDate();
}
std::optional<PlistData> PlistValue::tryData() const {
  if (!isData()) return std::nullopt;
  return asData();
}
std::optional<PlistArray> PlistValue::tryArray() const {
  if (!isArray()) return std::nullopt;
  return asArray();
}
std::optional<PlistDictionary> PlistValue::tryDictionary() const {
  if (!isDictionary()) return std::nullopt;
  return asDictionary();
}

const PlistValue* PlistValue::find(const std::string& key) const {
  if (!isDictionary()) return nullptr;
  const PlistDictionary& dict = asDictionary();
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

// Booleans, numbers and data always pass; a date needs plistDateText to give a text, and every
// text, dictionary keys included, must pass isPlistText at any depth.
bool PlistValue::isStorable() const {
  switch (type()) {
    case PlistType::kDate:
      return plistDateText(asDate()).has_value();
    case PlistType::kString:
      return isPlistText(asString());
    case PlistType::kArray:
      for (const PlistValue& item : asArray()) {
        if (!item.isStorable()) return false;
      }
      return true;
    case PlistType::kDictionary:
      for (const auto& [key, item] : asDictionary()) {
        if (!isPlistText(key) || !item.isStorable()) return false;
      }
      return true;
    default:
      return true;
  }
}

std::string PlistValue::description() const {
  return describe(0, false);
}

// `indent` is the nesting depth, four spaces a level, and `nested` is true inside a container,
// where non-plain texts are quoted. For a dictionary a → (x, "y z"), the entry reads "    a = (",
// items sit eight spaces in, and the array closes as "    );".
std::string PlistValue::describe(int indent, bool nested) const {
  std::string pad(static_cast<size_t>(indent) * 4, ' ');
  std::string inner(static_cast<size_t>(indent + 1) * 4, ' ');
  switch (type()) {
    case PlistType::kBool:
      return asBool() ? "1" : "0";
    case PlistType::kInteger:
      return std::to_string(asInt());
    case PlistType::kReal:
      return plistNumberText(asDouble());
    case PlistType::kString:
      return nested && !plainText(asString()) ? quoted(asString()) : asString();
    case PlistType::kDate: {
      // floor keeps fractional times before 1970 on the earlier second: -0.5 seconds prints as
      // 1969-12-31 23:59:59 +0000.
      auto seconds = static_cast<time_t>(std::floor(asDate().timeIntervalSince1970));
      std::tm tm{};
      gmtime_r(&seconds, &tm);
      char buf[64];
      std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
      return buf;
    }
    case PlistType::kData: {
      static const char* kHex = "0123456789abcdef";
      std::string out = "<";
      const PlistData& data = asData();
      // Lower-case hex with a space after each four bytes: bytes 01 02 03 04 05 print as <01020304
      // 05>.
      for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
      }
      return out + ">";
    }
    case PlistType::kArray: {
      const PlistArray& array = asArray();
      // An empty array still opens and closes on separate lines; an empty dictionary gets the same
      // shape through the loop below.
      if (array.empty()) return "(\n" + pad + ")";
      std::string out = "(\n";
      for (size_t i = 0; i < array.size(); ++i) {
        out += inner + array[i].describe(indent + 1, true);
        out += i + 1 < array.size() ? ",\n" : "\n";
      }
      return out + pad + ")";
    }
    case PlistType::kDictionary: {
      std::string out = "{\n";
      for (const auto& [key, item] : asDictionary()) {
        out += inner + (plainText(key) ? key : quoted(key)) + " = " +
               item.describe(indent + 1, true) + ";\n";
      }
      return out + pad + "}";
    }
  }
  return {};
}

std::optional<PlistValue> readPlist(std::string_view bytes, size_t maxBytes,
                                    PlistReadNotes* notes) {
  // Notes are cleared first, so a failed read never leaves an earlier read's notes; only the XML
  // reader is given them, as only it drops escapes.
  if (notes != nullptr) *notes = PlistReadNotes{};
  if (bytes.empty() || bytes.size() > maxBytes) return std::nullopt;
  if (isBinaryPlist(bytes)) return readBinaryPlist(bytes);
  // The XML form holds no NUL byte.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  return readXmlPlist(bytes, notes);
}

std::optional<PlistValue> readPlistFile(const std::string& path, size_t maxBytes,
                                        PlistReadNotes* notes) {
  if (notes != nullptr) *notes = PlistReadNotes{};
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  // A file already larger than the bound is refused before any byte is read.
  if (ec || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // Read into a buffer of the file's size at once (no copies as it grows); what a file replaced
  // meanwhile holds beyond it is read after it, up to the bound.
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  char more[4096];
  // Stops at end of file or once past maxBytes, so at most maxBytes plus one 4096-byte chunk is
  // held; readPlist then refuses anything over the bound, so a file that grew too large reads as
  // nothing.
  while (in && bytes.size() <= maxBytes) {
    in.read(more, sizeof more);
    bytes.append(more, static_cast<size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return readPlist(bytes, maxBytes, notes);
}

std::optional<std::string> toXmlPlist(const PlistValue& value) {
  if (!value.isStorable()) return std::nullopt;
  return writeXmlPlist(value);
}

bool writePlistFileAtomically(const std::string& path, const PlistValue& value, Flush flush) {
  std::optional<std::string> xml = toXmlPlist(value);
  if (!xml) return false;
  return writeFileAtomically(path, *xml, flush);
}

namespace {

// Flushes files renamed into place by writes that did not wait for the disk, one after the
// other, on a thread of its own (started with the first; joined when the process ends).
class Flusher final {
 public:
  static Flusher& shared() {
    static Flusher flusher;
    return flusher;
  }
  // run returns only once the queue is empty, so paths queued before exit are still flushed before
  // the join.
  ~Flusher() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void add(std::string path) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(path));
    ++asked_;
    // The thread starts lazily under the mutex, so at most one is ever started.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    changed_.notify_all();
  }

  void waitUntilDone() {
    std::unique_lock lock(mutex_);
    // asked_ is read once, so the wait covers only paths queued before the call: with asked_ 3 and
    // done_ 1 it returns when done_ reaches 3, even if a fourth path arrives meanwhile.
    const uint64_t asked = asked_;
    changed_.wait(lock, [&] { return done_ >= asked; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      const std::string path = std::move(queue_.front());
      queue_.pop_front();
      // The lock is released for the disk work, so add and waitUntilDone are not held up by fsync.
      lock.unlock();
      // The path is reopened by name, so whatever file sits there now is flushed; a path that no
      // longer opens still counts as done.
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
      }
      lock.lock();
      ++done_;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  uint64_t asked_ = 0;
  uint64_t done_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

void waitForPendingFlushes() {
  Flusher::shared().waitUntilDone();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, Flush flush) {
  FileReplacement file(path);
  const bool written = file.write(
      [&](const std::string& temporary) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = true;
        size_t done = 0;
        // Loops over partial writes and retries on EINTR; a write of zero bytes or any other error
        // fails. Empty bytes skip the loop and leave an empty file.
        while (ok && done < bytes.size()) {
          const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) {
            ok = false;
          } else {
            done += static_cast<size_t>(n);
          }
        }
        if (ok && flush == Flush::beforeRename && ::fsync(fd) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        return ok;
      },
      false);  // flushed here, on the descriptor written, when the flush comes first
  if (!written || !file.commit()) return false;
  if (flush == Flush::afterRename) Flusher::shared().add(path);
  return true;
}

void removeInterruptedWrites(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string prefix = file.filename().string() + ".tmp-";
  // This process's own temporaries, possibly still in use, are spared. The trailing '-' matters:
  // for pid 4, own is "<name>.tmp-4-", so "<name>.tmp-42-1" from pid 42 is still removed, as is a
  // journal named after it.
  const std::string own = prefix + std::to_string(getpid()) + "-";
  std::error_code ignored;
  // A bare file name searches the current folder; errors, such as a missing folder, end the scan
  // without a report.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix) && !name.starts_with(own)) fs::remove(entry.path(), ignored);
  }
}

}  // namespace platform
