/*
 * Keeps one process-wide note printer behind a mutex, so setNotePrinter and note may be called
 * from any thread and each note is printed whole before the next one starts; with no printer
 * installed, note does nothing. userName and groupName turn an id into its account name, or into
 * its decimal number when the lookup finds none.
 */
#include "guide/ToolNotes.h"

#include <grp.h>
#include <pwd.h>

#include <mutex>
#include <vector>

namespace guide {

namespace {

struct Printer {
  std::mutex mutex;
  NotePrinter print;
};

Printer& printer() {
  // A function-local static is built on first use, so notes said during static initialization
  // still find a printer and its mutex.
  static Printer shared;
  return shared;
}

}  // namespace

void setNotePrinter(NotePrinter print) {
  Printer& shared = printer();
  const std::lock_guard<std::mutex> held(shared.mutex);
  shared.print = std::move(print);
}

void note(NoteKind kind, const std::string& text) {
  Printer& shared = printer();
  const std::lock_guard<std::mutex> held(shared.mutex);
  if (shared.print) shared.print(kind, text);
}

std::string userName(uid_t uid) {
  // An entry larger than these 4096 bytes makes getpwuid_r fail, so the uid's number is returned
  // instead of its name.
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

std::string groupName(gid_t gid) {
  std::vector<char> buffer(4096);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->gr_name;
  }
  return std::to_string(gid);
}

}  // namespace guide
