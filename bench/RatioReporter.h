// A console reporter that, at the end of the run, prints each benchmark beside its baseline and
// their ratio as a Markdown table.
//
// A benchmark "BM_X/args" is paired with "BM_X_Baseline/args"; a variant "BM_X_Suffix/args"
// (for instance the cached form of a query) is shown against the same baseline. With
// repetitions the median is used, otherwise the run itself. Both wall-clock and CPU times are
// shown (on a busy machine the CPU times are the steadier).
// Ratios above `limit` are marked.
// Thread contract: used by the benchmark runner on the main thread.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  RatioReporter(OutputOptions options, double limit) : ConsoleReporter(options), limit_(limit) {}

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) continue;
      // The function name and arguments, without the iteration and time-type suffixes.
      const std::string name =
          run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      Entry& entry = entries_[name];
      if (entry.median && !median) continue;
      const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
      entry.real = run.GetAdjustedRealTime() * 1e9 / perSecond;
      entry.cpu = run.GetAdjustedCPUTime() * 1e9 / perSecond;
      entry.median = median;
      if (std::find(order_.begin(), order_.end(), name) == order_.end()) order_.push_back(name);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\n| benchmark | object | baseline | ratio | object CPU | baseline CPU | CPU ratio |\n"
        "|---|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& name : order_) {
      if (name.find("_Baseline") != std::string::npos) continue;
      const Entry& object = entries_[name];
      auto found = entries_.find(baselineName(name));
      if (found == entries_.end()) {
        std::printf("| %s | %s | | | %s | | |\n", name.c_str(), format(object.real).c_str(),
                    format(object.cpu).c_str());
        continue;
      }
      const Entry& baseline = found->second;
      const double ratio = object.real / baseline.real;
      const double cpuRatio = object.cpu / baseline.cpu;
      std::printf("| %s | %s | %s | %.2f%s | %s | %s | %.2f%s |\n", name.c_str(),
                  format(object.real).c_str(), format(baseline.real).c_str(), ratio,
                  ratio > limit_ ? " (over)" : "", format(object.cpu).c_str(),
                  format(baseline.cpu).c_str(), cpuRatio, cpuRatio > limit_ ? " (over)" : "");
    }
    std::fflush(stdout);
  }

 private:
  struct Entry {
    double real = 0;  // nanoseconds per iteration
    double cpu = 0;
    bool median = false;
  };

  // "BM_Brief_Cached/1000" → "BM_Brief_Baseline/1000"; "BM_Info/1000" → "BM_Info_Baseline/1000".
  std::string baselineName(const std::string& name) const {
    const size_t slash = name.find('/');
    const std::string family = name.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : name.substr(slash);
    std::string direct = family + "_Baseline" + rest;
    if (entries_.count(direct) != 0) return direct;
    const size_t underscore = family.rfind('_');
    if (underscore != std::string::npos && underscore > 2) {
      return family.substr(0, underscore) + "_Baseline" + rest;
    }
    return direct;
  }

  static std::string format(double nanoseconds) {
    char text[64];
    if (nanoseconds >= 1e9) {
      std::snprintf(text, sizeof text, "%.2f s", nanoseconds / 1e9);
    } else if (nanoseconds >= 1e6) {
      std::snprintf(text, sizeof text, "%.2f ms", nanoseconds / 1e6);
    } else if (nanoseconds >= 1e3) {
      std::snprintf(text, sizeof text, "%.1f µs", nanoseconds / 1e3);
    } else {
      std::snprintf(text, sizeof text, "%.0f ns", nanoseconds);
    }
    return text;
  }

  double limit_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> order_;
};

// Runs the benchmarks that registerAll registers. With console output (the default) the ratio
// table follows, ratios above `over` marked; with another --benchmark_format only that format.
// Returns the program's exit status.
inline int runBenchmarks(int argc, char** argv, double over, void (*registerAll)()) {
  bool console = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--benchmark_format=") && arg != "--benchmark_format=console") {
      console = false;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  if (console) {
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                 : benchmark::ConsoleReporter::OO_None,
                           over);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}

// The fixture `make()` returns (made on a benchmark's first use and kept for the process), or
// nothing when it cannot be made: the benchmark is then skipped with the reason.
template <typename Make>
auto fixtureOrSkip(benchmark::State& state, Make&& make) -> decltype(&make()) {
  try {
    return &make();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

}  // namespace bench
