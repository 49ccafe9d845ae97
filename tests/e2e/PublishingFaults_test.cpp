// Publishing where things go wrong, with a real static server (python3 -m http.server on
// 127.0.0.1) serving the site, and what a phone downloads checked as the app checks it: the
// guide last.txt names is there, whole ("PRAGMA quick_check" with the key), and of the date
// last.txt gives.
// - A disk that fills up: a small tmpfs of its own, in a private mount namespace that the server
//   holds (skipped, saying why, where no mount namespace can be made). Publishing onto it fails
//   without leaving a part of any file; a larger guide of the same date fails without touching
//   the site served; a synthetic guide leaves nothing; with room again the new site is served.
// - A kill at each step of publishing's file work (the library call `publish` makes, in a child
//   that ends itself at the step): the site served is the old one or the new one, whole, and
//   the next publishing leaves nothing of the killed one behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "guide/GuideBuilder.h"
#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/ProgramRun.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr const char* kArchivePassword = "fault-Arch1ve";

// The files under a folder (not the folders), relative to it, in order.
std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    // Not fs::relative: it would resolve /proc/PID/root in this process's own view.
    if (!entry.is_directory()) names.push_back(entry.path().string().substr(folder.size() + 1));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What a phone finds at a server: last.txt, and the guide it names, checked as the app checks a
// downloaded guide. "DATE whole", or what is wrong.
struct Served {
  std::string info;   // last.txt
  std::string guide;  // the bytes of the guide it names
  std::string verdict;
};

Served served(int port, const test::TempDir& scratch) {
  Served site;
  httplib::Client client("127.0.0.1", port);
  const auto info = client.Get("/ios/last.txt");
  if (!info || info->status != 200) return {"", "", "no last.txt"};
  site.info = info->body;
  const size_t bar = site.info.find('|');
  const std::string date = site.info.substr(0, bar);
  const std::string address = bar == std::string::npos ? "" : site.info.substr(bar + 1);
  const size_t path = address.find("/ios/");
  const std::string name = path == std::string::npos ? "" : address.substr(path);
  const auto guide = client.Get(name.substr(0, name.find('\n')));
  if (!guide || guide->status != 200) return {site.info, "", "no guide at " + address};
  site.guide = guide->body;
  const std::string copy = scratch.file("downloaded.db");
  std::ofstream(copy, std::ios::binary) << site.guide;
  auto queue = platform::DatabaseQueue::open(copy, platform::kOpenReadOnly);
  std::string check = "cannot open", version;
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(test::kTestGuideKey)) return;
    if (auto rows = db.executeQuery("PRAGMA quick_check"); rows && rows->next()) {
      check = rows->stringForColumn(0).value_or("");
    }
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date'");
    if (rows && rows->next()) version = rows->stringForColumn(0).value_or("");
  });
  queue->close();
  site.verdict = check != "ok"     ? "quick_check: " + check
                 : version != date ? "the guide is of " + version + ", last.txt says " + date
                                   : date + " whole";
  return site;
}

