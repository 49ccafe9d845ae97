/*
 * Checks that run before the builder writes: dates, patch file names and patch files, plus scans
 * of an update folder for names that publishing does not make. Name shapes are tested by fixed
 * lengths and offsets. filesNotPublished walks the folder's three levels through addOthers, each
 * level with the names it expects and a test for the dated names it accepts. patchFileFault opens
 * a candidate read-only and inspects its schema. The folder scans take an error_code, so a missing
 * or unreadable folder gives no names instead of throwing.
 */
#include "guide/GuideFiles.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "guide/InputFile.h"
#include "guide/ScratchFolder.h"
#include "platform/foundation/CivilDate.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

// Unlike isEightDigits, accepts one or more digits of any length; it is used for the pid in
// scratch names.
bool isDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isEightDigits(std::string_view text) {
  return text.size() == 8 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nineteen characters: an eight-character prefix, eight digits at offset 8, then ".db". The digits
// are not checked as a calendar day.
bool isGuideName(std::string_view name) {
  return name.size() == 8 + 8 + 3 && name.starts_with("zarbuto-") && name.ends_with(".db") &&
         isEightDigits(name.substr(8, 8));
}

// Twenty-eight characters, such as "update-20170301-20170315.zip": digits at offsets 7 and 16 with
// a dash at 15. The dates are neither checked as days nor checked for order.
bool isArchiveName(std::string_view name) {
  return name.size() == 7 + 17 + 4 && name.starts_with("update-") && name.ends_with(".zip") &&
         isEightDigits(name.substr(7, 8)) && name[15] == '-' && isEightDigits(name.substr(16, 8));
}

// The names in `folder` that are not `expected` and not one `made` accepts, each as `prefix` +
// name (+ "/" for a folder).
void addOthers(const fs::path& folder, const std::string& prefix,
               const std::set<std::string>& expected, bool (*made)(std::string_view),
               std::vector<std::string>& others) {
  std::error_code failure;
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    // Expected names, names that `made` accepts and a running job's scratch folder are skipped. A
    // folder that cannot be listed adds nothing.
    if (expected.contains(name) || (made != nullptr && made(name))) continue;
    if (isScratchEntry(folder, name, kOutputScratchPrefix)) continue;  // a run's, while it writes
    std::error_code ignored;
    found.push_back(prefix + name + (entry.is_directory(ignored) ? "/" : ""));
  }
  // Each call sorts its own level and then appends it, so the result has all top-level names, then
  // ios/, then ios/u2/.
  std::sort(found.begin(), found.end());
  others.insert(others.end(), found.begin(), found.end());
}

}  // namespace

bool isCalendarDate(std::string_view text) {
  // The eight-digit test comes first, so text of another length, or with other characters, is
  // rejected without the formatter.
  return isEightDigits(text) && platform::DateFormatter("yyyyMMdd").dayFromString(text);
}

std::optional<std::pair<std::string, std::string>> patchNameDates(std::string_view fileName) {
  constexpr size_t kTail = 8 + 1 + 8 + 3;
  // kTail is 20, the length of "FROM-TO.db". Anything may come before it: "p-20170301-20170315.db"
  // gives ("20170301", "20170315"), and a bare "20170301-20170315.db" works too.
  if (fileName.size() < kTail) return std::nullopt;
  const std::string_view tail = fileName.substr(fileName.size() - kTail);
  if (!isEightDigits(tail.substr(0, 8)) || tail[8] != '-' || !isEightDigits(tail.substr(9, 8)) ||
      tail.substr(17) != ".db") {
    return std::nullopt;
  }
  return std::pair{std::string(tail.substr(0, 8)), std::string(tail.substr(9, 8))};
}

std::optional<std::string> patchDatesFault(const std::string& from, const std::string& to) {
  for (const std::string& date : {from, to}) {
    if (!isCalendarDate(date)) return date + " is not a date (YYYYMMDD)";
  }
  // Both texts are eight digits by now, so comparing them as text orders them as days. "20170315"
  // against "20170301" fails, and equal dates fail too.
  if (from >= to) return "FROM " + from + " must come before TO " + to;
  return std::nullopt;
}

std::optional<std::string> inputAt(const std::string& output,
                                   const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code failure;
    // equivalent reports an error when either path does not exist. The failure check turns a
    // missing output into no match instead of an error.
    if (fs::equivalent(output, input, failure) && !failure) return input;
  }
  return std::nullopt;
}

