// Histories of an update site drawn from a seed: a publisher's month with the guide tool, and
// phones that update from it now and then.
//
// A seed draws a site (under a default ACL that lets a web server's user read it, or plain) and
// a run of events, one a day or so: a guide of a new date with patches from some of the last
// dates (cumulative, each from the guide of its date: given as --from, or the site's own copy),
// the same guide published again, the same data built again (other bytes), a guide forced over
// the served one of its date (other data, with or without patches), a patch that leaves out a
// change (refused), a skipped day, an archive the publisher deletes, publishes cut by SIGINT or
// SIGKILL at a drawn step of their work, each under a drawn umask; and phones installed (the
// guide served, as a download gives it) and updated by the app (Information, Update) between
// them. Every publish runs the program itself (zarbuto-guide, or publish_kill_child for a cut).
// The data of the guides: the sample guide, each new state renaming one more place.
//
// What must hold (each break is a fault of the history):
// - every phone that says it is up to date holds exactly the data of the guide the site serves
//   (compared table by table, row by row), and every update reaches the guide served; but for a
//   phone that took a guide which a forced one then replaced under its date: it keeps it, and
//   what later patches make of it (what --force warns of), until it is installed anew;
// - a refused run, and one cut by SIGINT, leaves the site as it served, byte for byte; one
//   killed leaves a site whose last.txt names a guide that reads whole;
// - every file of the site is readable by whoever read the files it replaced or sits beside:
//   the web server's user (4300) under the ACL (checked as that user, where the test runs as
//   root), and others as last.txt is, on a plain site.
// The phones update through a callback: the app in the test's process against a cpp-httplib
// server (tests/updates), or the zarbuto program against python3 -m http.server (tests/e2e).
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: the test's thread.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "database/UpdateInfo.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideData.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/HostileSite.h"
#include "support/ProgramRun.h"

namespace site_history {

namespace fs = std::filesystem;

inline constexpr const char* kHistoryPassword = "h1story-Arch1ve";
// The web server's user of a site under ACLs.
inline constexpr uid_t kServerUser = 4300;

enum class Act {
  newDate,
  republish,
  rebuild,
  force,
  leaveOut,
  skipDay,
  deleteArchive,
  install,
  update
};

struct Event {
  Act act = Act::newDate;
  int phone = 0;  // install, update
  int cut = 0;    // a publish: 0, SIGINT or SIGKILL
  long step = 0;  // the step of its work the cut comes at
  std::string umask = "022";
  int patches = 0;        // newDate, force: patches from that many of the latest dates
  bool fromSite = false;  // the patches' guides to start from left to the site's own copies
};

struct Plan {
  uint64_t seed = 0;
  bool acl = false;
  int phones = 0;
  std::vector<Event> events;

