// What the guide tool's comparison of two guides' data costs (guide/GuideData.h), beside the unit
// of a publish's budget: a copy of the guide and one "PRAGMA quick_check" of it.
//
// BM_CompareGuideData/N compares a guide of N places with a copy of it (another file, so both are
// read), as publish compares a guide with the site's guide of its date built again, or a patch's
// result with the published guide: every table, every row, both files through SQLCipher, each
// into the digest of its data on a thread of its own, through the guide tool's read-ahead layer
// (ReadAhead.h) as the tool reads them.
// BM_CompareGuideData_Baseline/N copies the guide to a new file and runs "PRAGMA quick_check" on
// the copy with the key, through the system's layer (the bare engine): what a publish of the guide
// costs at the least.
// Each run reads the files cold from the page cache as a publish does (both were just written or
// copied); timed per iteration (wall time, and the CPU time of the whole process: the comparison
// reads each guide on a thread of its own), medians with --benchmark_repetitions.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "BenchGuides.h"
#include "RatioReporter.h"
#include "guide/GuideData.h"
#include "guide/OutputFile.h"
#include "guide/ReadAhead.h"
#include "platform/services/Database.h"

namespace {

using namespace bench;

constexpr int kSizes[] = {50'000, 200'000};

// The run's folder, with a copy of each guide to compare with.
RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

std::string copyOf(const std::string& guide, const std::string& name) {
  const std::string path = (std::filesystem::path(runFolder().path()) / name).string();
  std::filesystem::remove(path);
  std::string reason;
  if (!guide::copyFile(guide, path, reason)) throw std::runtime_error(reason);
  return path;
}

// Makes the layer named the engine's default: the tool's read-ahead, or the system's.
void readThrough(const char* layer) {
  guide::readDatabasesAhead();
  sqlite3_vfs_register(sqlite3_vfs_find(layer), 1);
}

void compareData(benchmark::State& state) {
  readThrough(guide::kReadAheadName);
  const int places = static_cast<int>(state.range(0));
  const std::string guide = cachedGuide(places);
  const std::string copy = copyOf(guide, "same-" + std::to_string(places) + ".db");
  for (auto _ : state) {
    const guide::DataComparison compared =
        guide::compareGuideFiles(guide, copy, std::string(kBenchGuideKey));
    if (!compared.same()) state.SkipWithError(compared.difference.c_str());
  }
}

void copyAndCheck(benchmark::State& state) {
  readThrough("unix");
  const int places = static_cast<int>(state.range(0));
  const std::string guide = cachedGuide(places);
  for (auto _ : state) {
    const std::string copy = copyOf(guide, "checked-" + std::to_string(places) + ".db");
    auto queue = platform::DatabaseQueue::open(copy, platform::kOpenReadOnly);
    std::string answer;
    queue->inDatabase([&](platform::Database& db) {
      db.setKey(kBenchGuideKey);
      if (auto rows = db.executeQuery("PRAGMA quick_check"); rows && rows->next()) {
        answer = rows->stringForColumn(0).value_or("");
      }
    });
    queue->close();
    if (answer != "ok") state.SkipWithError(("quick_check: " + answer).c_str());
  }
}

void registerAll() {
  for (const int places : kSizes) {
    benchmark::RegisterBenchmark("BM_CompareGuideData", compareData)
        ->Arg(places)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_CompareGuideData_Baseline", copyAndCheck)
        ->Arg(places)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarks(argc, argv, 1.0, registerAll);
}
