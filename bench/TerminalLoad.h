// The terminal under load (terminal_bench --only load): the answers a person meets at a synthetic
// guide while the app's heavy work runs (the map's pins placed, the place table read), with busy
// loops beside the program (--busy N, eight unless told otherwise), for this build and, in the
// same run, an earlier one (--before PATH), one session after the other in turn (--runs N of
// each, three unless told otherwise). Sessions, each in a data container of its own:
//   search  right after the first screen "tap [menu]" and "tap Map", then while its pins come
//           "tap [menu]", "tap Search" (the side menu's row: Discover), "row 0 0" (a card),
//           "back", "tap Offers", "tap Places", "tap [search]" and "type a": each command's own
//           answer
//   pins    right after the first screen "tap [menu]" and "tap Map", then "screen" every 250 ms
//           until the map shows its pins with nothing still coming: the time from "tap Map"
//   places  right after the first screen "tap Places": its own answer, then "screen" until its
//           rows show
// An answer that says work is still coming shows it as the screen's loading state (a spinner);
// one that says so over a table without rows and without a spinner (an empty list given as the
// answer) counts as a fault, as does one over half a second.
// --texts FILE keeps the whole answers of those in FILE.
// Thread contract: the benchmark's main thread (the busy loops run on threads of their own).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TerminalSession.h"

namespace bench {

// Threads that keep cores busy until the object goes.
class BusyLoops final {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        volatile unsigned long spin = 0;
        while (!stop_.load(std::memory_order_relaxed)) spin = spin + 1;
      });
    }
  }
  ~BusyLoops() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

class TerminalLoad final {
 public:
  // A program to measure: its name in the tables and its path ("" for this build's).
  struct Program {
    std::string name;
    std::string path;
  };
  using MakeHome = std::function<Home(const std::string& name)>;

  TerminalLoad(std::string label, MakeHome makeHome, std::vector<Program> programs, int runs,
               int busy, std::string textsFile)
      : label_(std::move(label)),
        makeHome_(std::move(makeHome)),
        programs_(std::move(programs)),
        runs_(runs),
        busy_(busy),
        textsFile_(std::move(textsFile)) {}

  // Runs every session of every program in turn, printing a row per answer.
  void run() {
    const BusyLoops loops(busy_);
    std::printf("busy loops beside: %d; load average with them: %s\n", busy_,
                loadAverage().c_str());
    for (int i = 1; i <= runs_; ++i) {
      for (const Program& program : programs_) {
        search(program, i);
        pins(program, i);
        places(program, i);
      }
    }
    std::printf("\nload average at the end of the loaded runs: %s\n", loadAverage().c_str());
  }

  // The answers over half a second, or that said work was still coming without a spinner.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  // Whether the answer shows a table with neither rows nor a spinner (the lines indented below
  // its "table" line).
  static bool showsEmptyTable(const std::string& text) {
    std::vector<std::pair<size_t, std::string>> lines;  // indentation, text
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      const size_t indent = std::min(line.find_first_not_of(' '), line.size());
      lines.emplace_back(indent, line.substr(indent));
      at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].second != "table") continue;
      bool filled = false;
      for (size_t k = i + 1; k < lines.size() && lines[k].first > lines[i].first; ++k) {
        const std::string& below = lines[k].second;
        filled = filled || below.rfind("row ", 0) == 0 || below.rfind("spinner", 0) == 0;
      }
      if (!filled) return true;
    }
    return false;
  }

  // "452.1 ms (still coming, spinner)", and whether it is a fault.
  std::string how(const Timed& t, bool* fault) const {
    std::string out = ms(t.answer);
    const bool spinner = t.text.find("spinner spinning") != std::string::npos;
    const bool empty = t.coming && !spinner && showsEmptyTable(t.text);
    if (t.coming) {
      out += spinner ? " (still coming, spinner)"
             : empty ? " (still coming, **an empty table**)"
                     : " (still coming)";
    }
    if (t.text.find(" refused for now") != std::string::npos) out += " (refused for now)";
    *fault = t.answer > kTarget || empty;
    return out;
  }

  void row(const Program& program, int run, const std::string& what, const Timed& t) {
    bool fault = false;
    const std::string text = how(t, &fault);
    std::printf("| load/%s | %s | %d | %s | %s |\n", label_.c_str(), program.name.c_str(), run,
                what.c_str(), text.c_str());
    if (!fault) return;
    faults_.push_back(program.name + " run " + std::to_string(run) + " " + what + ": " + text);
    if (textsFile_.empty()) return;
    std::ofstream out(textsFile_, std::ios::app);
    out << "## " << faults_.back() << "\n" << t.text << "\n";
  }

  Home home(const Program& program, const std::string& session, int run) {
    return makeHome_("load-" + session + "-" + program.name + "-" + std::to_string(run));
  }

  void search(const Program& program, int run) {
    Session session(home(program, "search", run), {}, program.path);
    session.firstScreen();
    session.answer("tap [menu]");
    row(program, run, "`tap Map` right after the first screen", session.answer("tap Map"));
    row(program, run, "`tap [menu]` over the map", session.answer("tap [menu]"));
    row(program, run, "`tap Search` while the pins come", session.answer("tap Search"));
    row(program, run, "`row 0 0` (a card from Discover)", session.answer("row 0 0"));
    row(program, run, "`back`", session.answer("back"));
    row(program, run, "`tap Offers`", session.answer("tap Offers"));
    row(program, run, "`tap Places`", session.answer("tap Places"));
    row(program, run, "`tap [search]`", session.answer("tap [search]"));
    row(program, run, "`type a`", session.answer("type a"));
    session.quit();
  }

  void pins(const Program& program, int run) {
    Session session(home(program, "pins", run), {}, program.path);
    session.firstScreen();
    session.answer("tap [menu]");
    const Clock::time_point sent = Clock::now();
    Timed map = session.answer("tap Map");
    row(program, run, "`tap Map` right after the first screen", map);
    std::string text = map.text;
    double shown = map.answer;
    for (int look = 0; look < 400 && (saysStillComing(text) || !showsPins(text)); ++look) {
      sleepFor(0.25);
      const Clock::time_point asked = Clock::now();
      const Timed screen = session.answer("screen");
      text = screen.text;
      shown = seconds(asked - sent) + screen.answer;
    }
    const bool all = !saysStillComing(text) && showsPins(text);
    std::printf("| load/%s | %s | %d | the map's pins all shown, from `tap Map` | %s |\n",
                label_.c_str(), program.name.c_str(), run,
                all ? ms(shown).c_str() : "not within 100 s");
    session.quit();
  }

  void places(const Program& program, int run) {
    Session session(home(program, "places", run), {}, program.path);
    session.firstScreen();
    const Timed places = session.answer("tap Places");
    row(program, run, "`tap Places` right after the first screen", places);
    session.quit();
  }

  const std::string label_;
  const MakeHome makeHome_;
  const std::vector<Program> programs_;
  const int runs_;
  const int busy_;
  const std::string textsFile_;
  std::vector<std::string> faults_;
};

}  // namespace bench
