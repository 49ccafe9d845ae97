// What a patch's statements do to the schema of the guide they run on, watched one statement at
// a time.
//
// - Its size: the engine reads the whole schema (every definition's text, and an entry for each
//   table, index and view) each time the guide is opened, so what a patch adds to it is paid at
//   every launch. The size counted is the definitions' text plus `kEntryBytes` for each entry;
//   a statement that takes it more than `mostGrowth` past its size before the patch is refused.
//   Only what the statement names is read, before and after it runs (a table dropped with its
//   indexes), so the watch costs what the engine spends on those definitions anyway.
// - Views: the engine checks nothing of a view's query when the view is made (it is resolved
//   where it is used), so each view made is prepared once under the connection's authorizer.
// - Tables made or altered, whose stored definitions the caller checks (PatchGuard.h), and the
//   tables of the main schema a statement dropped, by which a result that lacks one is named.
// The actions come from the authorizer while a statement is prepared (`note`); `beforeRun` and
// `afterRun` read the schema outside it, on the same connection.
// Thread contract: one thread, the one that runs the statements.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Database;
}

class PatchSchemaWatch final {
 public:
  // What an entry of the schema costs beyond its text.
  static constexpr int64_t kEntryBytes = 512;

  explicit PatchSchemaWatch(int64_t mostGrowth) : mostGrowth_(mostGrowth) {}

  // An action the authorizer allowed while the statement was prepared (its arguments as the
  // engine gives them). Forgets the actions of the statement before when `startStatement` ran.
  void note(int action, const char* arg1, const char* arg2, const char* database);
  // A new statement is about to be prepared.
  void startStatement();

  // Before the prepared statement runs: reads the size of what it names.
  std::optional<std::string> beforeRun(platform::Database& db);
  // After it ran: the schema's growth so far, then the views it made; why the statement is
  // refused, if it is.
  std::optional<std::string> afterRun(platform::Database& db);

  // Tables (schema, name) the statement made or altered.
  const std::vector<std::pair<std::string, std::string>>& storedTables() const {
    return storedTables_;
  }
  // Tables of the main schema the statement dropped, as the engine names them.
  const std::vector<std::string>& droppedTables() const { return droppedTables_; }
  // How much the main schema has grown since the patch began (negative when it shrank).
  int64_t growth() const { return growth_; }

 private:
  // The size of the named objects of the main schema (with their tables' rows when asked).
  std::optional<int64_t> sizeOfNamed(platform::Database& db);

  const int64_t mostGrowth_;
  int64_t growth_ = 0;
  int64_t sizeBefore_ = 0;
  // Objects of the main schema the statement names; true: the rows of a table's indexes too.
  std::vector<std::pair<std::string, bool>> named_;
  std::vector<std::pair<std::string, std::string>> views_;  // (schema, name) made
  std::vector<std::pair<std::string, std::string>> storedTables_;
  std::vector<std::string> droppedTables_;
};
