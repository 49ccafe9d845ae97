// The command line of the whole-app benchmarks (stall_bench, terminal_bench):
//   --sizes N,N…          the guide sizes (default 50,000 and 200,000 places, unless the
//                         program says otherwise)
//   --only NAME,…         the scenarios to run (default all)
//   and options of the program's own, each with its default: numeric ones ("--launches" 5)
//   and texts ("--before" "").
// Thread contract: main thread of the benchmark.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BenchGuides.h"

namespace bench {

struct ScenarioArguments {
  std::vector<int> sizes = {50000, 200000};
  std::set<std::string> only;
  std::map<std::string, int> numbers;        // by option name, "--launches"
  std::map<std::string, std::string> texts;  // by option name, "--before"

  bool wanted(const std::string& name) const { return only.empty() || only.count(name) > 0; }

  // Reads the arguments after the program's name; nothing (after a usage line on the error
  // output) when one is unknown or incomplete.
  static std::optional<ScenarioArguments> read(int argc, char** argv,
                                               std::map<std::string, int> numbers = {},
                                               std::vector<int> sizes = {50000, 200000},
                                               std::map<std::string, std::string> texts = {}) {
    ScenarioArguments out;
    out.numbers = std::move(numbers);
    out.texts = std::move(texts);
    out.sizes = std::move(sizes);
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      const bool hasValue = i + 1 < argc;
      if (arg == "--sizes" && hasValue) {
        out.sizes.clear();
        for (const std::string& size : commaSeparated(argv[++i]))
          out.sizes.push_back(std::stoi(size));
      } else if (arg == "--only" && hasValue) {
        for (const std::string& name : commaSeparated(argv[++i])) out.only.insert(name);
      } else if (out.numbers.count(arg) > 0 && hasValue) {
        out.numbers[arg] = std::stoi(argv[++i]);
      } else if (out.texts.count(arg) > 0 && hasValue) {
        out.texts[arg] = argv[++i];
      } else {
        std::string usage =
            std::string("usage: ") + argv[0] + " [--sizes N,N…] [--only SCENARIO,…]";
        for (const auto& [name, value] : out.numbers) usage += " [" + name + " N]";
        for (const auto& [name, value] : out.texts) usage += " [" + name + " TEXT]";
        std::fprintf(stderr, "%s\n", usage.c_str());
        return std::nullopt;
      }
    }
    return out;
  }
};

}  // namespace bench
