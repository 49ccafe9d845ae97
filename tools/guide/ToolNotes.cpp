#include "guide/ToolNotes.h"

#include <mutex>

namespace guide {

namespace {

struct Printer {
  std::mutex mutex;
  NotePrinter print;
};

Printer& printer() {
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

}  // namespace guide
