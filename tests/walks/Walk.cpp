#include "walks/Walk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"

extern char** environ;

namespace walk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "walk-end";
constexpr const char* kMarkerAnswer = "unknown command \"walk-end\" (help lists the commands)\n";
constexpr const char* kArchivePassword = "w4lk-Arch1ve-pw";
constexpr const char* kNewerDate = "20170315";
// Real seconds a walk waits for one answer before it gives up on the program: above the script's
// work limit, so that an answer that waits for the app's work comes first.
constexpr double kAnswerLimit = 300;
// Typed: `wait 1` answers asked for at most before the screen counts as settled.
constexpr int kSettleLooks = 8;
// Places of the synthetic guide, unless the environment says otherwise (ZARBUTO_WALK_PLACES).
constexpr int kSyntheticPlaces = 3000;

// SplitMix64: the same numbers for the same seed on every machine and library.
class Draw final {
 public:
  // Neighbouring seeds start far apart: the seed is mixed once before its first number.
  explicit Draw(uint64_t seed) : state_(seed) { state_ = next(); }
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 … n-1.
  size_t below(size_t n) { return n == 0 ? 0 : size_t(next() % n); }
  bool chance(int percent) { return below(100) < size_t(percent); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

 private:
  uint64_t state_;
};

int syntheticPlaces() {
  if (const char* text = std::getenv("ZARBUTO_WALK_PLACES"); text != nullptr && *text) {
    const long places = std::strtol(text, nullptr, 10);
    if (places > 0 && places <= 1'000'000) return int(places);
  }
  return kSyntheticPlaces;
}

// --- Guides, made once for the process (or once for a ctest run) -------------------------------

struct Guides {
  test::TempDir folder;
  std::mutex mutex;
  std::string sample, newerSample, samplePatch, synthetic;
};

Guides& guides() {
  static Guides made;
  return made;
}

// The file `name` made by `build` once: in the process's folder, or under ctest in the run's
// folder of fixtures (ZARBUTO_TEST_FIXTURES, emptied as the run starts), where the first walk
// that needs it makes it while walks in other processes wait. Whole or absent: made beside, then
// renamed into place.
std::string madeOnce(const std::string& name,
                     const std::function<bool(const std::string&)>& build) {
  std::string folder = guides().folder.path();
  const char* shared = std::getenv("ZARBUTO_TEST_FIXTURES");
  if (shared != nullptr && *shared) folder = std::string(shared) + "/walks";
  fs::create_directories(folder);
  const std::string out = folder + "/" + name;
  const int lock = ::open((out + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);  // released when closed
  if (!fs::exists(out)) {
    fs::create_directories(fs::path(out + ".part").parent_path());
    const bool built = build(out + ".part");
    if (built) fs::rename(out + ".part", out);
  }
  if (lock >= 0) ::close(lock);
  if (!fs::exists(out)) throw std::runtime_error("cannot make " + name);
  return out;
}

guide::GuideDescription sampleDescription(const std::string& date,
                                          std::vector<std::string> statements = {}) {
  guide::GuideDescription description =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  description.setVersionDate(date);
  description.extraStatements = std::move(statements);
  return description;
}

// The statements that lead from the sample guide to the newer one: a renamed place, a new offer
// text, a place that closes.
std::vector<std::string> newerStatements() {
  return {"UPDATE restaurants SET name='La Guarida Nueva' WHERE id=1",
          "UPDATE offers SET name='Two for one' WHERE rowid=1",
          "UPDATE restaurants SET name='Casa Ñico Renovada' WHERE id=5"};
}

bool buildSample(const std::string& date, std::vector<std::string> statements,
                 const std::string& out) {
  std::string error;
  const bool built = guide::buildGuide(sampleDescription(date, std::move(statements)), out,
                                       std::string(test::kTestGuideKey), &error);
  if (!built) std::fprintf(stderr, "cannot build the sample guide: %s\n", error.c_str());
  return built;
}

const std::string& sampleGuide() {
  Guides& g = guides();
  std::lock_guard lock(g.mutex);
  if (g.sample.empty()) {
    g.sample = madeOnce("sample-20170301.db",
                        [](const std::string& out) { return buildSample("20170301", {}, out); });
  }
  return g.sample;
}

// The newer sample guide and the patch to it.
std::pair<std::string, std::string> newerSample() {
  Guides& g = guides();
  std::lock_guard lock(g.mutex);
  if (g.newerSample.empty()) {
    g.newerSample = madeOnce(
        "newer/" + guide::guideFileName(kNewerDate),
        [](const std::string& out) { return buildSample(kNewerDate, newerStatements(), out); });
    g.samplePatch =
        madeOnce(guide::patchFileName("20170301", kNewerDate), [](const std::string& out) {
          std::vector<std::string> patch = newerStatements();
          patch.push_back(std::string("UPDATE extras SET val='") + kNewerDate +
                          "' WHERE key='version_date'");
          return guide::buildPatch(patch, out);
        });
  }
  return {g.newerSample, g.samplePatch};
}

const std::string& syntheticGuide() {
  Guides& g = guides();
  std::lock_guard lock(g.mutex);
  if (g.synthetic.empty()) {
    const int places = syntheticPlaces();
    g.synthetic =
        madeOnce("synthetic-" + std::to_string(places) + ".db", [places](const std::string& out) {
          guide::SyntheticOptions options;
          options.places = places;
          options.seed = 7;
          options.pictureBytes = 600;
          return guide::buildSyntheticGuide(options, out, std::string(test::kTestGuideKey));
        });
  }
  return g.synthetic;
}

// --- The update server ---------------------------------------------------------------------------

// A site laid out by the guide builder and served from this process, every file at its path.
class UpdateSite final {
 public:
  explicit UpdateSite(Server kind) {
    std::string guidePath;
    std::vector<std::string> patches;
    if (kind == Server::download) {
      guidePath = sampleGuide();
    } else {
      auto [newer, patch] = newerSample();
      guidePath = newer;
      patches.push_back(patch);
    }
    std::string error;
    if (!guide::publishUpdateFolder(guidePath, site_.path(), server_.url(""), patches,
                                    std::string(test::kTestGuideKey), std::string(kArchivePassword),
                                    nullptr, &error))
      throw std::runtime_error("cannot publish the update site: " + error);
    for (const auto& entry : fs::recursive_directory_iterator(site_.path())) {
      if (!entry.is_regular_file()) continue;
      test::TestHTTPServer::Answer answer;
      answer.file = entry.path().string();
      // A slow server trickles the patch's archive: about five seconds for the sample's.
      if (kind == Server::slow && entry.path().extension() == ".zip") answer.byteInterval = 0.004;
      server_.route("/" + fs::relative(entry.path(), site_.path()).string(), std::move(answer));
    }
  }
  ~UpdateSite() { server_.release(); }

  std::string host() const { return server_.hostSetting(); }

 private:
  test::TempDir site_;
  test::TestHTTPServer server_;
};

// --- The program, driven through pipes ----------------------------------------------------------

class Program final {
 public:
  Program(const std::vector<std::string>& args,
          const std::vector<std::pair<std::string, std::string>>& env,
          const std::string& errorPath) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (std::none_of(env.begin(), env.end(), [&](const auto& v) { return v.first == name; }))
        environment.push_back(entry);
    }
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = out[0];
    if (spawned != 0) {
      pid_ = -1;
      throw std::runtime_error(std::string("cannot start the program: ") + std::strerror(spawned));
    }
  }

