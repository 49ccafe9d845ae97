#include "updates/CopyInWatch.h"

#include <algorithm>

#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSFileManager.h"

std::vector<CopyInWatch::File> CopyInWatch::candidates() {
  const std::string documents = platform::documentsPath();
  std::vector<File> files;
  if (documents.empty()) return files;
  auto& manager = platform::NSFileManager::defaultManager();
  for (const std::string& name : manager.contentsOfDirectory(documents)) {
    if (!Restaurants::isCandidateName(name)) continue;
    if (auto size = manager.fileSize(documents + "/" + name)) files.push_back({name, *size});
  }
  std::sort(files.begin(), files.end(),
            [](const File& a, const File& b) { return a.name < b.name; });
  return files;
}

CopyInWatch::Outcome CopyInWatch::attempt(Restaurants& restaurants) {
  std::vector<File> files = candidates();
  if (files.empty()) {
    last_.clear();
    return {Status::waiting, ""};
  }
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
  restaurants.openCheckedThroughout();
  if (restaurants.ready()) {
    last_.clear();
    return {Status::opened, ""};
  }
  // Why the newest file was not taken: the newest that reads, unless one reads at all.
  const std::vector<Restaurants::Candidate> readable = restaurants.findDatabaseFiles();
  if (!readable.empty()) {
    const std::string& path = readable.front().path;
    return {Status::damaged, path.substr(path.find_last_of('/') + 1)};
  }
  return {Status::unreadable, last_.back().name};
}

std::string CopyInWatch::toString(const Outcome& outcome) {
  switch (outcome.status) {
    case Status::waiting:
      return "waiting";
    case Status::arriving:
      return "arriving " + outcome.file;
    case Status::opened:
      return "opened";
    case Status::unreadable:
      return "unreadable " + outcome.file;
    case Status::damaged:
      return "damaged " + outcome.file;
  }
  return "?";
}