  std::string describe() const {
    static const char* const kActs[] = {"new date", "again",  "rebuilt", "forced", "leaves out",
                                        "skip",     "delete", "install", "update"};
    std::string text = "history " + std::to_string(seed) + (acl ? " (ACL site)" : " (plain site)") +
                       ", " + std::to_string(phones) + " phones:";
    for (const Event& e : events) {
      text += std::string(" ") + kActs[static_cast<int>(e.act)];
      if (e.act == Act::install || e.act == Act::update) text += "#" + std::to_string(e.phone);
      if (e.patches > 0) text += "+" + std::to_string(e.patches) + (e.fromSite ? "s" : "p");
      if (e.cut != 0) text += (e.cut == SIGINT ? "/INT@" : "/KILL@") + std::to_string(e.step);
      text += ",";
    }
    text.pop_back();
    return text;
  }
};

inline Plan makePlan(uint64_t seed, int events = 14) {
  hostile_site::Draw draw(seed * 7919 + 17);
  Plan plan;
  plan.seed = seed;
  plan.acl = draw.percent(50);
  plan.phones = static_cast<int>(draw.between(2, 3));
  // The first guide, and a phone on it.
  plan.events.push_back({.act = Act::newDate, .umask = draw.percent(50) ? "022" : "077"});
  plan.events.push_back({.act = Act::install, .phone = 0});
  const std::vector<std::string> umasks = {"022", "077", "027"};
  for (int i = 0; i < events; ++i) {
    Event e;
    const uint64_t kind = draw.below(100);
    e.act = kind < 30   ? Act::newDate
            : kind < 36 ? Act::republish
            : kind < 44 ? Act::rebuild
            : kind < 54 ? Act::force
            : kind < 60 ? Act::leaveOut
            : kind < 64 ? Act::skipDay
            : kind < 68 ? Act::deleteArchive
            : kind < 76 ? Act::install
                        : Act::update;
    e.phone = static_cast<int>(draw.below(static_cast<uint64_t>(plan.phones)));
    e.umask = draw.pick(umasks);
    if (e.act == Act::newDate || e.act == Act::force) {
      e.patches = static_cast<int>(draw.between(e.act == Act::force ? 0 : 1, 3));
      e.fromSite = draw.percent(30);
    }
    if ((e.act == Act::newDate || e.act == Act::force || e.act == Act::rebuild) &&
        draw.percent(20)) {
      e.cut = draw.percent(50) ? SIGINT : SIGKILL;
      e.step = draw.between(1, 40);
    }
    plan.events.push_back(e);
  }
  // Every phone updates at the end.
  for (int phone = 0; phone < plan.phones; ++phone) {
    plan.events.push_back({.act = Act::update, .phone = phone});
  }
  return plan;
}

// What a phone's update came to: whether the app says the guide is up to date, the guide it
// uses (a path), and what it said, in short.
struct PhoneUpdate {
  bool upToDate = false;
  std::string guide;
  std::string said;
};
// Runs the app's update on the phone's data container.
using UpdatePhone = std::function<PhoneUpdate(const std::string& home)>;

// The day `day` days after 1 January 2017, "yyyyMMdd".
inline std::string dayDate(int day) {
  using namespace std::chrono;
  const year_month_day date{sys_days{year{2017} / January / 1} + days{day}};
  const auto two = [](unsigned n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(int(date.year())) + two(unsigned(date.month())) + two(unsigned(date.day()));
}

// The bytes of every file a site serves, by path: every file under the folder but the scratch of
// the tool's runs (".zarbuto-guide-run-…" and its lock), which a later run removes once the run
// that made it is gone.
inline std::map<std::string, std::string> contentsOf(const std::string& folder) {
  std::map<std::string, std::string> contents;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    if (entry.path().string().find("/.zarbuto-guide-run-") != std::string::npos) continue;
    if (entry.is_regular_file()) {
      contents[entry.path().string().substr(folder.size())] =
          test::fileContents(entry.path().string());
    }
  }
  return contents;
}

// The files that differ between two looks at a folder (added, removed or changed), named.
inline std::string changedFiles(const std::map<std::string, std::string>& before,
                                const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [path, bytes] : after) {
    auto was = before.find(path);
    if (was == before.end())
      names += " +" + path;
    else if (was->second != bytes)
      names += " ~" + path;
  }
  for (const auto& [path, bytes] : before) {
    if (!after.contains(path)) names += " -" + path;
  }
  return names;
}

// Runs a plan: builds the guides and patches it needs in `work`, publishes into `site` (served at
// `baseURL`), and updates the phones (containers in `work`) through `update`.
class History final {
 public:
  History(Plan plan, std::string work, std::string site, std::string baseURL)
      : plan_(std::move(plan)),
        work_(std::move(work)),
        site_(std::move(site)),
        baseURL_(std::move(baseURL)) {}

