// The map as a person at the terminal meets it: `zarbuto` driven through pipes on the real clock
// (PipedProgram.h), on the synthetic guides of 50,000 and 200,000 places, its side index current.
// After the first screen and a pause of 3 s (the place table read), each command is written after
// a pause of 1.5 s and timed from the moment it was written to the moment its whole answer arrived:
// the map's screen to its last line (the picture's legend, and the callout once a pin is chosen).
//
//   tap [menu]         the side menu
//   tap Map            the map of all places, its pins placed (the answer says how many it shows)
//   screen             the map again
//   pin 1              the pin of place 1, by number
//   pin NAME           the pin of the first place in view whose name holds NAME (a word of the
//                      synthetic names, held by thousands of them)
//   pin NAME           a text no place's name holds, with or without case and accents: every name
//                      in view is looked at twice, and those outside once
//   tap [menu]         the side menu over the map
//
// Each size runs `runs` sessions, each in a fresh data container; the table gives the median of
// each answer and every run's figure. The load average is printed before and after.
// Thread contract: the benchmark's main thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "DatabaseBaselines.h"
#include "PipedProgram.h"

namespace bench::map_answers {

struct Step {
  const char* command;
  bool callout;  // the answer ends with the callout's line
};

inline constexpr Step kSteps[] = {
    {"tap [menu]", false}, {"tap Map", false},         {"screen", false},   {"pin 1", true},
    {"pin Taberna", true}, {"pin Ningún Sitio", true}, {"tap [menu]", true}};
inline constexpr const char* kLegend = "@ the chosen pin, * you\n";

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One session: the time of each step's whole answer (seconds), and what `tap Map` showed.
struct Session {
  std::vector<double> answers;
  std::string mapLine;  // "map … : N pins, M in view"
  std::string pinAnswer;
  std::string nameAnswer;
  std::string refusal;
};

inline Session runSession(const std::string& program, const Home& home) {
  using Clock = PipedProgram::Clock;
  PipedProgram zarbuto({program, "--home", home.root}, {{"ZARBUTO_GUIDE_KEY", kBenchGuideKey}});
  if (!zarbuto.waitFor("tabs [", 0)) throw std::runtime_error("no first screen");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  Session session;
  size_t from = zarbuto.output().size();
  for (const Step& step : kSteps) {
    const Clock::time_point sent = Clock::now();
    zarbuto.write(std::string(step.command) + "\n");
    const auto echo = zarbuto.waitFor(std::string("\n> ") + step.command + "\n", from);
    if (!echo) throw std::runtime_error(std::string("no answer to ") + step.command);
    // The side menu's first answer ends with the list under it; the map's with its legend and,
    // once a pin is chosen, the callout.
    const bool map = std::string(step.command) != "tap [menu]" || step.callout;
    // The last line that must come, then the end of that line.
    std::optional<PipedProgram::Found> end = zarbuto.waitFor(map ? kLegend : "tabs [", echo->end);
    if (end && step.callout) {
      // The callout's line comes with the legend's, unless no pin was ever chosen.
      if (auto callout = zarbuto.waitFor("callout \"", end->end, 2)) end = callout;
    }
    if (end) end = zarbuto.waitFor("\n", end->end - 1);
    if (!end) throw std::runtime_error(std::string("no whole answer to ") + step.command);
    session.answers.push_back(std::chrono::duration<double>(end->at - sent).count());
    const std::string answer = zarbuto.output().substr(echo->end, end->end - echo->end);
    const std::string firstLine = answer.substr(0, answer.find('\n'));
    if (std::string(step.command) == "tap Map") {
      const size_t at = answer.find("map ");
      session.mapLine = answer.substr(at, answer.find('\n', at) - at);
    }
    if (std::string(step.command) == "pin 1") session.pinAnswer = firstLine;
    if (std::string(step.command) == "pin Taberna") session.nameAnswer = firstLine;
    if (std::string(step.command) == "pin Ningún Sitio") session.refusal = firstLine;
    from = end->end;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  zarbuto.write("quit\n");
  zarbuto.closeInput();
  zarbuto.waitForExit();
  return session;
}

inline std::string ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
  return text;
}

// Runs the sessions and prints the table.
inline int run(const std::string& program, const std::vector<int>& sizes, int runs) {
  std::printf("load average at the start: %s\n\n", loadAverage().c_str());
  std::printf("| places | command | median | each run |\n|---:|---|---:|---|\n");
  RunFolder folder;
  int serial = 0;
  for (int places : sizes) {
    const std::string guide = cachedGuide(places);
    std::vector<Session> sessions;
    for (int r = 0; r < runs; ++r) {
      const Home home = makeHome(folder.path() + "/home-" + std::to_string(++serial), guide);
      baseline::openGuide(home);  // its side index current, as after an earlier launch
      sessions.push_back(runSession(program, home));
      std::filesystem::remove_all(home.root);
    }
    for (size_t s = 0; s < std::size(kSteps); ++s) {
      std::vector<double> each;
      std::string all;
      for (const Session& session : sessions) {
        each.push_back(session.answers[s]);
        all += (all.empty() ? "" : ", ") + ms(session.answers[s]);
      }
      const bool overMap = s >= 2 && s + 1 == std::size(kSteps);
      std::printf("| %d | `%s`%s | %s | %s |\n", places, kSteps[s].command,
                  overMap ? " over the map" : "", ms(median(each)).c_str(), all.c_str());
    }
    const Session& last = sessions.back();
    std::printf(
        "\n%d places: `tap Map` showed \"%s\"; `pin 1`: %s; `pin Taberna`: %s; `pin "
        "Ningún Sitio`: %s\n\n",
        places, last.mapLine.c_str(), last.pinAnswer.c_str(), last.nameAnswer.c_str(),
        last.refusal.c_str());
    std::fflush(stdout);
  }
  std::printf("load average at the end: %s\n", loadAverage().c_str());
  return 0;
}

}  // namespace bench::map_answers
