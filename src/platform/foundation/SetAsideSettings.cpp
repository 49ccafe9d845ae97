/*
 * Names and finds the copies a settings file is set aside under: its path plus ".corrupt", a date
 * and, when that name is taken, a counter. setAsideName picks the first free such name;
 * setAsideCandidates lists existing ones beside the file, newest first.
 */
#include "platform/foundation/SetAsideSettings.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "platform/foundation/CivilDate.h"
#include "platform/foundation/Clock.h"

namespace platform {

namespace {

constexpr std::string_view kAsideMark = ".corrupt";

// Whether `name` is one the settings file `file` is set aside under.
bool isSetAsideName(std::string_view name, std::string_view file) {
  if (!name.starts_with(file)) return false;
  name.remove_prefix(file.size());
  if (!name.starts_with(kAsideMark)) return false;
  name.remove_prefix(kAsideMark.size());
  // Accepts the bare mark, or the mark followed by a dash and then digits or dashes: for file
  // "a.json", "a.json.corrupt" and "a.json.corrupt-1-2" match, "a.json.corrupt-" and
  // "a.json.corrupt-x" do not.
  if (name.empty()) return true;
  if (name.front() != '-' || name.size() == 1) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

}  // namespace

std::string setAsideName(const std::string& path) {
  const std::string base = path + std::string(kAsideMark) + "-" +
                           DateFormatter("yyyyMMdd").stringFromDate(NSDate::now());
  std::string candidate = base;
  // Counts up from 2 while the name exists: with base and base-2 both present, the result is
  // base-3.
  for (int n = 2; std::filesystem::exists(candidate); ++n) {
    candidate = base + "-" + std::to_string(n);
  }
  return candidate;
}

std::vector<std::string> setAsideCandidates(const std::string& path, size_t maxBytes, size_t limit,
                                            const std::string& except) {
  namespace fs = std::filesystem;
  const fs::path file(path);
  const std::string fileName = file.filename().string();
  struct Found {
    fs::file_time_type modified;
    std::string path;
  };
  std::vector<Found> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!isSetAsideName(name, fileName) || entry.path().string() == except) continue;
    std::error_code statError;
    // Only a regular file under the name, not what a link points to.
    if (!fs::is_regular_file(fs::symlink_status(entry.path(), statError))) continue;
    const uintmax_t size = fs::file_size(entry.path(), statError);
    // Files whose size cannot be read or exceeds maxBytes are skipped, as are files whose time
    // cannot be read.
    if (statError || size > maxBytes) continue;
    const fs::file_time_type modified = fs::last_write_time(entry.path(), statError);
    if (statError) continue;
    found.push_back(Found{modified, entry.path().string()});
  }
  // Newest first; equal times fall back to path, descending, so the order is fixed.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.modified != b.modified ? a.modified > b.modified : a.path > b.path;
  });
  std::vector<std::string> candidates;
  // At most limit paths; a limit of 0 gives none.
  for (size_t i = 0; i < found.size() && i < limit; ++i) candidates.push_back(found[i].path);
  return candidates;
}

}  // namespace platform
