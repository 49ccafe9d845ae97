// The scheduling of the search screen's full-text queries: at most one runs at a time, and
// while it runs only the newest typed text waits for the next one.
//
//   state                      running  pending
//   idle                       false    nothing
//   running                    true     nothing
//   running, a text waiting    true     a text
// start(t): idle → running, query t now; running → t waits (a text waiting before is dropped).
// finished(): running → idle; with a text waiting, that text is handed back to be started.
// A plain state machine; the screen runs the queries and applies their results.
// Thread contract: not thread-safe; the search screen uses it on the main thread.
#pragma once

#include <optional>
#include <string>

class SearchScheduler final {
 public:
  // A text to search for: the text to query now, or nothing when a query runs (the text waits).
  std::optional<std::string> start(std::string text);
  // The running query has finished: the waiting text, if any (no longer waiting; start it).
  std::optional<std::string> finished();

  bool running() const { return running_; }
  const std::optional<std::string>& pending() const { return pending_; }

 private:
  bool running_ = false;
  std::optional<std::string> pending_;
};
