// What a run of the zarbuto program costs, counted, never timed: the bytes it read, the most
// memory it held, and what the guide's engine did for the app (its steps and the rows it
// yielded, which the program says as it ends with --tally). A launch or a card is weighed beside
// the same run on a guide it is compared with (the same number of places with real texts): it
// costs within 2 × + a slack of it, the slack being about a second of work (the engine does 10
// to 40 million steps a second on pages in its cache, and the app takes a million rows in about
// as long) or 64 MB.
// The card is opened as a person opens it from the map: the place's pin, then its callout's
// open button; the place a card is weighed at is the one with the most rows in the tables of one
// place (its cuisines, services, payments, options, pictures, offers, promotions, menus and their
// entries).
// Header-only: it needs the database wrapper, which only the programs that use it link.
// Thread contract: values and free functions; any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Database.h"
#include "support/ProgramRun.h"

namespace program_cost {

struct Cost {
  int status = -1;         // the program's exit status
  uint64_t bytesRead = 0;  // its reads of files, pipes and sockets ("rchar")
  uint64_t peakBytes = 0;  // the most memory it held (peak resident set)
  uint64_t steps = 0;      // steps of the engine for the app's statements
  uint64_t rows = 0;       // rows the engine yielded to the app
  bool tallied = false;    // whether the program said its engine's figures
  std::string out;         // what it printed
};

// The slack beside twice the compared run's figures: about a second of work, or 64 MB.
struct Slack {
  uint64_t bytes = 64u << 20;
  uint64_t memory = 64u << 20;
  uint64_t steps = 10'000'000;
  uint64_t rows = 1'000'000;
};

// Python's measured_run(OUT, ARGV): runs a program with its output into OUT and says, once it
// has ended, its status, what it read (its "rchar": files, pipes and sockets) and the most memory
// it held (its peak resident set, KB). A process spawned from a test's large one would count that
// one's memory as its own peak (the kernel keeps the peak of the memory a process had before it
// ran the program): the program is started from python, whose memory is small, before python
// reads anything else. The program's standard error stays the parent's.
inline constexpr const char* kMeasuredRunPython = R"(
import os, subprocess
def measured_run(out_path, argv):
    with open(out_path, 'wb') as out:
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out)
        os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
    read = 0
    with open('/proc/%d/io' % child.pid) as io:
        for line in io:
            if line.startswith('rchar:'):
                read = int(line.split()[1])
    _, status, usage = os.wait4(child.pid, 0)
    return os.waitstatus_to_exitcode(status), read, usage.ru_maxrss
)";

// A python program: "OUT PROGRAM ARGS..." runs the program measured and prints "STATUS READ KB".
inline std::string measuringRun() {
  return std::string(kMeasuredRunPython) +
         "import sys\nprint(*measured_run(sys.argv[1], sys.argv[2:]))\n";
}

// Reads "tally: N engine steps, M rows", the program's last words on its standard error.
inline void readTally(const std::string& err, Cost& cost) {
  const size_t at = err.rfind("tally: ");
  if (at == std::string::npos) return;
  std::istringstream line(err.substr(at + 7));
  std::string word;
  if (line >> cost.steps >> word >> word >> cost.rows) cost.tallied = true;
}

// A run of the app program (`program`) on the container at `home` with the commands of
// `script`, in a process of its own so that its memory and reads are its own. What it cost.
inline Cost measureRun(const std::string& program, const std::string& home,
                       const std::string& script,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       double timeLimitSeconds = 900) {
  static int runs = 0;
  const std::string tag = std::to_string(++runs);
  const std::string scriptPath = home + "/measure-" + tag + ".txt";
  const std::string printed = home + "/measure-out-" + tag + ".txt";
  std::ofstream(scriptPath) << script;
  test::ProgramRun run;
  run.path = "/usr/bin/env";
  run.args = {"python3", "-c",       measuringRun(), printed,        program, "--home",
              home,      "--script", scriptPath,     "--work-limit", "600",   "--tally"};
  run.environment = environment;
  run.timeLimitSeconds = timeLimitSeconds;
  const test::ProgramResult result = test::runProgram(run);
  Cost cost;
  uint64_t kilobytes = 0;
  std::istringstream(result.out) >> cost.status >> cost.bytesRead >> kilobytes;
  cost.peakBytes = kilobytes * 1024;
  readTally(result.err, cost);
  std::ifstream file(printed, std::ios::binary);
  cost.out.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::filesystem::remove(scriptPath);
  std::filesystem::remove(printed);
  return cost;
}

