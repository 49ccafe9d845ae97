// What a person at the terminal feels: `zarbuto` driven through pipes on the real clock, as a
// person's terminal drives it (its input and output pipes, commands echoed), on the synthetic
// guides of 50,000 and 200,000 places. Each answer is timed from the moment its command was
// written to the moment the answer's first bytes arrived.
//
// Scenarios, each in a data container of its own (the guide in Documents, its side index
// current):
//   first-screen  the program started, until its first screen arrives; beside it the `sqlcipher`
//                 program started on the same guide with every read the first screen makes
//                 (FirstScreenReads.h), until it ends. Launches alternate between the two.
//   typing        right after the first screen: "tap Places", "tap [search]", then "cafete"
//                 typed a letter a command, a key every 120 ms (the place table is still being
//                 read); then "clear" and, three seconds later (the table read), "screen" (the
//                 whole list shown again) and "cafete" again
//   patch         the info screen's update by a 10,000-statement patch from a local
//                 `python3 -m http.server`: "tap Update", then a command every 250 ms
//                 ("screen", "tap [menu]", "tap Information" in turn) until the info screen
//                 shows the patched guide in use; every answer from "tap Update" on
//
// Run: terminal_bench [--sizes 50000,200000] [--only SCENARIO,…] [--launches N]
// The program is the zarbuto beside this one (build/bin). Guides are cached as the other
// benchmarks' are (BenchGuides.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "DatabaseBaselines.h"
#include "FirstScreenReads.h"
#include "PipedProgram.h"
#include "ScenarioArguments.h"
#include "StaticServer.h"
#include "UpdateSite.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = PipedProgram::Clock;

constexpr const char* kWord = "cafete";
constexpr double kKeyInterval = 0.120;
constexpr double kCommandInterval = 0.250;

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