  // The faults found; `before` runs before each phone's update (a server that routes the site
  // again).
  std::vector<std::string> run(const UpdatePhone& update,
                               const std::function<void()>& before = {}) {
    fs::create_directories(site_);
    if (plan_.acl) aclSite();
    states_.push_back({});
    for (size_t i = 0; i < plan_.events.size(); ++i) {
      const Event& e = plan_.events[i];
      where_ = "event " + std::to_string(i + 1);
      switch (e.act) {
        case Act::newDate:
          ++day_;
          newState();
          publish(e, dayDate(day_), int(states_.size()) - 1, 0, false, true);
          break;
        case Act::republish:
        case Act::rebuild:
          if (served_)
            publish(e, served_->date, served_->state, e.act == Act::rebuild ? ++builds_ : 0, false,
                    true);
          break;
        case Act::force:
          if (!served_) break;
          newState();
          publish(e, served_->date, int(states_.size()) - 1, 0, true, true);
          break;
        case Act::leaveOut:
          if (!served_) break;
          ++day_;
          newState();
          publish(e, dayDate(day_), int(states_.size()) - 1, 0, false, false);
          break;
        case Act::skipDay:
          ++day_;
          break;
        case Act::deleteArchive:
          deleteArchive();
          break;
        case Act::install:
          install(e.phone);
          break;
        case Act::update:
          if (before) before();
          updatePhone(e.phone, update);
          break;
      }
    }
    return faults_;
  }

  const std::vector<std::string>& said() const { return said_; }

 private:
  struct Served {
    std::string date;
    int state = 0;
  };

  void fault(const std::string& text) { faults_.push_back(where_ + ": " + text); }
  void say(const std::string& text) { said_.push_back(where_ + ": " + text); }

  // A new state of the data: one more place renamed.
  void newState() {
    std::map<int, std::string> names = states_.back();
    const int state = static_cast<int>(states_.size());
    names[(state - 1) % 5 + 1] = "Sitio " + std::to_string(state);
    states_.push_back(std::move(names));
  }

  std::vector<std::string> renames(const std::map<int, std::string>& from,
                                   const std::map<int, std::string>& to) const {
    std::vector<std::string> statements;
    for (const auto& [id, name] : to) {
      auto was = from.find(id);
      if (was == from.end() || was->second != name) {
        statements.push_back("UPDATE restaurants SET name='" + name +
                             "' WHERE id=" + std::to_string(id));
      }
    }
    return statements;
  }

  // The guide of `date` holding `state`, build `build` (other bytes for other builds).
  std::string guide(const std::string& date, int state, int build = 0) {
    const std::string path = work_ + "/guides/" + date + "-" + std::to_string(state) + "-" +
                             std::to_string(build) + "/zarbuto-" + date + ".db";
    if (fs::exists(path)) return path;
    fs::create_directories(fs::path(path).parent_path());
    guide::GuideDescription sample =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    sample.setVersionDate(date);
    sample.extraStatements = renames({}, states_[size_t(state)]);
    std::string error;
    if (!guide::buildGuide(sample, path, std::string(test::kTestGuideKey), &error)) {
      fault("the guide " + path + " cannot be made: " + error);
    }
    return path;
  }

  // A patch from the guide of `from` (holding `fromState`) to `to` (holding `toState`); one that
  // leaves out the first change when `whole` is false.
  std::string patch(const std::string& from, int fromState, const std::string& to, int toState,
                    bool whole) {
    std::vector<std::string> statements =
        renames(states_[size_t(fromState)], states_[size_t(toState)]);
    if (!whole && !statements.empty()) statements.erase(statements.begin());
    statements.push_back("UPDATE extras SET val='" + to + "' WHERE key='version_date'");
    const std::string path =
        work_ + "/patches/" + std::to_string(++patches_) + "/update-" + from + "-" + to + ".db";
    fs::create_directories(fs::path(path).parent_path());
    if (!guide::buildPatch(statements, path)) fault("the patch " + path + " cannot be made");
    return path;
  }

