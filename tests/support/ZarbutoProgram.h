// A test fixture for end-to-end tests: runs the zarbuto program of this build on a script, with
// a fresh data container, and splits what it printed into the screen after launch and, for each
// command, the command, its answer and the screen after it.
//
// The guide is the sample guide (resources/sample-guide.json), built with the guide builder under
// the test key, which the program gets through its environment: once for a ctest run (shared
// between the cases' processes), else once for the test program.
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: main thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/Patience.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace test {

// One command of a run: what was typed, the answer line ("" for none) and the screen after it.
struct ProgramStep {
  std::string command;
  std::string answer;
  std::string screen;
};

struct ScriptedRun {
  ProgramResult result;
  std::string launchScreen;
  std::vector<ProgramStep> steps;

  // The step of the n-th command (0-based) with that text; fails the test when there is none.
  const ProgramStep& step(size_t index) const {
    static const ProgramStep none;
    EXPECT_LT(index, steps.size()) << result.out;
    return index < steps.size() ? steps[index] : none;
  }
  // The screen after the last command (the launch screen when there was none).
  const std::string& lastScreen() const {
    return steps.empty() ? launchScreen : steps.back().screen;
  }
};

// Splits the program's output: the launch screen, then blocks "\n> COMMAND\n[ANSWER\n]SCREEN".
inline ScriptedRun splitOutput(ProgramResult result) {
  ScriptedRun run;
  const std::string& out = result.out;
  const std::string separator = "\n\n> ";
  size_t end = out.find(separator);
  run.launchScreen = out.substr(0, end);
  if (end != std::string::npos) run.launchScreen += "\n";
  while (end != std::string::npos) {
    const size_t start = end + separator.size();
    end = out.find(separator, start);
    std::string block =
        out.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    ProgramStep step;
    const size_t commandEnd = block.find('\n');
    step.command = block.substr(0, commandEnd);
    std::string rest = commandEnd == std::string::npos ? "" : block.substr(commandEnd + 1);
    if (!rest.starts_with("window") && !rest.starts_with("no window")) {
      const size_t answerEnd = rest.find('\n');
      step.answer = rest.substr(0, answerEnd);
      rest = answerEnd == std::string::npos ? "" : rest.substr(answerEnd + 1);
    }
    step.screen = rest;
    run.steps.push_back(std::move(step));
  }
  run.result = std::move(result);
  return run;
}

class ZarbutoProgramTest : public ::testing::Test {
 protected:
  static std::string programPath() { return test::binaryDir() + "/bin/zarbuto"; }

  // Copies the sample guide into the container's Documents, as a user does.
  void copyInSampleGuide() {
    std::filesystem::create_directories(home_.file("Documents"));
    std::filesystem::copy_file(sampleGuide(), home_.file("Documents/zarbuto-20170301.db"));
  }

  // Runs the program on the script (one command a line) with the extra flags. A script's answer
  // waits for the app's background work within its limit; a test's scripts get a limit far above
  // what its work takes on the slowest build (the sanitizers on a busy machine), unless the test
  // gives its own, so what a script prints does not depend on the machine's speed.
  static constexpr const char* kTestWorkLimit = "240";
  ScriptedRun runScript(const std::string& script, std::vector<std::string> flags = {}) {
    if (std::find(flags.begin(), flags.end(), "--work-limit") == flags.end())
      flags.insert(flags.end(), {"--work-limit", kTestWorkLimit});
    const std::string scriptPath = scratch_.file("script-" + std::to_string(++runs_) + ".txt");
    {
      std::ofstream file(scriptPath);
      file << script;
    }
    std::vector<std::string> args{"--home", home_.path(), "--script", scriptPath};
    args.insert(args.end(), flags.begin(), flags.end());
    return splitOutput(runProgram(programRun(std::move(args))));
  }

  // Runs the program in its terminal mode with the typed input.
  ProgramResult runTyped(const std::string& input, std::vector<std::string> flags = {}) {
    std::vector<std::string> args{"--home", home_.path()};
    args.insert(args.end(), flags.begin(), flags.end());
    ProgramRun run = programRun(std::move(args));
    run.input = input;
    return runProgram(run);
  }

  const std::string& home() const { return home_.path(); }
  // The names in the container's Documents, sorted.
  std::vector<std::string> documentsListing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home() + "/Documents"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A run of the program with the test's environment (the test guide key, the bundle).
  ProgramRun programRun(std::vector<std::string> args) const {
    ProgramRun run;
    run.path = programPath();
    run.args = std::move(args);
    run.environment = {{"ZARBUTO_GUIDE_KEY", kTestGuideKey},
                       {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"}};
    run.environment.insert(run.environment.end(), environment_.begin(), environment_.end());
    run.timeLimitSeconds = kProgramRunSeconds;
    return run;
  }

  // Variables the runs get over the test's environment (besides the key and the bundle).
  std::vector<std::pair<std::string, std::string>> environment_;

  // The sample guide, built once for the test program; under ctest, once for the run: the
  // run names a folder (ZARBUTO_TEST_FIXTURES, emptied as the run starts) where the first case
  // that needs the guide builds it, while cases in other processes wait for it.
  static const std::string& sampleGuide() {
    static const std::string path = [] {
      const char* shared = std::getenv("ZARBUTO_TEST_FIXTURES");
      if (shared == nullptr || *shared == '\0') {
        static TempDir dir;
        const std::string out = dir.file("zarbuto-20170301.db");
        buildSampleGuide(out);
        return out;
      }
      std::filesystem::create_directories(shared);
      const std::string out = std::string(shared) + "/zarbuto-20170301.db";
      const int lock = ::open((std::string(shared) + "/sample-guide.lock").c_str(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      EXPECT_GE(lock, 0) << std::strerror(errno);
      if (lock >= 0) ::flock(lock, LOCK_EX);  // released when closed
      if (!std::filesystem::exists(out)) {
        // Whole or not at all: a case that fails half-way leaves no guide for the next.
        const std::string part = out + ".part";
        if (buildSampleGuide(part)) std::filesystem::rename(part, out);
      }
      if (lock >= 0) ::close(lock);
      return out;
    }();
    return path;
  }

 private:
  static bool buildSampleGuide(const std::string& out) {
    std::string error;
    const auto description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    const bool built = guide::buildGuide(description, out, std::string(kTestGuideKey), &error);
    EXPECT_TRUE(built) << error;
    return built;
  }

  TempDir home_;
  TempDir scratch_;
  int runs_ = 0;
};

}  // namespace test