std::optional<std::string> patchFileFault(const std::string& path) {
  // Built with an explicit length, so the trailing NUL is part of the 16 bytes compared.
  constexpr std::string_view kHeader("SQLite format 3\0", 16);
  const InputFile file(path, "patch file");
  if (file.missing()) return "it is not a plain SQLite file";
  if (!file.ok()) return file.fault();
  std::string reason;
  const std::optional<std::string> header = file.read(0, kHeader.size(), reason);
  if (!header) return "it cannot be read: " + reason;
  if (*header != kHeader) return "it is not a plain SQLite file";
  platform::NSError openError;
  auto queue = platform::DatabaseQueue::open(file.path(), platform::kOpenReadOnly, &openError);
  if (!queue) return "it cannot be opened: " + openError.localizedDescription;
  std::optional<std::string> fault;
  queue->inDatabase([&](platform::Database& db) {
    auto table = db.executeQuery(
        "SELECT type, rootpage FROM main.sqlite_master WHERE name = 'updates' COLLATE NOCASE");
    // No row means no object of that name. A failed query is told apart, so a file whose schema
    // cannot be read reports the database's message.
    if (!table || !table->next()) {
      fault = table && !table->failed() ? "it has no table updates"
                                        : "it does not read: " + db.lastErrorMessage();
      return;
    }
    // A view has rootpage 0 in sqlite_master, so requiring type "table" and a positive root page
    // rejects views.
    if (table->stringForColumn(0).value_or("") != "table" || table->longLongIntForColumn(1) <= 0) {
      fault = "its updates is not a table";
      return;
    }
    table->close();
    std::set<std::string> columns;
    if (auto rows = db.executeQuery("PRAGMA main.table_info(updates)")) {
      while (rows->next()) columns.insert(rows->stringForColumn("name").value_or(""));
    }
    if (!columns.contains("number") || !columns.contains("patch")) {
      fault = "its table updates lacks the columns number and patch";
    }
  });
  // The queue is closed whether or not a fault was found; fault stays empty when every check
  // passed.
  queue->close();
  return fault;
}

bool isPublishingName(std::string_view name) {
  return name == "last.txt" || isGuideName(name) || isArchiveName(name);
}

std::vector<std::string> filesNotPublished(const std::string& folder) {
  std::vector<std::string> others;
  const fs::path root(folder);
  // At the top level only "ios" is expected. Inside ios the fixed names and dated guides are
  // expected, and inside ios/u2 only dated archives.
  addOthers(root, "", {"ios"}, nullptr, others);
  addOthers(root / "ios", "ios/", {"last.txt", "u2"}, isGuideName, others);
  addOthers(root / "ios" / "u2", "ios/u2/", {}, isArchiveName, others);
  return others;
}

std::vector<std::string> archivesLeadingTo(const std::string& folder, const std::string& date) {
  std::vector<std::string> names;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    // Offset 16 holds the TO date. Every match shares the same text up to there, so the sort
    // orders them by FROM date.
    if (isArchiveName(name) && name.substr(16, 8) == date) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> earlierScratchBeside(const std::string& path) {
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string temporary = file.filename().string() + ".tmp-";
  std::error_code failure;
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder, failure)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(temporary)) {
      // "<pid>-<n>", then nothing, "-journal" or ".XXXXXX".
      std::string_view rest = std::string_view(name).substr(temporary.size());
      // For "g.db.tmp-412-3.ab12Cd", rest is "412-3.ab12Cd". The pid "412" is all digits, the
      // counter "3" runs up to the first non-digit, and the tail ".ab12Cd" is seven characters
      // starting with '.', so the name is kept.
      const size_t dash = rest.find('-');
      if (dash == std::string_view::npos || !isDigits(rest.substr(0, dash))) continue;
      rest.remove_prefix(dash + 1);
      const size_t end = rest.find_first_not_of("0123456789");
      const std::string_view tail = end == std::string_view::npos ? "" : rest.substr(end);
      // end == 0 means there are no counter digits after the dash. Any tail other than none,
      // "-journal" or a dot plus six characters drops the name.
      if (end == 0 ||
          !(tail.empty() || tail == "-journal" || (tail.size() == 7 && tail.front() == '.'))) {
        continue;
      }
      found.push_back(name);
    } else if (name.starts_with(kOutputScratchPrefix) &&
               name.size() == kOutputScratchPrefix.size() + 6 &&
               !isScratchEntry(folder, name, kOutputScratchPrefix)) {
      found.push_back(name);  // a scratch folder of the form without a lock file
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace guide