// A disk of its own of `bytes`: a tmpfs mounted over a fresh folder in a private mount
// namespace, held by a real static server that serves its folder "site" (the disk goes when the
// server ends). The test and the programs reach the disk through the server's view of the
// files (/proc/PID/root).
class SmallDisk final {
 public:
  explicit SmallDisk(size_t bytes) : port_(test::TestHTTPServer::closedPort()) {
    fs::create_directory(mountPoint());
    const std::string script =
        "mount -t tmpfs -o size=\"$2\" zarbuto-test-disk \"$1\" && mkdir \"$1/site\" && "
        "exec python3 -m http.server \"$3\" --bind 127.0.0.1 --directory \"$1/site\"";
    std::vector<std::string> args = {"unshare",
                                     "--mount",
                                     "--propagation",
                                     "private",
                                     "--",
                                     "/bin/sh",
                                     "-c",
                                     script,
                                     "sh",
                                     mountPoint(),
                                     std::to_string(bytes),
                                     std::to_string(port_)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, log().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, "unshare", &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (httplib::Client("127.0.0.1", port_).Get("/")) {
        ready_ = true;
        return;
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SmallDisk() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool ready() const { return ready_; }
  std::string whyNot() const { return "cannot make a small disk: " + test::fileContents(log()); }
  int port() const { return port_; }
  // A path on the disk.
  std::string path(const std::string& name) const {
    return "/proc/" + std::to_string(pid_) + "/root" + mountPoint() + "/" + name;
  }
  // Fills the disk but `free` bytes (about: the file system rounds to its pages).
  void leave(size_t free) {
    fs::remove(path("ballast"));
    const size_t available = fs::space(path("site")).available;
    if (available > free) {
      std::ofstream(path("ballast"), std::ios::binary) << std::string(available - free, 'b');
    }
  }

 private:
  std::string mountPoint() const { return dir_.file("disk"); }
  std::string log() const { return dir_.file("disk.log"); }

  test::TempDir dir_;
  int port_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

class PublishingFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    guide::GuideDescription sample =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    ASSERT_TRUE(guide::buildGuide(sample, file("zarbuto-20170301.db"), test::kTestGuideKey));
    sample.setVersionDate("20170315");
    sample.extraStatements = {kRename};
    ASSERT_TRUE(guide::buildGuide(sample, file("zarbuto-20170315.db"), test::kTestGuideKey));
    ASSERT_TRUE(guide::buildPatch(
        std::vector<std::string>{kRename,
                                 "UPDATE extras SET val='20170315' WHERE key='version_date'"},
        file("update-20170301-20170315.db")));
    // A larger guide of the same date.
    ASSERT_TRUE(guide::buildSyntheticGuide({.places = 200, .versionDate = "20170315"},
                                           file("larger/zarbuto-20170315.db"),
                                           test::kTestGuideKey));
  }

  std::string file(const std::string& name) const {
    fs::create_directories(fs::path(files_.file(name)).parent_path());
    return files_.file(name);
  }

  test::ProgramResult run(const std::string& program, const std::vector<std::string>& args) {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/" + program;
    run.args = args;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};
    run.timeLimitSeconds = 120;
    return test::runProgram(run);
  }

  test::ProgramResult publish(const std::string& guide, const std::string& site,
                              const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"publish", guide, site, "--base-url", "http://127.0.0.1:1"};
    args.insert(args.end(), more.begin(), more.end());
    return run("zarbuto-guide", args);
  }

  static constexpr const char* kRename =
      "UPDATE restaurants SET name='La Guarida', search_name='la guarida' WHERE id=1";
  test::TempDir files_;
  test::TempDir scratch_;
};

