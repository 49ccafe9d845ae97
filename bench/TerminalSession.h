// A session of the zarbuto program as a person's terminal drives it, for terminal_bench: the
// program on a data container, its input and output pipes on the real clock, each answer timed
// from the moment its command was written until the whole answer had arrived (the program prints
// an answer at once and then waits for its next line: the output falls quiet), and until the
// right screen (the first answer that says no work is still coming and shows what the command
// did).
// Thread contract: the benchmark's main thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "PipedProgram.h"

namespace bench {

using Clock = PipedProgram::Clock;

// The output stays quiet this long after a whole answer.
inline constexpr double kQuiet = 0.15;
// `screen` commands sent at most after an answer that says work is still coming.
inline constexpr int kMoreLooks = 200;
inline constexpr double kTarget = 0.5;

inline double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

inline std::string ms(double s) {
  if (s < 0) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
  return text;
}

inline void sleepFor(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline std::filesystem::path programFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

inline bool saysStillComing(const std::string& answer) {
  return answer.find("\nstill coming: ") != std::string::npos;
}

// A command's answer as timed: to its own whole answer, and to the right screen.
struct Timed {
  std::string command;
  double answer = 0;
  double right = -1;    // -1: no right screen came
  bool wrong = false;   // an answer said nothing was coming and showed something else
  bool coming = false;  // the command's own answer said work was still coming
  std::string text;     // the last answer

  // "12.3 ms", "12.3 ms (412.0 ms to the right screen)", or what went wrong.
  std::string describe() const {
    if (wrong) return ms(answer) + " (a wrong screen)";
    if (right < 0) return ms(answer) + " (no right screen)";
    if (right > answer) return ms(answer) + " (" + ms(right) + " to the right screen)";
    if (coming) return ms(answer) + " (still coming)";
    return ms(answer);
  }
  // The time to the right screen, or a time past any target when none came.
  double toRightScreen() const { return right < 0 || wrong ? 1e9 : right; }
};

// A session of the program in a data container, as a person's terminal runs it.
class Session final {
 public:
  using Shows = std::function<bool(const std::string&)>;

  // `program`: the zarbuto program to run ("" for the one beside this benchmark).
  explicit Session(const Home& home, std::vector<std::pair<std::string, std::string>> env = {},
                   const std::string& program = "")
      : program_({program.empty() ? (programFolder() / "zarbuto").string() : program, "--home",
                  home.root},
                 withDefaults(std::move(env))) {}

  // The whole first screen: when it had arrived (from the start) and what it shows.
  Timed firstScreen() {
    Timed t;
    t.command = "(launch)";
    t.text = awaitAnswer();
    t.answer = seconds(lastEnd_ - program_.started());
    if (!saysStillComing(t.text)) t.right = t.answer;
    return t;
  }

  // Writes the command; times its whole answer, then sends `screen` while answers say work is
  // still coming, and times the first that shows the right screen (`shows`).
  Timed command(const std::string& line, const Shows& shows = {}) {
    Clock::time_point sent;
    Timed t = written(line, sent);
    for (int look = 0; look < kMoreLooks && saysStillComing(t.text); ++look) {
      program_.write("screen\n");
      t.text = awaitAnswer();
    }
    if (!saysStillComing(t.text)) {
      if (!shows || shows(t.text)) {
        t.right = seconds(lastEnd_ - sent);
      } else {
        t.wrong = true;
      }
    }
    return t;
  }

  // Writes the commands all at once, as a person pastes them or types ahead; times each answer
  // from the moment the program could take its command (written, and the answer before it
  // given) to the moment the answer had arrived, and notes whether it said work was still
  // coming. The last answer is followed by `screen` while it says so, to the right screen
  // (`shows`).
  std::vector<Timed> burst(const std::vector<std::string>& lines, const Shows& shows = {}) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    const Clock::time_point sent = program_.write(text);
    std::vector<Timed> answers;
    Clock::time_point ready = sent;
    for (size_t i = 0; i < lines.size(); ++i) {
      Timed t;
      t.command = lines[i];
      const auto echo = program_.waitFor("> " + lines[i] + "\n", position_);
      if (!echo) throw std::runtime_error("the program did not answer " + lines[i]);
      size_t end = 0;
      if (i + 1 < lines.size()) {
        const auto next = program_.waitFor("\n> " + lines[i + 1] + "\n", echo->end);
        if (!next) throw std::runtime_error("the program did not answer " + lines[i + 1]);
        end = next->end - lines[i + 1].size() - 4;
        lastEnd_ = program_.arrivalOf(end);
      } else {
        const auto quiet = program_.waitForQuiet(echo->end, kQuiet);
        if (!quiet) throw std::runtime_error("the program gave no answer");
        end = quiet->end;
        lastEnd_ = quiet->at;
      }
      t.text = program_.output().substr(position_, end - position_);
      position_ = end;
      t.answer = seconds(lastEnd_ - ready);
      ready = lastEnd_;
      t.coming = saysStillComing(t.text);
      if (!t.coming) t.right = t.answer;
      answers.push_back(std::move(t));
    }
    Timed& last = answers.back();
    if (last.coming) {
      std::string answer = last.text;
      for (int look = 0; look < kMoreLooks && saysStillComing(answer); ++look) {
        program_.write("screen\n");
        answer = awaitAnswer();
      }
      if (!saysStillComing(answer)) last.right = seconds(lastEnd_ - sent);
      last.text = answer;
    }
    if (shows && last.right >= 0 && !shows(last.text)) last.wrong = true;
    return answers;
  }

  // Writes the command and times its own answer alone (no `screen` after it).
  Timed answer(const std::string& line) {
    Clock::time_point sent;
    Timed t = written(line, sent);
    t.coming = saysStillComing(t.text);
    if (!t.coming) t.right = t.answer;
    return t;
  }

  void quit() {
    program_.write("quit\n");
    program_.closeInput();
    program_.waitForExit();
  }

 private:
  // Writes the command and times its own answer; `sent` is when it was written.
  Timed written(const std::string& line, Clock::time_point& sent) {
    Timed t;
    t.command = line;
    sent = Clock::now();
    program_.write(line + "\n");
    t.text = awaitAnswer();
    t.answer = seconds(lastEnd_ - sent);
    return t;
  }

  static std::vector<std::pair<std::string, std::string>> withDefaults(
      std::vector<std::pair<std::string, std::string>> env) {
    env.emplace_back("ZARBUTO_GUIDE_KEY", kBenchGuideKey);
    env.emplace_back("ZARBUTO_DNSSD", "in-process");
    // No update server unless the scenario names one: nothing listens on port 1.
    const bool named = std::any_of(env.begin(), env.end(), [](const auto& variable) {
      return variable.first == "ZARBUTO_UPDATE_SERVER_HOST";
    });
    if (!named) env.emplace_back("ZARBUTO_UPDATE_SERVER_HOST", "http://127.0.0.1:1");
    return env;
  }

  // The next whole answer.
  std::string awaitAnswer() {
    const auto found = program_.waitForQuiet(position_, kQuiet);
    if (!found) throw std::runtime_error("the program gave no answer");
    const std::string out = program_.output().substr(position_, found->end - position_);
    position_ = found->end;
    lastEnd_ = found->at;
    return out;
  }

  PipedProgram program_;
  size_t position_ = 0;
  Clock::time_point lastEnd_;
};

inline Session::Shows showing(std::vector<std::string> texts) {
  return [texts = std::move(texts)](const std::string& answer) {
    return std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return answer.find(text) != std::string::npos;
    });
  };
}

// A map whose pins are on it: "map …: N pins" with N above 0.
inline bool showsPins(const std::string& answer) {
  const size_t map = answer.find("\n      map ");
  if (map == std::string::npos) return false;
  const size_t colon = answer.find(": ", map);
  return colon != std::string::npos && answer.compare(colon, 9, ": 0 pins,") != 0;
}

}  // namespace bench