std::string ms(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", s * 1000);
  return text;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

void sleepFor(double s) {
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string programPath() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
}

// A session of the program in a data container, as a person's terminal runs it.
class Session final {
 public:
  explicit Session(const Home& home, std::vector<std::pair<std::string, std::string>> env = {})
      : program_({programPath(), "--home", home.root}, withKey(std::move(env))) {}

  // The first screen: when it arrived (from the start) and what it shows.
  double firstScreen() {
    const auto found = program_.waitFor("\n", 0);
    if (!found) throw std::runtime_error("the program printed no screen");
    sleepFor(0.05);  // the rest of the screen
    position_ = program_.output().size();
    screen_ = program_.output();
    return seconds(found->at - program_.started());
  }

  // Sends a command; returns how long its answer took to begin arriving.
  double command(const std::string& line) {
    const Clock::time_point sent = Clock::now();
    program_.write(line + "\n");
    const auto found = program_.waitFor("\n> " + line + "\n", position_);
    if (!found) throw std::runtime_error("no answer to \"" + line + "\"");
    position_ = found->end;
    return seconds(found->at - sent);
  }

  // What the last answer showed, once it has arrived whole (call some time after command()).
  std::string lastAnswer() const { return program_.output().substr(position_); }
  const std::string& firstScreenText() const { return screen_; }

  void quit() {
    program_.write("quit\n");
    program_.closeInput();
    program_.waitForExit();
  }

 private:
  static std::vector<std::pair<std::string, std::string>> withKey(
      std::vector<std::pair<std::string, std::string>> env) {
    env.emplace_back("ZARBUTO_GUIDE_KEY", kBenchGuideKey);
    return env;
  }

  PipedProgram program_;
  size_t position_ = 0;
  std::string screen_;
};

class SizeRun final {
 public:
  SizeRun(int places, RunFolder& run) : places_(places) {
    guide_ = cachedGuide(places);
    folder_ = run.path() + "/" + std::to_string(places);
    fs::create_directories(folder_);
  }

  // A data container with the guide in Documents and a current side index.
  Home home(const std::string& name) {
    const std::string root = folder_ + "/" + name;
    fs::remove_all(root);
    Home home = makeHome(root, guide_);
    baseline::openGuide(home);
    return home;
  }

  void firstScreen(int launches) {
    Home h = home("first-screen");
    const baseline::FirstScreenReads reads = baseline::firstScreenReads(h);
    const std::string script = baseline::firstScreenScript(h, reads);
    std::vector<double> app, bare;
    bool rows = true;
    for (int i = 0; i < launches; ++i) {
      {
        Session session(h);
        app.push_back(session.firstScreen());
        rows = rows && session.firstScreenText().find("row [0,0]") != std::string::npos;
        session.quit();
      }
      PipedProgram sqlcipher({"sqlcipher", h.guidePath}, {});
      sqlcipher.write(script);
      sqlcipher.closeInput();
      if (sqlcipher.waitForExit() != 0) throw std::runtime_error("sqlcipher failed");
      bare.push_back(seconds(Clock::now() - sqlcipher.started()));
    }
    std::string each;
    for (size_t i = 0; i < app.size(); ++i)
      each += (i ? ", " : "") + ms(app[i]) + "/" + ms(bare[i]);
    std::printf("| first-screen/%d | %s | %s | %.2f | %s%s |\n", places_, ms(median(app)).c_str(),
                ms(median(bare)).c_str(), median(app) / median(bare), each.c_str(),
                rows ? "" : " (a first screen without rows)");
  }

  void typing() {
    Home h = home("typing");
    Session session(h);
    session.firstScreen();
    session.command("tap Places");
    session.command("tap [search]");
    const std::vector<double> early = typeWord(session);
    session.command("clear");
    sleepFor(3);
    // The whole list again, its first rows built (their pictures read and decoded).
    const double list = session.command("screen");
    sleepFor(kKeyInterval);
    const std::vector<double> later = typeWord(session);
    const bool found = session.lastAnswer().find("row [0,0]") != std::string::npos;
    session.quit();
    std::printf("| typing/%d | %s | %s | %s | %s | %s%s |\n", places_, ms(early.front()).c_str(),
                ms(*std::max_element(early.begin(), early.end())).c_str(), ms(list).c_str(),
                ms(*std::max_element(later.begin(), later.end())).c_str(),
                keys(early, later).c_str(), found ? "" : " (no place found)");
  }

  void patch() {
    Home h = home("patch");
    const std::string site = updateSite(guide_, places_, folder_, true);
    StaticServer server(site);
    pointSiteAt(site, server.url());
    Session session(h, {{"ZARBUTO_UPDATE_SERVER_HOST", server.url()},
                        {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}});
    session.firstScreen();
    session.command("tap [menu]");
    session.command("tap Information");
    for (int i = 0; i < 200; ++i) {
      sleepFor(kCommandInterval);
      if (session.lastAnswer().find("button \"Update\"") != std::string::npos) break;
      session.command("screen");
    }
    const Clock::time_point start = Clock::now();
    std::vector<std::pair<std::string, double>> answers;
    answers.emplace_back("tap Update", session.command("tap Update"));
    const char* cycle[] = {"screen", "tap [menu]", "tap Information"};
    bool done = false;
    for (size_t i = 0; !done && seconds(Clock::now() - start) < 600; ++i) {
      sleepFor(kCommandInterval);
      const std::string line = cycle[i % 3];
      answers.emplace_back(line, session.command(line));
      sleepFor(0.02);
      const std::string answer = session.lastAnswer();
      done = answer.find(std::string(".") + kPatchedDate + ")") != std::string::npos &&
             answer.find("up to date") != std::string::npos;
    }
    const double wall = seconds(Clock::now() - start);
    session.quit();
    double longest = 0, menu = 0, screen = 0;
    std::vector<double> all;
    for (const auto& [line, s] : answers) {
      longest = std::max(longest, s);
      all.push_back(s);
      if (line == "tap [menu]") menu = std::max(menu, s);
      if (line == "screen") screen = std::max(screen, s);
    }
    std::printf("| patch/%d | %zu | %s | %s | %s | %s | %.1f s%s |\n", places_, answers.size(),
                ms(median(all)).c_str(), ms(longest).c_str(), ms(menu).c_str(), ms(screen).c_str(),
                wall, done ? "" : " (unfinished)");
  }

 private:
  std::vector<double> typeWord(Session& session) {
    std::vector<double> answers;
    for (char c : std::string(kWord)) {
      const Clock::time_point at = Clock::now();
      answers.push_back(session.command("type " + std::string(1, c)));
      const double left = kKeyInterval - seconds(Clock::now() - at);
      if (left > 0) sleepFor(left);
    }
    return answers;
  }

  static std::string keys(const std::vector<double>& early, const std::vector<double>& later) {
    std::string out;
    for (double s : early) out += (out.empty() ? "" : ", ") + ms(s);
    out += "; ";
    for (size_t i = 0; i < later.size(); ++i) out += (i ? ", " : "") + ms(later[i]);
    return out;
  }

  int places_;
  std::string guide_;
  std::string folder_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
  const auto args = ScenarioArguments::read(argc, argv, {{"--launches", 5}});
  if (!args) return 2;
  const std::vector<int>& sizes = args->sizes;
  const int launches = std::max(1, args->numbers.at("--launches"));
  auto wanted = [&](const char* name) { return args->wanted(name); };
  try {
    RunFolder run;
    std::vector<SizeRun> runs;
    for (int places : sizes) runs.emplace_back(places, run);  // guides built before any timing
    std::printf("load average at the start: %s\n", loadAverage().c_str());
    if (wanted("first-screen")) {
      std::printf(
          "\n| launch | first screen (median) | sqlcipher, same reads (median) | ratio | each "
          "launch, app/sqlcipher |\n|---|---:|---:|---:|---|\n");
      for (SizeRun& size : runs) size.firstScreen(launches);
    }
    if (wanted("typing")) {
      std::printf(
          "\n| typing | first letter | longest key, right after the first screen | `screen` "
          "after `clear`, 3 s later | longest key after it | each key |\n"
          "|---|---:|---:|---:|---:|---|\n");
      for (SizeRun& size : runs) size.typing();
    }
    if (wanted("patch")) {
      std::printf(
          "\n| patch | commands | median answer | longest | longest `tap [menu]` | longest "
          "`screen` | tap Update to the patched guide |\n|---|---:|---:|---:|---:|---:|---:|\n");
      for (SizeRun& size : runs) size.patch();
    }
    std::printf("\nload average at the end: %s\n", loadAverage().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