TEST_F(PublishingFaultsTest, ADiskThatFillsUpNeverLeavesAPartOrBreaksTheSiteServed) {
  SmallDisk disk(2 << 20);
  if (!disk.ready()) GTEST_SKIP() << disk.whyNot();
  const std::string site = disk.path("site");
  const std::vector<std::string> patch = {"--patch", file("update-20170301-20170315.db")};

  // Publishing onto a disk with no room for the guide: nothing under any name.
  disk.leave(200'000);
  const test::ProgramResult full = publish(file("zarbuto-20170315.db"), site, patch);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_THAT(full.err, HasSubstr("zarbuto-guide: cannot copy the guide to " + site +
                                  "/ios/zarbuto-20170315.db"));
  EXPECT_EQ(filesUnder(site), std::vector<std::string>{});
  EXPECT_EQ(served(disk.port(), scratch_).verdict, "no last.txt");

  // With room, the site is served.
  disk.leave(1'000'000);
  const test::ProgramResult first = publish(file("zarbuto-20170315.db"), site, patch);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const Served before = served(disk.port(), scratch_);
  ASSERT_EQ(before.verdict, "20170315 whole");
  EXPECT_EQ(before.guide, test::fileContents(file("zarbuto-20170315.db")));
  const std::vector<std::string> siteFiles = filesUnder(site);

  // A larger guide of the same date, onto a nearly full disk: the site stays as it was.
  disk.leave(400'000);
  const test::ProgramResult larger = publish(file("larger/zarbuto-20170315.db"), site, patch);
  EXPECT_EQ(larger.exitCode, 1);
  EXPECT_THAT(larger.err, HasSubstr("zarbuto-guide: cannot copy the guide to "));
  const Served after = served(disk.port(), scratch_);
  EXPECT_EQ(after.verdict, "20170315 whole");
  EXPECT_EQ(after.info, before.info);
  EXPECT_EQ(after.guide, before.guide);
  EXPECT_EQ(filesUnder(site), siteFiles);

  // A synthetic guide that does not fit: nothing, not even a journal.
  fs::create_directory(disk.path("made"));
  const test::ProgramResult synthetic =
      run("zarbuto-guide", {"synthetic", "2000", disk.path("made")});
  EXPECT_EQ(synthetic.exitCode, 1);
  EXPECT_THAT(synthetic.err, HasSubstr(disk.path("made/zarbuto-20170301.db")));
  EXPECT_EQ(filesUnder(disk.path("made")), std::vector<std::string>{});

  // With room again, the larger guide is served whole.
  disk.leave(3'000'000);
  const test::ProgramResult again = publish(file("larger/zarbuto-20170315.db"), site, patch);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const Served now = served(disk.port(), scratch_);
  EXPECT_EQ(now.verdict, "20170315 whole");
  EXPECT_EQ(now.guide, test::fileContents(file("larger/zarbuto-20170315.db")));
  EXPECT_EQ(filesUnder(site), siteFiles);
}

// The site served before (the guide of 1 March, or a smaller guide of the same date) and the
// one published over it, killed at each step: what is served is one of the two, whole.
TEST_F(PublishingFaultsTest, KilledAtEachStepTheSiteServedIsTheOldOrTheNew) {
  struct Case {
    std::string name, oldGuide, newGuide;
  };
  const std::vector<Case> cases = {
      {"a newer guide", file("zarbuto-20170301.db"), file("zarbuto-20170315.db")},
      {"a guide of the same date", file("zarbuto-20170315.db"), file("larger/zarbuto-20170315.db")},
  };
  const std::string patch = file("update-20170301-20170315.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir root;
    const std::string site = root.file("site");
    test::StaticWebServer server(site);
    auto publishOld = [&] {
      fs::remove_all(site);
      const test::ProgramResult old = publish(c.oldGuide, site);
      ASSERT_EQ(old.exitCode, 0) << old.err;
    };
    auto child = [&](long step) {
      return run("publish_kill_child",
                 {c.newGuide, site, "http://127.0.0.1:" + std::to_string(server.port()),
                  std::to_string(step), patch});
    };
    publishOld();
    ASSERT_TRUE(server.start());
    const Served old = served(server.port(), scratch_);
    ASSERT_THAT(old.verdict, testing::EndsWith(" whole"));
    const test::ProgramResult counted = child(0);
    ASSERT_EQ(counted.exitCode, 0) << counted.err;
    const Served fresh = served(server.port(), scratch_);
    ASSERT_EQ(fresh.verdict, "20170315 whole");
    ASSERT_EQ(fresh.guide, test::fileContents(c.newGuide));
    const std::vector<std::string> newFiles = filesUnder(site);
    const long steps = std::stol(counted.out.substr(counted.out.find("steps ") + 6));
    ASSERT_GT(steps, 3) << counted.err;

    for (long step = 1; step <= steps; ++step) {
      publishOld();
      const test::ProgramResult killed = child(step);
      SCOPED_TRACE(killed.err);
      ASSERT_EQ(killed.signal, SIGKILL);
      const Served now = served(server.port(), scratch_);
      EXPECT_THAT(now.verdict, testing::EndsWith(" whole"));
      if (c.oldGuide.ends_with("20170301.db")) {
        // A guide of a new date: the whole old site or the whole new one.
        const bool isOld = now.info == old.info && now.guide == old.guide;
        const bool isNew = now.info == fresh.info && now.guide == fresh.guide;
        EXPECT_TRUE(isOld || isNew);
      } else {
        EXPECT_TRUE(now.guide == old.guide || now.guide == fresh.guide);
      }
      // The next publishing leaves nothing of the killed one.
      const test::ProgramResult next = child(0);
      ASSERT_EQ(next.exitCode, 0) << next.err;
      EXPECT_EQ(filesUnder(site), newFiles);
      EXPECT_EQ(served(server.port(), scratch_).guide, fresh.guide);
    }
  }
}

}  // namespace
