// What a person at the terminal feels: `zarbuto` driven through pipes on the real clock, as a
// person's terminal drives it (its input and output pipes, commands echoed), on the sample guide
// and the synthetic guides of 50,000 and 200,000 places. Each answer is timed from the moment its
// command was written until the whole answer had arrived (the program prints an answer at once
// and then waits for its next line: the output falls quiet), and until the right screen: the
// first answer, the command's own or that of a `screen` sent after it, that says no work is
// still coming and shows what the command did. An answer that says nothing is coming but shows
// something else is a wrong screen, and the tables say so.
//
// Scenarios, each in a data container of its own (the guide in Documents, its side index
// current):
//   first-screen  the program started, until its whole first screen has arrived; beside it the
//                 `sqlcipher` program started on the same guide with every read the first screen
//                 makes (FirstScreenReads.h), until it ends. Launches alternate between the two.
//   typing        right after the first screen: "tap Places" (its rows), "tap [search]", then
//                 "cafete" typed a letter a command (the field and the list of the text so far),
//                 "delete" and "clear"; then, three seconds later (the place table read), "cafete"
//                 again. After each right screen the next key comes 120 ms later.
//   map           right after the first screen: "tap [menu]", "tap Map" (the pins on the map),
//                 "pin 1" (the place's callout), "screen" and "tap [menu]" over the map
//   patch         the info screen's update by a 10,000-statement patch from a local
//                 `python3 -m http.server`: "tap Update", then a command every 250 ms
//                 ("screen", "tap [menu]", "tap Information" in turn) until the info screen
//                 shows the patched guide in use; every answer from "tap Update" on (synthetic
//                 guides only)
//   burst         commands written all at once, each answer timed from the moment the program
//                 could take its command (written, and the answer before it given), with whether
//                 it said work was still coming: "tap [menu]" and "tap Map" 3 s after the first
//                 screen; "tap [menu]", "tap My places" (empty), "tap Explore places" and
//                 "tap Places"; and while the info screen's patch applies and as it ends,
//                 "tap [menu]" with "tap Map" or with "tap Information", in turn every 250 ms
//                 (synthetic guides only)
//   late          the answers that came late under load (synthetic guides only), each its own
//                 answer's time and whether it said work was still coming and showed a spinner:
//                 right after the first screen the first "tap Offers", then a province chosen
//                 ("tap [expand]", "tap Matanzas"), "tap [search]", "type a" and at once
//                 "tap [filters]"; in another session right after the first screen "tap [menu]",
//                 "tap Map", "pin 1" and at once "pin Taberna"; in a third, 5 s after the first
//                 screen, "tap [menu]" and "tap Map"
//   load          the answers while heavy work runs, with busy loops beside, this build and an
//                 earlier one (--before PATH) in turn (synthetic guides only; TerminalLoad.h)
//
// Run: terminal_bench [--sizes 0,50000,200000] [--only SCENARIO,…] [--launches N]
//                     [--runs N] [--busy N] [--before PATH] [--texts FILE]
// Size 0 is the sample guide (resources/sample-guide.json). The program is the zarbuto beside
// this one (build/bin). Guides are cached as the other benchmarks' are (BenchGuides.h).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
#include "TerminalLoad.h"
#include "TerminalSession.h"
#include "UpdateSite.h"
#include "guide/GuideDescription.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = PipedProgram::Clock;

constexpr const char* kWord = "cafete";
constexpr double kKeyInterval = 0.120;
constexpr double kCommandInterval = 0.250;

class SizeRun final {
 public:
  SizeRun(int places, RunFolder& run) : places_(places) {
    folder_ = run.path() + "/" + label();
    fs::create_directories(folder_);
    guide_ = places == 0 ? sampleGuide() : cachedGuide(places);
  }

  std::string label() const { return places_ == 0 ? "sample" : std::to_string(places_); }