  test::ProgramResult tool(const Event& e, const std::vector<std::string>& args) {
    const std::string bin = test::binaryDir() + "/bin/";
    std::vector<std::string> all = {"-c", "umask " + e.umask + " && exec \"$@\"", "sh"};
    if (e.cut != 0) {
      all.insert(all.end(), {bin + "publish_kill_child", "--tool", std::to_string(e.cut),
                             std::to_string(e.step)});
    } else {
      all.push_back(bin + "zarbuto-guide");
    }
    all.insert(all.end(), args.begin(), args.end());
    test::ProgramRun run;
    run.path = "/bin/sh";
    run.args = all;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kHistoryPassword},
                       {"TMPDIR", work_ + "/tmp"}};
    run.timeLimitSeconds = 300;
    fs::create_directories(work_ + "/tmp");
    return test::runProgram(run);
  }

  // Publishes the guide of `date` holding `state`; `expected`: whether it should go through.
  void publish(const Event& e, const std::string& date, int state, int build, bool force,
               bool whole) {
    std::vector<std::string> args = {"publish", guide(date, state, build), site_, "--base-url",
                                     baseURL_};
    // Patches from the latest dates the site published, each from the guide it holds of it.
    int patches = whole ? e.patches : 1;
    for (auto it = published_.rbegin(); it != published_.rend() && patches > 0; ++it) {
      if (it->first >= date) continue;
      args.push_back("--patch");
      args.push_back(patch(it->first, it->second, date, state, whole));
      if (!e.fromSite || !whole) {
        args.push_back("--from");
        args.push_back(guide(it->first, it->second));
      }
      --patches;
    }
    if (force) args.push_back("--force");
    const std::map<std::string, std::string> before = contentsOf(site_);
    const test::ProgramResult result = tool(e, args);
    const std::string what = "publish " + date + " (state " + std::to_string(state) + ")";
    if (result.signal == SIGKILL) {
      say(what + ": killed");
      servedFromSite(date, state);
      return;
    }
    if (result.signal == SIGINT || result.exitCode != 0) {
      say(what + (result.signal != 0 ? ": cut by SIGINT" : ": refused: " + firstLine(result.err)));
      if (const auto after = contentsOf(site_); after != before)
        fault(what + " did not go through and changed the site:" + changedFiles(before, after));
      if (whole && result.signal == 0) fault(what + " was refused: " + result.err);
      return;
    }
    if (!whole) fault(what + ", with a patch that leaves out a change, was published");
    say(what + ": published" +
        (result.out.find("removed ") != std::string::npos
             ? " (removed: " + firstLine(result.out) + ")"
             : ""));
    published_[date] = state;
    served_ = Served{date, state};
    checkReadable();
  }

  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

  // After a kill: what the site serves is read from it (the old guide or the new one).
  void servedFromSite(const std::string& date, int state) {
    const std::string info = test::fileContents(site_ + "/ios/last.txt");
    std::string message;
    const std::optional<UpdateInfo> read = readUpdateInfo(info, message);
    if (!read) {
      if (served_) fault("after a kill, last.txt does not read: " + info);
      return;
    }
    const std::string servedDate = info.substr(0, 8);
    const std::string file = site_ + "/ios/zarbuto-" + servedDate + ".db";
    for (const int candidate : {served_ ? served_->state : -1, state}) {
      if (candidate < 0 || (candidate == state && servedDate != date)) continue;
      if (guide::compareGuideFiles(file, guide(servedDate, candidate),
                                   std::string(test::kTestGuideKey))
              .same()) {
        served_ = Served{servedDate, candidate};
        published_[servedDate] = candidate;
        return;
      }
    }
    fault("after a kill, the site serves " + file + ", which holds neither guide's data");
  }

  void deleteArchive() {
    std::vector<fs::path> archives;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(site_ + "/ios/u2", ignored)) {
      if (entry.path().extension() == ".zip") archives.push_back(entry.path());
    }
    if (archives.empty()) return;
    std::sort(archives.begin(), archives.end());
    const fs::path gone = archives[(day_ * 31 + archives.size()) % archives.size()];
    fs::remove(gone);
    say("deleted " + gone.filename().string());
  }

  std::string home(int phone) const { return work_ + "/phones/" + std::to_string(phone); }

  // A fresh install: the guide served, as a download gives it.
  void install(int phone) {
    if (!served_) return;
    fs::remove_all(home(phone));
    fs::create_directories(home(phone) + "/Documents");
    fs::copy_file(site_ + "/ios/zarbuto-" + served_->date + ".db",
                  home(phone) + "/Documents/zarbuto-" + served_->date + ".db");
    phoneData_[phone] = *served_;
    say("phone " + std::to_string(phone) + " installed " + served_->date);
  }

  void updatePhone(int phone, const UpdatePhone& update) {
    if (!served_ || !phoneData_.contains(phone)) return;
    const Served held = phoneData_[phone];
    const PhoneUpdate result = update(home(phone));
    const std::string who = "phone " + std::to_string(phone) + " (at " + held.date + ")";
    say(who + " updated: " + result.said);
    // A phone that took a guide which a forced one replaced under its date keeps it, and what
    // patches from that date make of it: what --force warns of. It is not judged again until it
    // is installed anew.
    if (held.state < 0 || published_[held.date] != held.state) {
      say(who + " holds a guide that a forced guide of its date replaced: not judged");
      phoneData_[phone].state = -1;
      return;
    }
    if (!result.upToDate) {
      fault(who + " did not reach the guide served (" + served_->date + "): " + result.said);
      return;
    }
    // One that held a guide of the served date keeps it, whatever it holds.
    const Served expected = held.date == served_->date ? held : *served_;
    const guide::DataComparison data = guide::compareGuideFiles(
        result.guide, guide(expected.date, expected.state), std::string(test::kTestGuideKey));
    if (!data.same()) {
      fault(who + " says it is up to date and holds other data than the guide served (" +
            served_->date + ", state " + std::to_string(expected.state) + "): " + data.difference);
    }
    phoneData_[phone] = expected;
  }

  // A site under a default ACL that lets the web server's user read it (where ACLs can be set).
  void aclSite() {
    test::ProgramRun run;
    run.path = "/bin/sh";
    run.args = {"-c",
                "chmod 750 \"$0\" && setfacl -m u:4300:rx \"$0\" && "
                "setfacl -d -m u:4300:rx,g::rx,o::- \"$0\"",
                site_};
    aclSet_ = test::runProgram(run).exitCode == 0;
    // Other users reach the site's folder.
    for (fs::path up = fs::path(site_).parent_path(); up.string().size() > 4;
         up = up.parent_path()) {
      struct stat status {};
      if (::stat(up.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0) {
        ::chmod(up.c_str(), status.st_mode | S_IXOTH);
      }
    }
  }

  // Every file of the site readable as its neighbours are.
  void checkReadable() {
    const fs::path ios = fs::path(site_) / "ios";
    struct stat info {};
    if (::stat((ios / "last.txt").c_str(), &info) != 0) return;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(ios, ignored)) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || path.find(".zarbuto-guide-run-") != std::string::npos) {
        continue;
      }
      if (aclSet_ && ::geteuid() == 0) {
        test::ProgramRun run;
        run.path = "/usr/bin/setpriv";
        run.args = {"--reuid=4300", "--regid=4300", "--clear-groups", "--", "/bin/cat", path};
        if (test::runProgram(run).exitCode != 0) fault(path + " is not readable by the web server");
        continue;
      }
      struct stat status {};
      if (!aclSet_ && ::stat(path.c_str(), &status) == 0 &&
          (status.st_mode & info.st_mode & S_IROTH) != (info.st_mode & S_IROTH)) {
        fault(path + " is not readable by others as last.txt is");
      }
    }
  }

  const Plan plan_;
  const std::string work_;
  const std::string site_;
  const std::string baseURL_;
  std::vector<std::map<int, std::string>> states_;  // the data: names of renamed places
  std::map<std::string, int> published_;            // date → the state the site holds of it
  std::optional<Served> served_;
  std::map<int, Served> phoneData_;
  int day_ = 0;
  int builds_ = 0;
  int patches_ = 0;
  bool aclSet_ = false;
  std::string where_;
  std::vector<std::string> faults_;
  std::vector<std::string> said_;
};

}  // namespace site_history