  // Ends the session as a person does.
  void quit() { writeAll("quit\n"); }

  ~Program() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
      // The end of input ends the program; one that does not end in a while is killed.
      for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    if (output_ >= 0) ::close(output_);
  }

  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Writes the line and the marker after it; answers what the program printed for the line (from
  // its echo on), and the seconds until the whole of it had come. Throws when the program ends
  // or gives no answer within the limit.
  std::pair<std::string, double> send(const std::string& line) {
    const auto start = std::chrono::steady_clock::now();
    writeAll(line + "\n" + kMarker + "\n");
    const std::string separator = std::string("\n> ") + kMarker + "\n";
    std::optional<double> answered;
    for (;;) {
      const size_t marker = buffer_.find(separator + kMarkerAnswer);
      if (!answered) {
        if (buffer_.find(separator) != std::string::npos) {
          answered =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
      }
      if (marker != std::string::npos) {
        std::string answer = buffer_.substr(0, marker + 1);
        buffer_.erase(0, marker + separator.size() + std::strlen(kMarkerAnswer));
        return {std::move(answer), answered.value_or(0)};
      }
      const double waited =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (waited > kAnswerLimit) throw std::runtime_error("no answer in five minutes");
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char chunk[65536];
      const ssize_t n = ::read(output_, chunk, sizeof chunk);
      if (n == 0) throw std::runtime_error("the program ended");
      if (n < 0 && errno != EINTR) throw std::runtime_error("cannot read the program's output");
      if (n > 0) buffer_.append(chunk, size_t(n));
    }
  }

 private:
  void writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the program takes no more input");
      done += size_t(n);
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// --- Answers -------------------------------------------------------------------------------------

struct Answer {
  std::string message;              // the command's own line ("" for none)
  std::vector<std::string> screen;  // the screen's lines
  std::string coming;               // the still-coming line ("" for none)
  std::string text;                 // all of it

  bool refused() const { return message.find(" refused") != std::string::npos; }
  bool refusedForNow() const { return message.find(" refused for now:") != std::string::npos; }
  bool saysComing(const std::string& what) const { return coming.find(what) != std::string::npos; }
  bool shows(const std::string& part) const {
    return std::any_of(screen.begin(), screen.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
};

// The answer to the command `line`: its echo, its message, the screen, the still-coming line.
Answer readAnswer(const std::string& printed, const std::string& line) {
  Answer a;
  a.text = printed;
  std::istringstream in(printed);
  std::string row;
  bool echoed = false;
  while (std::getline(in, row)) {
    if (!echoed) {
      if (row == "> " + line) echoed = true;
      if (row.empty() || echoed) continue;
    }
    if (row.starts_with("still coming: ")) {
      a.coming = row;
    } else if (a.screen.empty() && a.message.empty() && !row.starts_with("window ") &&
               !row.starts_with("no window")) {
      a.message = row;
    } else {
      a.screen.push_back(row);
    }
  }
  return a;
}

// Lines that work which is no part of any answer changes while a person goes on: an update's
// check, transfer and install (the info screen's state and progress, the side menu's badge), the
// map's picture and counts while its pins come after the answer said so, the walkthrough's
// download page as its guide arrives (its mark and its Start button). Such lines are left out
// when a typed answer is compared with the settled screen.
bool changesInTheBackground(const std::string& line) {
  static const char* const kParts[] = {
      "progress ",    "Checking",     "newer guide", "up to date",  "Downloading",
      "Applying",     "Installing",   "updated",     "Update",      "could not",
      "guide in use", "Guide in use", "% ",          "spinner ",    "Cancel",
      "The guide",    "bytes",        "MB",          "label \"✓\"", "button \"Start\"",
  };
  return std::any_of(std::begin(kParts), std::end(kParts),
                     [&](const char* part) { return line.find(part) != std::string::npos; });
}

std::vector<std::string> withoutBackground(const std::vector<std::string>& screen) {
  std::vector<std::string> kept;
  for (const std::string& line : screen)
    if (!changesInTheBackground(line)) kept.push_back(line);
  return kept;
}

// The first line where two screens part, for a finding.
std::string firstDifference(const std::vector<std::string>& answer,
                            const std::vector<std::string>& settled) {
  size_t i = 0;
  while (i < answer.size() && i < settled.size() && answer[i] == settled[i]) ++i;
  const std::string a = i < answer.size() ? answer[i] : "(the end)";
  const std::string s = i < settled.size() ? settled[i] : "(the end)";
  return "line " + std::to_string(i + 1) + ": the answer shows\n    " + a +
         "\n  the settled screen\n    " + s;
}

std::string indented(const std::vector<std::string>& screen) {
  std::string out;
  for (const std::string& line : screen) out += "    " + line + "\n";
  return out;
}

// --- Commands ------------------------------------------------------------------------------------

// The quoted texts of a screen line, as the screen writes them (debug form, quotes kept).
std::vector<std::string> quotedTexts(const std::string& line) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '"') continue;
    size_t j = i + 1;
    while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
    if (j >= line.size()) break;
    texts.push_back(line.substr(i, j - i + 1));
    i = j;
  }
  return texts;
}

std::string trimmedLine(const std::string& line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? "" : line.substr(first);
}

// Words typed into a field: some find places, some find none.
const std::vector<std::string>& words() {
  static const std::vector<std::string> kWords{"a",   "ca", "caf", "Ba", "la", "pa",
                                               "zzq", "ñ",  "el",  "de", "o",  "Taberna"};
  return kWords;
}

// The commands a person could type over this screen, with how often each is drawn.
std::vector<std::string> commandsOver(const Answer& shown, Draw& draw) {
  std::vector<std::string> taps, others;
  bool field = false, map = false, table = false, editing = false;
  for (const std::string& raw : shown.screen) {
    const std::string line = trimmedLine(raw);
    const std::vector<std::string> texts = quotedTexts(line);
    if (line.starts_with("button ") || line.starts_with("action ") ||
        line.starts_with("section ") || line.starts_with("label \"[")) {
      if (!texts.empty() && texts[0] != "\"\"") taps.push_back("tap " + texts[0]);
    } else if (line.starts_with("row [")) {
      if (!texts.empty()) taps.push_back("tap " + texts[0]);
      if (line.find("switch ") != std::string::npos && !texts.empty())
        others.push_back("toggle " + texts[0]);
      const size_t open = line.find('['), comma = line.find(','), close = line.find(']');
      if (draw.chance(20) && open != std::string::npos && comma != std::string::npos &&
          close != std::string::npos)
        others.push_back("row " + line.substr(open + 1, comma - open - 1) + " " +
                         line.substr(comma + 1, close - comma - 1));
    } else if (line.starts_with("tabs ")) {
      for (const std::string& t : texts) taps.push_back("tap " + t);
    } else if (line.starts_with("nav ")) {
      for (size_t i = 1; i < texts.size(); ++i) taps.push_back("tap " + texts[i]);
    } else if (line.starts_with("field ")) {
      field = true;
      editing = editing || line.find(" editing") != std::string::npos;
    } else if (line.starts_with("map ")) {
      map = true;
    } else if (line.starts_with("table")) {
      table = true;
    } else if (line.starts_with("index ") && texts.size() > 1) {
      others.push_back("index " + texts[1 + draw.below(texts.size() - 1)]);
    } else if (line.starts_with("alert ")) {
      // Its actions follow as "action" lines.
    }
  }
  std::vector<std::string> out = taps;
  // Taps are what a person does most: each counts twice.
  out.insert(out.end(), taps.begin(), taps.end());
  out.insert(out.end(), others.begin(), others.end());
  if (field) {
    for (int i = 0; i < (editing ? 4 : 1); ++i) out.push_back("type " + draw.pick(words()));
    out.push_back("clear");
    if (editing) out.push_back("delete");
  }
  if (map) {
    out.insert(out.end(), {"pin 1", "pin " + draw.pick(words()), "zoom in", "zoom out",
                           "swipe left", "tap map", "pin " + std::to_string(1 + draw.below(40))});
  }
  if (table) out.insert(out.end(), {"swipe up", "swipe down"});
  out.insert(out.end(), {"back", "wait 1", "screen"});
  if (draw.chance(10)) out.push_back(draw.chance(50) ? "network off" : "network on");
  if (draw.chance(5)) out.push_back("shake");
  return out;
}

// --- The walk -----------------------------------------------------------------------------------

class Walker final {
 public:
  Walker(const WalkPlan& plan, WalkResult& result)
      : plan_(plan), result_(result), draw_(plan.seed) {}

  void run() {
    std::vector<std::pair<std::string, std::string>> env{
        {"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
        {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"},
        {"ZARBUTO_DNSSD", "in-process"},
        {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword},
    };
    std::optional<UpdateSite> site;
    if (plan_.server != Server::none) {
      site.emplace(plan_.server);
      env.emplace_back("ZARBUTO_UPDATE_SERVER_HOST", site->host());
    } else {
      env.emplace_back("ZARBUTO_UPDATE_SERVER_HOST",
                       "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort()));
    }
    fs::create_directories(home_.file("Documents"));
    if (plan_.server != Server::download) {
      const std::string& guide = plan_.guide == Guide::sample ? sampleGuide() : syntheticGuide();
      fs::copy_file(guide, home_.file("Documents/" + guide::guideFileName("20170301")));
    }
    // ZARBUTO_WALK_PROGRAM walks another build's program (a copy that a rebuild leaves alone).
    const char* other = std::getenv("ZARBUTO_WALK_PROGRAM");
    std::vector<std::string> args{
        other != nullptr && *other ? std::string(other) : test::binaryDir() + "/bin/zarbuto",
        "--home", home_.path()};
    if (plan_.way == Way::script) {
      // The script comes through a pipe, a line once the walk has read the answer before it.
      args.insert(args.end(), {"--script", "/dev/stdin", "--work-limit", "240"});
    }
    Program program(args, env, scratch_.file("stderr.txt"));
    program_ = &program;
    Answer shown = send("screen");
    for (int step = 1; step <= plan_.commands; ++step) {
      const std::vector<std::string> choices = commandsOver(shown, draw_);
      const std::string command = draw_.pick(choices);
      result_.commands.push_back(command);
      auto [printed, seconds] = sendTraced(command);
      // A `wait` takes what it asks for: only the other answers are counted.
      if (plan_.way == Way::typed && !command.starts_with("wait "))
        result_.answerSeconds.emplace_back(command, seconds);
      const Answer answer = readAnswer(printed, command);
      shown = plan_.way == Way::script ? judgeScript(step, command, answer)
                                       : judgeTyped(step, command, answer);
    }
    program.quit();
  }

 private:
  void find(int step, const std::string& command, std::string kind, std::string detail) {
    result_.findings.push_back({step, command, std::move(kind), std::move(detail)});
  }

  Answer send(const std::string& line) { return readAnswer(sendTraced(line).first, line); }

  // What the program printed for the line; with ZARBUTO_WALK_TRACE set, also on the standard
  // error, for a person who reruns a seed.
  std::pair<std::string, double> sendTraced(const std::string& line) {
    auto printed = program_->send(line);
    static const bool trace = std::getenv("ZARBUTO_WALK_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "%s[%.3f s]\n", printed.first.c_str(), printed.second);
    return printed;
  }

  // A script's answer is the screen once everything has settled: two seconds later it is the
  // same, unless it said work was still coming.
  Answer judgeScript(int step, const std::string& command, const Answer& answer) {
    if (answer.screen.empty()) return lastScreen(answer);
    const Answer later = send("wait 2");
    if (answer.coming.empty() && answer.screen != later.screen) {
      find(step, command, "differs from the settled screen",
           firstDifference(answer.screen, later.screen) + "\n  the answer:\n" +
               indented(answer.screen) + "  two seconds later:\n" + indented(later.screen));
    }
    last_ = later;
    return later;
  }

  // An answer without a screen (a refusal, an invalid command) leaves the last one.
  Answer lastScreen(const Answer& answer) {
    Answer kept = last_;
    kept.message = answer.message;
    return kept;
  }

  // The screen once nothing is coming and two looks a second apart agree.
  Answer settled() {
    Answer before = send("wait 1");
    for (int look = 0; look < kSettleLooks; ++look) {
      Answer now = send("wait 1");
      if (now.coming.empty() && before.coming.empty() && now.screen == before.screen) return now;
      before = std::move(now);
    }
    return before;
  }

  Answer judgeTyped(int step, const std::string& command, const Answer& answer) {
    if (answer.screen.empty() && !answer.refused()) return lastScreen(answer);
    if (answer.refused()) {
      // A refusal is judged against the settled screen: the same command again.
      const Answer settledScreen = settled();
      const Answer again = send(command);
      if (answer.refusedForNow() && again.refusedForNow()) {
        find(step, command, "refused for now, and again once the screen settled",
             answer.message + "\n  then: " + again.message);
      } else if (!answer.refusedForNow() && !again.refused() &&
                 answer.message.find(" refused:") != std::string::npos &&
                 saysMissing(answer.message)) {
        find(step, command, "refused as missing, but it was there",
             answer.message + "\n  the same command once the screen settled: " + again.message);
      }
      last_ = again.screen.empty() ? settledScreen : again;
      return last_;
    }
    // Still coming for a list, a search or the map's pins: the screen shows its loading state,
    // or already what the work brings (never the screen from before it as the result).
    bool loadingMissing = false;
    for (const char* work :
         {"the list of places", "the search's results", "the map's pins", "the list of offers"}) {
      loadingMissing =
          loadingMissing || (answer.saysComing(work) && !answer.shows("spinner spinning"));
    }
    // Half the other commands follow at once, as a person types ahead; the others wait and
    // compare.
    if (!loadingMissing && draw_.chance(50)) {
      last_ = answer;
      return answer;
    }
    const Answer settledScreen = settled();
    const std::vector<std::string> a = withoutBackground(answer.screen);
    const std::vector<std::string> s = withoutBackground(settledScreen.screen);
    if (loadingMissing && a != s) {
      find(step, command, "still coming without its loading state, over an earlier screen",
           answer.coming + "\n  " + firstDifference(a, s) + "\n  the answer:\n" +
               indented(answer.screen) + "  settled:\n" + indented(settledScreen.screen));
    } else if (answer.coming.empty() && a != s) {
      find(step, command, "differs from the settled screen",
           firstDifference(a, s) + "\n  the answer:\n" + indented(answer.screen) + "  settled:\n" +
               indented(settledScreen.screen));
    }
    last_ = settledScreen;
    return settledScreen;
  }

  // Whether a refusal says that what the command names is not there.
  static bool saysMissing(const std::string& message) {
    for (const char* part : {"nothing on the screen", "no pin on the map is named", "shows no",
                             "no row", "not on the screen", "no switch", "no field"}) {
      if (message.find(part) != std::string::npos) return true;
    }
    return false;
  }

  const WalkPlan plan_;
  WalkResult& result_;
  Draw draw_;
  test::TempDir home_;
  test::TempDir scratch_;
  Program* program_ = nullptr;
  Answer last_;
};

}  // namespace

WalkPlan planOf(uint64_t seed, Way way) {
  Draw draw(seed ^ 0x5EEDULL);
  WalkPlan plan;
  plan.seed = seed;
  plan.way = way;
  plan.guide = draw.chance(30) ? Guide::synthetic : Guide::sample;
  if (plan.guide == Guide::sample) {
    const size_t server = draw.below(10);
    plan.server = server < 5   ? Server::none
                  : server < 7 ? Server::patch
                  : server < 9 ? Server::slow
                               : Server::download;
  }
  plan.commands = way == Way::script ? 30 : 16;
  return plan;
}

std::string describe(const WalkPlan& plan) {
  static const char* const kServers[] = {"no server", "patch", "slow patch", "download"};
  return "seed " + std::to_string(plan.seed) + " " +
         (plan.way == Way::script ? "script" : "typed") + " " +
         (plan.guide == Guide::sample ? "sample" : std::to_string(syntheticPlaces()) + " places") +
         " " + kServers[int(plan.server)];
}

std::string WalkResult::report() const {
  std::string out = describe(plan) + ": " +
                    (passed() ? "passed" : std::to_string(findings.size()) + " finding(s)") + "\n";
  if (!error.empty()) out += "  the walk ended early: " + error + "\n";
  out += "  commands:";
  for (size_t i = 0; i < commands.size(); ++i)
    out += (i % 6 == 0 ? "\n    " : " | ") + std::to_string(i + 1) + ". " + commands[i];
  out += "\n";
  for (const Finding& f : findings) {
    out += "  step " + std::to_string(f.step) + ", " + f.command + ": " + f.kind + "\n  " +
           f.detail + "\n";
  }
  return out;
}

WalkResult runWalk(const WalkPlan& plan) {
  WalkResult result;
  result.plan = plan;
  try {
    Walker(plan, result).run();
  } catch (const std::exception& error) {
    result.error = error.what();
  }
  return result;
}

}  // namespace walk
