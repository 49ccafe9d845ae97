// The README's transcripts, read for the end-to-end tests that run them: the fenced blocks of a
// section, and in a block the commands a person types ("> COMMAND" lines) with the lines the
// README shows after each (trimmed; "…" and blank lines, which stand for lines left out, are not
// among them). Lines before a block's first command (a shell command, the launch screen) belong
// to no command.
// A transcript runs as a script (the manual clock) or typed on the real clock as a person types
// it, and each answer is checked against the lines the README shows after its command.
// Header-only. Thread contract: any thread (the checks: the test's thread).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/BuildPaths.h"
#include "support/Patience.h"
#include "support/ProgramRun.h"
#include "support/ProgramSession.h"
#include "support/ZarbutoProgram.h"

namespace test {

struct TranscriptStep {
  std::string command;
  std::vector<std::string> shown;
};

inline std::string readmeText() {
  std::ifstream in(sourceDir() + "/README.md", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string trimmedLine(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  return start == std::string_view::npos ? "" : std::string(line.substr(start));
}

// The fenced blocks of the README's section that starts with the heading line `heading`, up to
// the next heading (of any level).
inline std::vector<std::string> readmeBlocks(const std::string& heading) {
  const std::string readme = readmeText();
  const size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const size_t end = readme.find("\n#", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  std::vector<std::string> blocks;
  std::string line;
  std::optional<std::string> block;
  while (std::getline(section, line)) {
    if (line.starts_with("```")) {
      if (block) blocks.push_back(*block);
      block = block ? std::nullopt : std::optional<std::string>("");
    } else if (block) {
      *block += line + "\n";
    }
  }
  return blocks;
}

// The commands of a block, each with the lines shown after it.
inline std::vector<TranscriptStep> transcriptSteps(const std::string& block) {
  std::vector<TranscriptStep> steps;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("> ")) {
      steps.push_back({line.substr(2), {}});
    } else if (!steps.empty() && trimmedLine(line) != "…" && !trimmedLine(line).empty()) {
      steps.back().shown.push_back(trimmedLine(line));
    }
  }
  return steps;
}

// How a transcript's commands reach the app: from a script, or typed on the real clock with
// `pause` seconds between an answer and the next command (0: the next is typed as soon as the
// answer's first line shows, while the app is still printing its screen).
struct TranscriptWay {
  const char* name;
  bool typed;
  double pause;
};
inline constexpr TranscriptWay kScriptWay = {"script", false, 0};
// The ways a transcript is run. Typed answers are on the real clock, and under the sanitizers
// the app runs several times slower than the plain build (a fresh container's first list took
// over two seconds on a busy machine): there a person's answer may rightly say that the list is
// still coming, and the commands after it meet a screen the README does not show. So the typed
// ways run in the plain build, and the sanitizer build runs the script.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr TranscriptWay kTranscriptWays[] = {kScriptWay};
#else
inline constexpr TranscriptWay kTranscriptWays[] = {
    kScriptWay, {"typed, short pauses", true, 0.3}, {"typed, no pauses", true, 0}};
#endif

// A person who reads that a command is refused for now does as the answer says: waits a second
// and types it again; this many times at most.
inline constexpr int kTranscriptTries = 60;

// Runs `program` (a shell command line that starts the app) on the commands of `steps` as `way`
// says, with `environment` set over the test's; a script goes through the file `scriptPath`.
// Typed, each command is typed once its predecessor's answer shows (after the pause), and a
// command refused for now ("… refused for now: the screen is still filling in with …", the
// answer on a loaded machine while the map's pins or a list are still coming) is typed again
// after `wait 1`, as a person does; the run's steps are then the last try of each command.
inline ScriptedRun runTranscript(
    const std::vector<TranscriptStep>& steps, const TranscriptWay& way, const std::string& program,
    const std::string& scriptPath,
    const std::vector<std::pair<std::string, std::string>>& environment) {
  if (!way.typed) {
    std::string commands;
    for (const TranscriptStep& step : steps)
      commands += "printf '%s\\n' " + shellQuoted(step.command) + "\n";
    ProgramRun run;
    run.path = "/bin/bash";
    run.args = {"-c", "{\n" + commands + "} > " + shellQuoted(scriptPath) + "\n" + program +
                          " --script " + shellQuoted(scriptPath)};
    run.environment = environment;
    return splitOutput(runProgram(run));
  }
  ProgramSession session({"/bin/bash", {"-c", program}, environment, ""});
  EXPECT_TRUE(session.started());
  // The first line of the answer to `command`, typed now: the line after its echo, looked for
  // past the answers before it (bounded: a program that ended or hung answers nothing).
  size_t seen = 0;
  auto type = [&](const std::string& command) -> std::optional<std::string> {
    if (!session.type(command + "\n")) return std::nullopt;
    const std::string echo = "\n> " + command + "\n";
    const auto giveUp = std::chrono::steady_clock::now() + kThreadWait;
    for (;;) {
      const std::string out = session.outputSoFar();
      if (const size_t at = out.find(echo, seen); at != std::string::npos) {
        const size_t start = at + echo.size(), end = out.find('\n', start);
        if (end != std::string::npos) {
          seen = end;
          return out.substr(start, end - start);
        }
      }
      if (std::chrono::steady_clock::now() > giveUp) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  std::vector<size_t> lastTries;  // the index among the typed commands of each step's last try
  size_t typed = 0;
  bool answered = true;
  for (size_t i = 0; i < steps.size() && answered; ++i) {
    if (i > 0 && way.pause > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(way.pause));
    for (int attempt = 0; attempt < kTranscriptTries; ++attempt) {
      if (attempt > 0) {
        answered = type("wait 1").has_value();
        ++typed;
        if (!answered) break;
      }
      const std::optional<std::string> answer = type(steps[i].command);
      ++typed;
      answered = answer.has_value();
      if (!answered || answer->find(" refused for now: ") == std::string::npos) break;
    }
    lastTries.push_back(typed - 1);
  }
  ScriptedRun all = splitOutput(session.finish(kProgramRunSeconds));
  ScriptedRun run;
  run.launchScreen = std::move(all.launchScreen);
  for (const size_t index : lastTries) {
    if (index < all.steps.size()) run.steps.push_back(std::move(all.steps[index]));
  }
  run.result = std::move(all.result);
  return run;
}

// Each answer of `run` shows the lines the README shows after its command. A person's answer
// that ends saying what is still coming may lack them (it is the one that may: the check is of
// what answers show, not of how long they took); a script's never says so. A script whose
// commands were refused (as the README shows) ends with status 1.
inline void expectTranscript(const ScriptedRun& run, const std::vector<TranscriptStep>& steps,
                             bool typed) {
  bool refused = false;
  for (const TranscriptStep& step : steps) {
    for (const std::string& line : step.shown)
      refused =
          refused || line.starts_with(step.command.substr(0, step.command.find(' ')) + " refused");
  }
  EXPECT_EQ(run.result.exitCode, refused && !typed ? 1 : 0) << run.result.err;
  ASSERT_EQ(run.steps.size(), steps.size()) << run.result.out;
  for (size_t i = 0; i < steps.size(); ++i) {
    const ProgramStep& step = run.step(i);
    EXPECT_EQ(step.command, steps[i].command);
    const std::string answer = step.answer + "\n" + step.screen;
    if (typed && answer.find("\nstill coming: ") != std::string::npos) continue;
    EXPECT_EQ(answer.find("still coming"), std::string::npos) << answer;
    for (const std::string& shown : steps[i].shown)
      EXPECT_THAT(answer, testing::HasSubstr(shown)) << steps[i].command;
  }
}

}  // namespace test