  void firstScreen(int launches) {
    Home h = home("first-screen");
    const baseline::FirstScreenReads reads = baseline::firstScreenReads(h);
    const std::string script = baseline::firstScreenScript(h, reads);
    std::vector<double> app, bare;
    bool rows = true;
    for (int i = 0; i < launches; ++i) {
      {
        Session session(h);
        const Timed first = session.firstScreen();
        app.push_back(first.toRightScreen());
        rows = rows && first.text.find("row [0,0]") != std::string::npos;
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
    std::printf("| first-screen/%s | %s | %s | %.2f | %s%s |\n", label().c_str(),
                ms(median(app)).c_str(), ms(median(bare)).c_str(), median(app) / median(bare),
                each.c_str(), rows ? "" : " (a first screen without rows)");
  }

  void typing() {
    Home h = home("typing");
    Session session(h);
    session.firstScreen();
    std::vector<Timed> all;
    all.push_back(session.command("tap Places", showing({"[\"Places\"]", "row [0,0]"})));
    const Timed places = all.back();
    all.push_back(session.command("tap [search]", showing({"field \"Search places\""})));
    const std::vector<Timed> early = typeWord(session);
    all.insert(all.end(), early.begin(), early.end());
    const std::string typed(kWord);
    all.push_back(session.command(
        "delete", showing({"field \"" + typed.substr(0, typed.size() - 1) + "\""})));
    all.push_back(session.command("clear", showing({"field \"Search places\"", "row [0,0]"})));
    const Timed clear = all.back();
    sleepFor(3);
    all.push_back(session.command("clear", showing({"field \"Search places\""})));
    const std::vector<Timed> later = typeWord(session);
    all.insert(all.end(), later.begin(), later.end());
    session.quit();
    std::printf("| typing/%s | %s | %s | %s | %s | %s | %s |\n", label().c_str(),
                places.describe().c_str(), all[1].describe().c_str(), longest(early).c_str(),
                clear.describe().c_str(), longest(later).c_str(), each(all).c_str());
    record(all);
  }

  void map() {
    Home h = home("map");
    Session session(h);
    session.firstScreen();
    std::vector<Timed> all;
    all.push_back(session.command("tap [menu]", showing({"\"Map\""})));
    all.push_back(session.command("tap Map", showsPins));
    all.push_back(session.command("pin 1", showing({"tapped the pin of", "callout "})));
    all.push_back(session.command("screen", showsPins));
    all.push_back(session.command("tap [menu]", showing({"\"Map\"", "\"Settings\""})));
    session.quit();
    std::printf("| map/%s | %s | %s | %s | %s | %s |\n", label().c_str(), all[0].describe().c_str(),
                all[1].describe().c_str(), all[2].describe().c_str(), all[3].describe().c_str(),
                all[4].describe().c_str());
    record(all);
  }

  // A data container whose app is offered the update of `site`, served from this machine, with
  // the info screen open once it offers it. The session ends before the server.
  struct UpdateRun {
    UpdateRun(Home h, const std::string& site) : home(std::move(h)), server(site) {
      pointSiteAt(site, server.url());
      session.emplace(home, std::vector<std::pair<std::string, std::string>>{
                                {"ZARBUTO_UPDATE_SERVER_HOST", server.url()},
                                {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}});
      openInformationWithUpdate(*session);
    }
    Home home;
    StaticServer server;
    std::optional<Session> session;
  };

  // Whether an answer of the info screen shows the patched guide in use and up to date.
  static bool showsPatchedGuide(const std::string& answer) {
    return answer.find(std::string(".") + kPatchedDate + ")") != std::string::npos &&
           answer.find("up to date") != std::string::npos;
  }

  // The first screen, then the info screen once it offers the update.
  static void openInformationWithUpdate(Session& session) {
    session.firstScreen();
    session.command("tap [menu]");
    Timed info = session.command("tap Information");
    for (int i = 0; i < 200 && info.text.find("button \"Update\"") == std::string::npos; ++i) {
      sleepFor(kCommandInterval);
      info = session.command("screen");
    }
  }

  void patch() {
    if (places_ == 0) return;  // the synthetic guides only
    UpdateRun run(home("patch"), updateSite(guide_, places_, folder_, true));
    Session& session = *run.session;
    const Clock::time_point start = Clock::now();
    std::vector<Timed> answers;
    answers.push_back(session.command("tap Update"));
    const char* cycle[] = {"screen", "tap [menu]", "tap Information"};
    bool done = false;
    for (size_t i = 0; !done && seconds(Clock::now() - start) < 600; ++i) {
      sleepFor(kCommandInterval);
      answers.push_back(session.command(cycle[i % 3]));
      const std::string& answer = answers.back().text;
      done = showsPatchedGuide(answer);
    }
    const double wall = seconds(Clock::now() - start);
    session.quit();
    double menu = 0, screen = 0, longestAnswer = 0;
    std::vector<double> all;
    for (const Timed& t : answers) {
      longestAnswer = std::max(longestAnswer, t.toRightScreen());
      all.push_back(t.toRightScreen());
      if (t.command == "tap [menu]") menu = std::max(menu, t.toRightScreen());
      if (t.command == "screen") screen = std::max(screen, t.toRightScreen());
    }
    std::printf("| patch/%s | %zu | %s | %s | %s | %s | %.1f s%s |\n", label().c_str(),
                answers.size(), ms(median(all)).c_str(), ms(longestAnswer).c_str(),
                ms(menu).c_str(), ms(screen).c_str(), wall, done ? "" : " (unfinished)");
    record(answers);
  }

  // Commands written all at once: the side menu and the map; the menu, My places (empty), its
  // "Explore places" and the places tab; then, while a patch applies and as it ends, the menu
  // and the map, and the menu and the info screen, every 250 ms in turn.
  void burst() {
    if (places_ == 0) return;  // the synthetic guides only
    std::vector<Timed> all;
    auto row = [&](const std::string& what, const std::vector<Timed>& answers) {
      std::string each;
      for (const Timed& t : answers) each += (each.empty() ? "" : ", ") + t.describe();
      std::printf("| burst/%s | %s | %s |\n", label().c_str(), what.c_str(), each.c_str());
    };
    auto keep = [&](std::vector<Timed> answers) {
      all.insert(all.end(), answers.begin(), answers.end());
      return answers;
    };
    {
      Home h = home("burst-map");
      Session session(h);
      session.firstScreen();
      sleepFor(3);  // the guide's place table read
      row("`tap [menu]`, `tap Map`", keep(session.burst({"tap [menu]", "tap Map"}, showsPins)));
      session.quit();
    }
    {
      Home h = home("burst-explore");
      Session session(h);
      session.firstScreen();
      sleepFor(3);
      row("`tap [menu]`, `tap My places`, `tap Explore places`, `tap Places`",
          keep(session.burst({"tap [menu]", "tap My places", "tap Explore places", "tap Places"},
                             showing({"[\"Places\"]", "row [0,0]"}))));
      session.quit();
    }
    UpdateRun run(home("burst-patch"), updateSite(guide_, places_, folder_, true));
    Session& session = *run.session;
    const Clock::time_point start = Clock::now();
    session.command("tap Update");
    std::vector<Timed> map, information;
    bool done = false;
    for (size_t i = 0; !done && seconds(Clock::now() - start) < 600; ++i) {
      sleepFor(kCommandInterval);
      const bool toMap = i % 2 == 0;
      const std::vector<Timed> answers =
          session.burst({"tap [menu]", toMap ? "tap Map" : "tap Information"});
      (toMap ? map : information)
          .insert((toMap ? map : information).end(), answers.begin(), answers.end());
      const std::string& answer = answers.back().text;
      done = showsPatchedGuide(answer);
    }
    session.quit();
    auto slowest = [](const std::vector<Timed>& answers, const std::string& command) {
      std::vector<Timed> of;
      for (const Timed& t : answers)
        if (t.command == command) of.push_back(t);
      return of;
    };
    auto longestOf = [](const std::vector<Timed>& answers) {
      const auto it =
          std::max_element(answers.begin(), answers.end(),
                           [](const Timed& a, const Timed& b) { return a.answer < b.answer; });
      return it == answers.end() ? std::vector<Timed>{} : std::vector<Timed>{*it};
    };
    row("longest `tap Map` while the patch applies (" + std::to_string(map.size() / 2) + " bursts)",
        longestOf(slowest(map, "tap Map")));
    row("longest `tap Information` while the patch applies and as it ends (" +
            std::to_string(information.size() / 2) + " bursts)" + (done ? "" : " (unfinished)"),
        longestOf(slowest(information, "tap Information")));
    row("longest `tap [menu]` while the patch applies", longestOf(slowest(map, "tap [menu]")));
    all.insert(all.end(), map.begin(), map.end());
    all.insert(all.end(), information.begin(), information.end());
    for (const Timed& t : all) {
      if (t.answer > kTarget || t.wrong) late_.push_back(t);
    }
  }

  // The answers that came late under load (the header comment), each its own answer.
  void late() {
    if (places_ == 0) return;  // the synthetic guides only
    auto row = [&](const std::string& what, const Timed& t) {
      std::string how = ms(t.answer);
      if (t.coming) {
        how += t.text.find("spinner spinning") != std::string::npos ? " (still coming, spinner)"
                                                                    : " (still coming)";
      }
      if (t.text.find(" refused") != std::string::npos) {
        how += t.text.find("refused for now") != std::string::npos ? " (refused for now)"
                                                                   : " (refused)";
      }
      std::printf("| late/%s | %s | %s |\n", label().c_str(), what.c_str(), how.c_str());
      if (t.answer > kTarget) late_.push_back(t);
    };
    {
      Home h = home("late-offers");
      Session session(h);
      session.firstScreen();
      row("`tap Offers` right after the first screen", session.answer("tap Offers"));
      row("`tap [expand]`", session.answer("tap [expand]"));
      row("`tap Matanzas` (the province chosen)", session.answer("tap Matanzas"));
      row("`tap [search]`", session.answer("tap [search]"));
      row("`type a`", session.answer("type a"));
      row("`tap [filters]` at once", session.answer("tap [filters]"));
      session.quit();
    }
    {
      Home h = home("late-pins");
      Session session(h);
      session.firstScreen();
      session.answer("tap [menu]");
      row("`tap Map` right after the first screen", session.answer("tap Map"));
      row("`pin 1`", session.answer("pin 1"));
      row("`pin Taberna` at once", session.answer("pin Taberna"));
      session.quit();
    }
    {
      Home h = home("late-map");
      Session session(h);
      session.firstScreen();
      sleepFor(5);
      row("`tap [menu]` 5 s after the first screen", session.answer("tap [menu]"));
      row("`tap Map`", session.answer("tap Map"));
      session.quit();
    }
  }

  // The answers while heavy work runs, with `busy` loops beside (TerminalLoad.h); `before`:
  // an earlier build's program measured in turn with this one ("" for none).
  void load(int runs, int busy, const std::string& before, const std::string& texts) {
    if (places_ == 0) return;  // the synthetic guides only
    std::vector<TerminalLoad::Program> programs = {{"this", ""}};
    if (!before.empty()) programs.push_back({"before", before});
    TerminalLoad scenario(
        label(), [this](const std::string& name) { return home(name); }, std::move(programs), runs,
        busy, texts);
    scenario.run();
    for (const std::string& fault : scenario.faults()) loadFaults_.push_back(fault);
  }

  // The answers over the target, to the right screen (or with none).
  const std::vector<Timed>& late() const { return late_; }
  // The loaded answers over the target or still coming over an empty table.
  const std::vector<std::string>& loadFaults() const { return loadFaults_; }

 private:
  std::string sampleGuide() const {
    const std::string out = folder_ + "/zarbuto-" + kVersionDate + ".db";
    const auto description = guide::GuideDescription::fromJsonFile(
        (programFolder() / "resources" / "sample-guide.json").string());
    std::string error;
    if (!guide::buildGuide(description, out, kBenchGuideKey, &error))
      throw std::runtime_error("cannot build the sample guide: " + error);
    return out;
  }

  // A data container with the guide in Documents and a current side index.
  Home home(const std::string& name) {
    const std::string root = folder_ + "/" + name;
    fs::remove_all(root);
    Home home = makeHome(root, guide_);
    baseline::openGuide(home);
    return home;
  }

  std::vector<Timed> typeWord(Session& session) {
    std::vector<Timed> answers;
    const std::string word(kWord);
    for (size_t i = 1; i <= word.size(); ++i) {
      answers.push_back(session.command("type " + word.substr(i - 1, 1),
                                        showing({"field \"" + word.substr(0, i) + "\""})));
      sleepFor(kKeyInterval);
    }
    return answers;
  }

  static std::string longest(const std::vector<Timed>& answers) {
    const auto slowest = std::max_element(
        answers.begin(), answers.end(),
        [](const Timed& a, const Timed& b) { return a.toRightScreen() < b.toRightScreen(); });
    return slowest == answers.end() ? "" : slowest->describe();
  }

  static std::string each(const std::vector<Timed>& answers) {
    std::string out;
    for (const Timed& t : answers) {
      if (t.command.rfind("type ", 0) != 0) continue;
      out += (out.empty() ? "" : ", ") + t.describe();
    }
    return out;
  }

  void record(const std::vector<Timed>& answers) {
    for (const Timed& t : answers) {
      if (t.toRightScreen() > kTarget) late_.push_back(t);
    }
  }

  int places_;
  std::string guide_;
  std::string folder_;
  std::vector<Timed> late_;
  std::vector<std::string> loadFaults_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
  const auto args =
      ScenarioArguments::read(argc, argv, {{"--launches", 5}, {"--runs", 3}, {"--busy", 8}},
                              {0, 50000, 200000}, {{"--before", ""}, {"--texts", ""}});
  if (!args) return 2;
  const int launches = std::max(1, args->numbers.at("--launches"));
  auto wanted = [&](const char* name) { return args->wanted(name); };
  try {
    RunFolder run;
    std::vector<SizeRun> runs;
    for (int places : args->sizes) runs.emplace_back(places, run);  // guides before any timing
    std::printf("load average at the start: %s\n", loadAverage().c_str());
    if (wanted("first-screen")) {
      std::printf(
          "\n| launch | whole first screen (median) | sqlcipher, same reads (median) | ratio | "
          "each launch, app/sqlcipher |\n|---|---:|---:|---:|---|\n");
      for (SizeRun& size : runs) size.firstScreen(launches);
      std::printf("\nload average: %s\n", loadAverage().c_str());
    }
    if (wanted("typing")) {
      std::printf(
          "\n| typing | `tap Places` right after the first screen | `tap [search]` | longest "
          "letter | `clear` | longest letter 3 s later | each letter |\n"
          "|---|---:|---:|---:|---:|---:|---|\n");
      for (SizeRun& size : runs) size.typing();
      std::printf("\nload average: %s\n", loadAverage().c_str());
    }
    if (wanted("map")) {
      std::printf(
          "\n| map | `tap [menu]` | `tap Map` | `pin 1` | `screen` over the map | `tap [menu]` "
          "over the map |\n|---|---:|---:|---:|---:|---:|\n");
      for (SizeRun& size : runs) size.map();
      std::printf("\nload average: %s\n", loadAverage().c_str());
    }
    if (wanted("patch")) {
      std::printf(
          "\n| patch | commands | median answer | longest | longest `tap [menu]` | longest "
          "`screen` | tap Update to the patched guide |\n|---|---:|---:|---:|---:|---:|---:|\n");
      for (SizeRun& size : runs) size.patch();
    }
    if (wanted("burst")) {
      std::printf("\nload average: %s\n", loadAverage().c_str());
      std::printf(
          "\n| burst | commands written at once | each answer, from when its command could be "
          "taken |\n|---|---|---|\n");
      for (SizeRun& size : runs) size.burst();
    }
    if (wanted("late")) {
      std::printf("\nload average: %s\n", loadAverage().c_str());
      std::printf("\n| late | command | its answer |\n|---|---|---:|\n");
      for (SizeRun& size : runs) size.late();
    }
    if (wanted("load")) {
      std::printf("\nload average: %s\n", loadAverage().c_str());
      std::printf("\n| load | build | run | command | its answer |\n|---|---|---:|---|---:|\n");
      for (SizeRun& size : runs) {
        size.load(args->numbers.at("--runs"), args->numbers.at("--busy"),
                  args->texts.at("--before"), args->texts.at("--texts"));
      }
      std::printf("\nLoaded answers over %.1f s, or still coming over an empty table:", kTarget);
      bool any = false;
      for (const SizeRun& size : runs) {
        for (const std::string& fault : size.loadFaults()) {
          std::printf("\n- %s %s", size.label().c_str(), fault.c_str());
          any = true;
        }
      }
      std::printf("%s\n", any ? "" : " none");
    }
    std::printf("\nAnswers over %.1f s to the right screen:", kTarget);
    bool any = false;
    for (const SizeRun& size : runs) {
      for (const Timed& t : size.late()) {
        std::printf("\n- %s `%s`: %s", size.label().c_str(), t.command.c_str(),
                    t.describe().c_str());
        any = true;
      }
    }
    std::printf("%s\n\nload average at the end: %s\n", any ? "" : " none", loadAverage().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
