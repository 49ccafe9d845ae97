// The stored tasks of a background URL session: what lets its transfers outlive the program.
//
// Models the piece of the platform's transfer service that keeps a background session's tasks
// on the device. One folder per session identifier in the data container,
// Library/URLSessions/<identifier>/, holds "tasks.plist" (every task not yet reported to the
// app: its identifier, address, time-out, description, state, answer, error and whether its
// file was handed over), each running task's partial file "<identifier>.part" and each
// finished task's file "<identifier>.download". The list is rewritten atomically after every
// change, so a program killed at any moment leaves either the old or the new list. A list that
// cannot be read (checked before parsing, PropertyList.h) is dropped with its tasks' files, with
// one console line. Reading the list removes what a program killed meanwhile left: temporary
// files of the list's writes, and files of no stored task.
// Thread contract: any thread; one lock guards the list.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/services/NSHTTPURLResponse.h"

namespace platform {

class BackgroundTransferStore final {
 public:
  enum class State { suspended, running, completed };

  struct Record {
    uint64_t identifier = 0;
    std::string url;
    double timeout = 60;
    std::string description;
    State state = State::suspended;
    // The answer, once its status and headers have arrived.
    std::optional<NSHTTPURLResponse> response;
    // With state completed: why the transfer failed, or nothing when its file is ready.
    std::optional<NSError> error;
    // The finished file has been handed to the app; only the completion remains to report.
    bool fileDelivered = false;
  };

  // The folder of a session identifier in the current data container (not created).
  static std::string folderFor(const std::string& identifier);
  // The identifiers whose folder holds stored tasks, in name order.
  static std::vector<std::string> storedIdentifiers();

  // Reads the list of the session's folder in the current data container (created when
  // missing).
  explicit BackgroundTransferStore(std::string identifier);
  BackgroundTransferStore(const BackgroundTransferStore&) = delete;
  BackgroundTransferStore& operator=(const BackgroundTransferStore&) = delete;

  // The stored tasks, by identifier.
  std::vector<Record> records() const;
  std::optional<Record> record(uint64_t identifier) const;
  // A task identifier never used by this session before.
  uint64_t takeIdentifier();
  // Adds or replaces a record.
  void put(const Record& record);
  // Forgets a task and removes its files.
  void remove(uint64_t identifier);

  std::string partialPath(uint64_t identifier) const;
  std::string downloadedPath(uint64_t identifier) const;
  const std::string& folder() const { return folder_; }

 private:
  void load();
  // REQUIRES: mutex_ held.
  void readList(const std::string& path);
  // REQUIRES: mutex_ held.
  void save() const;

  // Constant after construction.
  const std::string identifier_;
  const std::string folder_;
  // Guarded by mutex_.
  mutable std::mutex mutex_;
  std::map<uint64_t, Record> records_;
  uint64_t nextIdentifier_ = 1;
};

}  // namespace platform