// Why `cost` goes beyond 2 × `reference` + the slack, one line each, starting with `what`; none
// when it stays within.
inline std::vector<std::string> beyond(const std::string& what, const Cost& cost,
                                       const Cost& reference, const Slack& slack = {}) {
  std::vector<std::string> faults;
  const auto check = [&](const char* measure, uint64_t value, uint64_t base, uint64_t extra,
                         uint64_t unit, const char* units) {
    if (value <= 2 * base + extra) return;
    faults.push_back(what + " " + measure + " " + std::to_string(value / unit) + " " + units +
                     ", beyond 2 × " + std::to_string(base / unit) + " + " +
                     std::to_string(extra / unit) + " of the guide it is compared with");
  };
  check("read", cost.bytesRead, reference.bytesRead, slack.bytes, 1024, "KB");
  check("took", cost.peakBytes, reference.peakBytes, slack.memory, 1024, "KB");
  if (!cost.tallied) faults.push_back(what + ": the program did not say its engine's figures");
  check("made the engine take", cost.steps, reference.steps, slack.steps, 1, "steps");
  check("had the engine yield", cost.rows, reference.rows, slack.rows, 1, "rows");
  return faults;
}

// One line of figures: "read 1234 KB, took 5678 KB, 12345 steps, 678 rows".
inline std::string figures(const Cost& cost) {
  return "read " + std::to_string(cost.bytesRead >> 10) + " KB, took " +
         std::to_string(cost.peakBytes >> 10) + " KB, " + std::to_string(cost.steps) + " steps, " +
         std::to_string(cost.rows) + " rows";
}

// The commands that open the card of `place` from the map, as a person does.
inline std::string cardScript(int64_t place) {
  return "tap [menu]\ntap Map\npin " + std::to_string(place) + "\ntap [open]\n";
}

// Whether the last screen a run printed is a place card.
inline bool endsOnACard(const std::string& out) {
  const size_t last = out.rfind("\n\n> ");
  return out.find("screen LugarTableViewController", last == std::string::npos ? 0 : last) !=
         std::string::npos;
}

// The tables of one place, each with the statement that gives the place with the most rows in
// it and their number (menu entries count for the place of their menu).
inline const std::vector<std::pair<std::string, std::string>>& placeTables() {
  static const std::vector<std::pair<std::string, std::string>> tables = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* table :
         {"restaurants_cuisines", "restaurants_service_types", "restaurants_payment_types",
          "restaurants_place_options", "restaurants_profiles", "gallery", "offers",
          "restaurants_promoted", "menu"}) {
      out.emplace_back(table, std::string("SELECT restaurant_id, count(*) AS n FROM ") + table +
                                  " GROUP BY restaurant_id");
    }
    out.emplace_back("menu_entries",
                     "SELECT m.restaurant_id, count(*) AS n FROM menu_entries e JOIN menu m ON "
                     "e.menu_id = m.id GROUP BY m.restaurant_id");
    return out;
  }();
  return tables;
}

// The places to weigh a card at, in the guide at `path` (read with `key`): among the places
// with a position (so with a pin), the one with the most rows in the tables of one place
// together, then the one with the most rows in each such table where that is more than
// `manyRows`; at most `most` places, each once. A table that cannot be read counts nothing.
inline std::vector<int64_t> heaviestPlaces(const std::string& path, const std::string& key,
                                           size_t most = 3, int64_t manyRows = 100) {
  std::map<int64_t, int64_t> total;
  std::vector<std::pair<int64_t, int64_t>> perTable;  // (rows, place) of each table's most
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return {};
  queue->inDatabase([&](platform::Database& db) {
    db.setKey(key);
    const std::string pinned =
        " WHERE restaurant_id IN (SELECT id FROM restaurants WHERE typeof(latitud) = 'real' AND "
        "typeof(longitud) = 'real')";
    for (const auto& [table, sql] : placeTables()) {
      auto rows = db.executeQuery("SELECT restaurant_id, n FROM (" + sql + ")" + pinned);
      if (!rows) continue;
      std::pair<int64_t, int64_t> best{0, 0};
      while (rows->next()) {
        const int64_t place = rows->longLongIntForColumn(0);
        const int64_t count = rows->longLongIntForColumn(1);
        total[place] += count;
        if (count > best.first) best = {count, place};
      }
      if (best.first > manyRows) perTable.push_back(best);
    }
  });
  queue->close();
  std::vector<int64_t> places;
  std::pair<int64_t, int64_t> heaviest{0, 0};
  for (const auto& [place, count] : total) {
    if (count > heaviest.first) heaviest = {count, place};
  }
  if (heaviest.first > 0) places.push_back(heaviest.second);
  std::sort(perTable.rbegin(), perTable.rend());
  for (const auto& [count, place] : perTable) {
    if (places.size() >= most) break;
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  return places;
}

}  // namespace program_cost
