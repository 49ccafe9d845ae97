/*
 * Watches Documents for a copied guide. candidates lists candidate files with their sizes, sorted
 * by name; otherFile finds a non-candidate to report; attempt compares the list with the previous
 * attempt's list in last_ before asking the database object to open a file. last_ is the only
 * state kept between attempts. It is cleared when no candidate is present and after an open, so a
 * new copy must again be seen unchanged twice.
 */
#include "updates/CopyInWatch.h"

#include <algorithm>

#include "database/AppEnding.h"
#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSFileManager.h"

std::vector<CopyInWatch::File> CopyInWatch::candidates() {
  const std::string documents = platform::documentsPath();
  std::vector<File> files;
  // With no documents path there are no candidates, so attempt reports misnamed or waiting.
  if (documents.empty()) return files;
  auto& manager = platform::NSFileManager::defaultManager();
  for (const std::string& name : manager.contentsOfDirectory(documents)) {
    if (!Restaurants::isCandidateName(name)) continue;
    // Files whose size cannot be read are left out of the list.
    if (auto size = manager.fileSize(documents + "/" + name)) files.push_back({name, *size});
  }
  // Sorting by name makes the comparison with last_ independent of the order of the directory
  // listing.
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
  return files;
}

std::string CopyInWatch::otherFile() {
  const std::string documents = platform::documentsPath();
  if (documents.empty()) return "";
  auto& manager = platform::NSFileManager::defaultManager();
  std::vector<std::string> names = manager.contentsOfDirectory(documents);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // Skips names that start with a dot, as well as candidates, since candidates() already covers
    // those.
    if (name.empty() || name.front() == '.' || Restaurants::isCandidateName(name)) continue;
    if (manager.fileSize(documents + "/" + name)) return name;
  }
  return "";
}

CopyInWatch::Outcome CopyInWatch::attempt(Restaurants& restaurants) {
  std::vector<File> files = candidates();
  if (files.empty()) {
    last_.clear();
    std::string other = otherFile();
    if (!other.empty()) return {Status::misnamed, std::move(other)};
    return {Status::waiting, ""};
  }
  // Any change in names or sizes restarts the wait. Example: last {a.db 100} and now {a.db 200}
  // gives arriving a.db; a next attempt that again sees {a.db 200} goes on to open.
  if (files != last_) {
    // The first file that is new or whose size changed.
    std::string changed = files.front().name;
    for (const File& file : files) {
      if (std::find(last_.begin(), last_.end(), file) == last_.end()) {
        changed = file.name;
        break;
      }
    }
    last_ = std::move(files);
    return {Status::arriving, changed};
  }
  // Reached only when two attempts in a row saw the same names and sizes.
  restaurants.openCheckedThroughout();
  if (restaurants.ready()) {
    // Cleared so that a later copy again needs two matching attempts.
    last_.clear();
    return {Status::opened, ""};
  }
  // The app is ending: the file was not looked at to the end, and no one hears of it.
  if (AppEnding::hasBegun()) return {Status::waiting, ""};
  // Why the newest file was not taken: the newest that reads, unless one reads at all.
  const std::vector<Restaurants::Candidate> readable = restaurants.findDatabaseFiles();
  if (!readable.empty()) {
    const std::string& path = readable.front().path;
    // Reports only the name after the last '/'. With no '/', npos + 1 wraps to 0 and the whole
    // path is kept.
    return {Status::damaged, path.substr(path.find_last_of('/') + 1)};
  }
  // last_ is non-empty here, because it equals the non-empty list, and it is sorted by name, so
  // back() is the last name in that order.
  const std::string& newest = last_.back().name;
  const bool whole = restaurants.whyUnreadable(platform::documentsPath() + "/" + newest) ==
                     Restaurants::Unreadable::notAGuide;
  return {whole ? Status::unreadable : Status::damaged, newest};
}

std::string CopyInWatch::toString(const Outcome& outcome) {
  switch (outcome.status) {
    case Status::waiting:
      return "waiting";
    case Status::misnamed:
      return "misnamed " + outcome.file;
    case Status::arriving:
      return "arriving " + outcome.file;
    case Status::opened:
      return "opened";
    case Status::unreadable:
      return "unreadable " + outcome.file;
    case Status::damaged:
      return "damaged " + outcome.file;
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}
