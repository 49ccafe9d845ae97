// Publishing where things go wrong, with a real static server (python3 -m http.server on
// 127.0.0.1) serving the site, and what a phone downloads checked as the app checks it: the
// guide last.txt names is there, whole ("PRAGMA quick_check" with the key), and of the date
// last.txt gives.
// - A disk that fills up: a small tmpfs of its own, in a private mount namespace that the server
//   holds (skipped, saying why, where no mount namespace can be made). Publishing onto it fails
//   without leaving a part of any file; a larger guide of the same date fails without touching
//   the site served; a synthetic guide leaves nothing; a patch checked in a temporary folder
//   that fills up is this machine's failure, never published or written; with room again the
//   new site is served.
// - A kill at each step of publishing's file work (the library call `publish` makes, in a child
//   that ends itself at the step): the site served is the old one or the new one, whole, and
//   the next publishing leaves nothing of the killed one behind.
// - Outputs that are not regular files (a FIFO, a socket, a folder, links to them or to nothing;
//   device nodes on a tmpfs of a private mount namespace) are refused and stay as they were; a
//   link to a regular file is written through. Inputs that are not regular files (a FIFO, a link
//   to one) are refused without waiting on them; a last.txt the run may not read (another
//   user's) refuses a publish.
// - SIGINT, SIGTERM or SIGKILL at each step of every form (the program's own code in a child
//   that sends itself the signal at the step), with the temporary folder (TMPDIR) a folder of
//   the test: SIGINT and SIGTERM leave nothing anywhere, and after any of them one more run
//   leaves nothing but its outputs.
// - One publish at a time in a site: a run finds the site's lock held (here by the test) and
//   changes nothing; a live run's scratch folders stay, an ended run's go.
// - A site published again under another umask keeps its modes and owners; new files are as
//   readable as the rest of it.
// - What another program puts at an output's name at the last moment (a device node, an
//   immutable file, a mount point), on a tmpfs of a private mount namespace: never replaced, and
//   a publish stopped part way puts back what it replaced.
// - Many runs at once over shared folders and one temporary folder all go through and leave
//   only their outputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "guide/GuideBuilder.h"
#include "guide/ScratchFolder.h"
#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/EndedScratch.h"
#include "support/GuideFixture.h"
#include "support/Patience.h"
#include "support/ProgramRun.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kFaultArchivePassword = "fault-Arch1ve";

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

// Every entry under a folder, relative to it (a folder with "/", a link with " -> " and where it
// leads, a FIFO, socket or device with its kind), in order; hidden ones too.
std::vector<std::string> entriesUnder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    std::string name = entry.path().string().substr(folder.size() + 1);
    const fs::file_status status = entry.symlink_status(ignored);
    if (fs::is_symlink(status)) {
      name += " -> " + fs::read_symlink(entry.path(), ignored).string();
    } else if (fs::is_directory(status)) {
      name += "/";
    } else if (fs::is_fifo(status)) {
      name += " (FIFO)";
    } else if (fs::is_socket(status)) {
      name += " (socket)";
    } else if (!fs::is_regular_file(status)) {
      name += " (device)";
    }
    names.push_back(name);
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
    const auto deadline = std::chrono::steady_clock::now() + test::kThreadWait;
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

  // Runs a program of the build, its temporary folder `temporary` (the test's own by default).
  test::ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                          const std::string& temporary = {}) {
    test::ProgramRun run;
    run.path = program.starts_with("/") ? program : test::binaryDir() + "/bin/" + program;
    run.args = args;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kFaultArchivePassword},
                       {"TMPDIR", temporary.empty() ? temporary_ : temporary}};
    return test::runProgram(run);
  }

  // zarbuto-guide ARGS in a child that sends itself `signal` at the step `step` (0: none).
  test::ProgramResult toolCutAt(int signal, long step, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--tool", std::to_string(signal), std::to_string(step)};
    all.insert(all.end(), args.begin(), args.end());
    return run("publish_kill_child", all);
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
  test::TempDir temporaryFolder_;  // the programs' TMPDIR
  const std::string temporary_ = temporaryFolder_.path();
};

TEST_F(PublishingFaultsTest, ADiskThatFillsUpNeverLeavesAPartOrBreaksTheSiteServed) {
  SmallDisk disk(2 << 20);
  if (!disk.ready()) GTEST_SKIP() << disk.whyNot();
  const std::string site = disk.path("site");
  const std::vector<std::string> patch = {"--patch", file("update-20170301-20170315.db"), "--from",
                                          file("zarbuto-20170301.db")};

  // Publishing onto a disk with no room for the guide: nothing under any name.
  disk.leave(200'000);
  const test::ProgramResult full = publish(file("zarbuto-20170315.db"), site, patch);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "zarbuto-guide: cannot write " + site +
                          "/ios/zarbuto-20170315.db: No space left on device\n");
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

  // A larger guide of the same date (forced: other data), onto a nearly full disk: the site
  // stays as it was.
  const std::vector<std::string> forced = {"--force"};
  disk.leave(400'000);
  const test::ProgramResult larger = publish(file("larger/zarbuto-20170315.db"), site, forced);
  EXPECT_EQ(larger.exitCode, 1);
  EXPECT_THAT(larger.err, HasSubstr("zarbuto-guide: cannot write " + site +
                                    "/ios/zarbuto-20170315.db: No space left on device\n"));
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
  EXPECT_EQ(synthetic.err, "zarbuto-guide: cannot write " + disk.path("made/zarbuto-20170301.db") +
                               ": No space left on device\n");
  EXPECT_EQ(entriesUnder(disk.path("made")), std::vector<std::string>{});

  // A temporary folder with no room for the copy that a check runs on: the publisher learns
  // which copy and why, is not told to force it, and nothing is left there.
  fs::create_directory(disk.path("tmp"));
  disk.leave(100'000);
  const test::ProgramResult check =
      run("zarbuto-guide",
          {"publish", file("zarbuto-20170315.db"), site, "--base-url", "http://127.0.0.1:1",
           "--patch", file("update-20170301-20170315.db"), "--from", file("zarbuto-20170301.db")},
          disk.path("tmp"));
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_THAT(check.err,
              HasSubstr("zarbuto-guide: the patch " + file("update-20170301-20170315.db") +
                        " cannot be checked: cannot copy " + file("zarbuto-20170301.db") + " to " +
                        disk.path("tmp") + "/zarbuto-guide-run-"));
  EXPECT_THAT(check.err, testing::EndsWith("/guide.db: No space left on device\n"
                                           "Nothing is published.\n"));
  EXPECT_EQ(entriesUnder(disk.path("tmp")), std::vector<std::string>{});

  // Room for that copy, but not for what the patch adds to it: the disk fills while a statement
  // runs. That is this machine's failure, not the app's refusal: nothing is published or
  // written, --force or not, and nothing is left.
  const std::string growing = file("growing/update-20170301-20170315.db");
  // A table of the patch's own, of the extras' values: each statement doubles its rows and the
  // length of their values.
  const std::vector<std::string> doubling = {"--statement",
                                             "INSERT INTO filler(v) SELECT v || v FROM filler"};
  std::vector<std::string> make = {"patch",
                                   "20170301",
                                   "20170315",
                                   file("growing"),
                                   "--from",
                                   file("zarbuto-20170301.db"),
                                   "--statement",
                                   "CREATE TABLE filler(v TEXT)",
                                   "--statement",
                                   "INSERT INTO filler(v) SELECT val FROM extras WHERE key <> "
                                   "'version_date'"};
  for (int i = 0; i < 9; ++i) make.insert(make.end(), doubling.begin(), doubling.end());
  ASSERT_EQ(run("zarbuto-guide", make).exitCode, 0);
  const std::string info = test::fileContents(site + "/ios/last.txt");
  const std::string archive = test::fileContents(site + "/ios/u2/update-20170301-20170315.zip");
  fs::create_directories(file("remade"));
  disk.leave(600'000);
  const test::ProgramResult grown =
      run("zarbuto-guide",
          {"publish", file("zarbuto-20170315.db"), site, "--base-url", "http://127.0.0.1:1",
           "--patch", growing, "--from", file("zarbuto-20170301.db"), "--force"},
          disk.path("tmp"));
  EXPECT_EQ(grown.exitCode, 1);
  EXPECT_THAT(grown.err, HasSubstr("zarbuto-guide: the patch " + growing + " cannot be checked: "));
  EXPECT_THAT(grown.err, HasSubstr(" on this machine (database or disk is full)\n"));
  EXPECT_THAT(grown.err, testing::EndsWith("\nNothing is published.\n"));
  EXPECT_THAT(grown.err, Not(HasSubstr("would refuse")));
  EXPECT_EQ(test::fileContents(site + "/ios/last.txt"), info);
  EXPECT_EQ(test::fileContents(site + "/ios/u2/update-20170301-20170315.zip"), archive);
  EXPECT_EQ(filesUnder(site), siteFiles);
  make[3] = file("remade");
  make.push_back("--force");
  const test::ProgramResult remade = run("zarbuto-guide", make, disk.path("tmp"));
  EXPECT_EQ(remade.exitCode, 1);
  EXPECT_THAT(remade.err, HasSubstr(" cannot be checked: "));
  EXPECT_THAT(
      remade.err,
      testing::EndsWith(" on this machine (database or disk is full)\nNothing is written.\n"));
  EXPECT_EQ(entriesUnder(file("remade")), std::vector<std::string>{});
  EXPECT_EQ(entriesUnder(disk.path("tmp")), std::vector<std::string>{});

  // With room again, the larger guide is served whole.
  disk.leave(3'000'000);
  const test::ProgramResult again = publish(file("larger/zarbuto-20170315.db"), site, forced);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const Served now = served(disk.port(), scratch_);
  EXPECT_EQ(now.verdict, "20170315 whole");
  EXPECT_EQ(now.guide, test::fileContents(file("larger/zarbuto-20170315.db")));
  // The archive that led to the former guide went with it, and the run says so.
  const std::string formerArchive = "ios/u2/update-20170301-20170315.zip";
  EXPECT_THAT(again.out,
              HasSubstr("removed " + site + "/" + formerArchive + ": it led to the guide"));
  std::vector<std::string> withoutArchive = siteFiles;
  std::erase(withoutArchive, formerArchive);
  EXPECT_EQ(filesUnder(site), withoutArchive);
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

    for (long step = 1; step <= steps; step += test::kCutStepStride) {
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

// Outputs that are not regular files are refused before anything is written, and stay what they
// were: a FIFO, a socket, a folder, a link to a FIFO or to nothing, as OUT or under the name a
// form gives a file in the folder OUT, and a file that publish writes. A link to a regular file
// is written through: the file it leads to is replaced, the link stays.
TEST_F(PublishingFaultsTest, OnlyRegularFilesAreWritten) {
  const std::string special = files_.file("special");
  const std::string site = files_.file("site");
  fs::create_directories(special + "/zarbuto-20170301.db");
  fs::create_directories(site + "/ios");
  for (const std::string& fifo :
       {special + "/fifo", special + "/update-20170301-20170315.db", site + "/ios/last.txt"}) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0) << fifo;
  }
  for (const std::string& path : {special + "/socket", special + "/update-20170301-20170315.zip"}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << path;
    ::close(fd);
  }
  fs::create_symlink(special + "/fifo", special + "/to-fifo");
  fs::create_symlink(special + "/fifo", special + "/zarbuto-20170315.db");
  fs::create_symlink(special + "/missing", special + "/nowhere");
  const std::vector<std::string> before = entriesUnder(special);
  const std::vector<std::string> siteBefore = entriesUnder(site);

  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string json = test::sourceDir() + "/resources/sample-guide.json";
  const std::string notRegular = ", not a regular file: nothing is written\n";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"synthetic", "3", special + "/fifo"},
       "the output " + special + "/fifo is a FIFO" + notRegular},
      {{"build", json, special + "/socket"},
       "the output " + special + "/socket is a socket" + notRegular},
      {{"apply", g, p, special + "/to-fifo"},
       "the output " + special + "/to-fifo is a link to " + special + "/fifo, a FIFO" + notRegular},
      {{"synthetic", "3", special + "/nowhere"},
       "the output " + special + "/nowhere is a link to nothing (" + special +
           "/missing): nothing is written\n"},
      {{"build", json, special},
       "the output " + special + "/zarbuto-20170301.db is a folder" + notRegular},
      {{"patch", "20170301", "20170315", special, "--from", g, "--statement", kRename},
       "the output " + special + "/update-20170301-20170315.db is a FIFO" + notRegular},
      {{"archive", p, special},
       "the output " + special + "/update-20170301-20170315.zip is a socket" + notRegular},
      {{"apply", g, p, special},
       "the output " + special + "/zarbuto-20170315.db is a link to " + special + "/fifo, a FIFO" +
           notRegular},
      {{"publish", file("zarbuto-20170315.db"), site, "--base-url", "http://127.0.0.1:1", "--patch",
        p, "--from", g},
       "the output " + site + "/ios/last.txt is a FIFO" + notRegular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const test::ProgramResult result = run("zarbuto-guide", c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "zarbuto-guide: " + c.says);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(entriesUnder(special), before);
    EXPECT_EQ(entriesUnder(site), siteBefore);
    EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  }

  // Written through links to regular files, in another folder.
  const std::string real = files_.file("real");
  fs::create_directories(real);
  std::ofstream(real + "/guide.db") << "old";
  // What a site serves must be known: the last.txt linked to serves an older guide.
  std::ofstream(real + "/last.txt") << "20170301|http://127.0.0.1:1/ios/zarbuto-20170301.db\n";
  fs::create_symlink(real + "/guide.db", special + "/link.db");
  fs::remove(site + "/ios/last.txt");
  fs::create_symlink(real + "/last.txt", site + "/ios/last.txt");
  const test::ProgramResult made = run("zarbuto-guide", {"synthetic", "3", special + "/link.db"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.out, "wrote " + special + "/link.db\n");
  const test::ProgramResult published =
      publish(file("zarbuto-20170315.db"), site, {"--patch", p, "--from", g});
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_TRUE(fs::is_symlink(special + "/link.db"));
  EXPECT_TRUE(fs::is_symlink(site + "/ios/last.txt"));
  EXPECT_EQ(test::fileContents(real + "/guide.db").substr(0, 4).size(), 4u);
  EXPECT_NE(test::fileContents(real + "/guide.db"), "old");
  EXPECT_EQ(test::fileContents(real + "/last.txt"),
            "20170315|http://127.0.0.1:1/ios/zarbuto-20170315.db\n");
  EXPECT_EQ(entriesUnder(real), (std::vector<std::string>{"guide.db", "last.txt"}));
  EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
}

// No run waits on an input. Every file a form reads is checked on what was opened, without
// waiting, before a byte is read: a FIFO (no writer ever comes) or a link to one as the
// description, a key or password file, a statement file, a guide, a patch, a guide a patch
// starts from, the site's last.txt (also with --force, which once read it before any check), or
// the file of the site that last.txt names; each is refused, and nothing is written.
TEST_F(PublishingFaultsTest, NoRunWaitsOnAnInput) {
  const std::string special = files_.file("inputs");
  fs::create_directories(special);
  const std::string fifo = special + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(fifo, special + "/to-fifo.db");
  const std::string g = file("zarbuto-20170301.db");
  const std::string later = file("zarbuto-20170315.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string json = test::sourceDir() + "/resources/sample-guide.json";
  const std::string out = files_.file("out");
  fs::create_directories(out);
  // Sites whose last.txt is a FIFO or a link to one, and one whose last.txt names a FIFO.
  const std::string url = "http://127.0.0.1:1";
  for (const std::string& site :
       {special + "/site-fifo", special + "/site-link", special + "/site-named"}) {
    fs::create_directories(site + "/ios");
  }
  ASSERT_EQ(::mkfifo((special + "/site-fifo/ios/last.txt").c_str(), 0644), 0);
  fs::create_symlink(fifo, special + "/site-link/ios/last.txt");
  std::ofstream(special + "/site-named/ios/last.txt") << "20170315|" << url << "/ios/march.db\n";
  ASSERT_EQ(::mkfifo((special + "/site-named/ios/march.db").c_str(), 0644), 0);
  const std::vector<std::string> before = entriesUnder(special);

  const std::string notRegular = ", not a regular file";
  const std::string isFifo = " is a FIFO" + notRegular;
  const std::string toFifo = " is a link to " + fifo + ", a FIFO" + notRegular;
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"build", fifo, out}, "the description file " + fifo + isFifo},
      {{"build", json, out, "--key-file", special + "/to-fifo.db"},
       "the key file " + special + "/to-fifo.db" + toFifo},
      {{"synthetic", "3", out, "--key-file", fifo}, "the key file " + fifo + isFifo},
      {{"patch", "20170301", "20170315", out, "--file", fifo},
       "the statement file " + fifo + isFifo},
      {{"patch", "20170301", "20170315", out, "--from", fifo}, "the guide " + fifo + isFifo},
      {{"apply", special + "/to-fifo.db", p, out}, "the guide " + special + "/to-fifo.db" + toFifo},
      {{"apply", g, fifo, out}, "the patch file " + fifo + isFifo},
      {{"archive", fifo, out}, "the patch file " + fifo + isFifo},
      {{"archive", p, out, "--password-file", fifo}, "the password file " + fifo + isFifo},
      {{"publish", fifo, special + "/site", "--base-url", url}, "the guide " + fifo + isFifo},
      {{"publish", later, special + "/site", "--base-url", url, "--patch", p, "--from", fifo},
       "the guide " + fifo + isFifo},
      {{"publish", later, special + "/site-fifo", "--base-url", url, "--force"},
       "the output " + special + "/site-fifo/ios/last.txt" + isFifo + ": nothing is written"},
      {{"publish", later, special + "/site-link", "--base-url", url, "--force"},
       "the output " + special + "/site-link/ios/last.txt" + toFifo + ": nothing is written"},
      {{"publish", later, special + "/site-named", "--base-url", url},
       "the site " + special +
           "/site-named serves under 20170315 a guide that cannot be compared with " + later +
           " (the guide " + special + "/site-named/ios/march.db" + isFifo +
           "): phones that took it would keep it, so a changed guide needs a new date: nothing "
           "is published (--force publishes it anyway)"},
  };
  for (const Case& c : cases) {
    std::string command;
    for (const std::string& arg : c.args) command += " " + arg;
    SCOPED_TRACE(command);
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto-guide";
    run.args = c.args;
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kFaultArchivePassword},
                       {"TMPDIR", temporary_}};
    const test::ProgramResult result = test::runProgram(run);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "zarbuto-guide: " + c.says + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(entriesUnder(special), before);
    EXPECT_EQ(entriesUnder(out), std::vector<std::string>{});
    EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  }
}

// A last.txt this run may not read (another user's, mode 0600; the run is nobody's, as root
// runs it) leaves unknown what the site serves: a publish into the site is refused, --force or
// not, and the site stays as it was. (Before, an unreadable last.txt counted as nothing served,
// and an older guide went out.)
TEST_F(PublishingFaultsTest, ALastTxtTheRunCannotReadRefusesThePublish) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  test::TempDir root;
  fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const std::string site = root.file("site");
  const std::string guide = root.file("zarbuto-20170315.db");
  const std::string temporary = root.file("tmp");
  fs::copy_file(file("zarbuto-20170315.db"), guide);
  fs::create_directories(site + "/ios");
  fs::create_directories(temporary);
  fs::permissions(temporary, fs::perms::all);
  for (const std::string& folder : {site, site + "/ios"}) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0) << folder;
  }
  const std::string info = "20170401|http://127.0.0.1:1/ios/zarbuto-20170401.db\n";
  std::ofstream(site + "/ios/last.txt") << info;
  fs::permissions(site + "/ios/last.txt", fs::perms::owner_read | fs::perms::owner_write);
  const std::vector<std::string> before = entriesUnder(site);
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "");
    std::vector<std::string> args = {"/usr/bin/setpriv",
                                     "--reuid=65534",
                                     "--regid=65534",
                                     "--clear-groups",
                                     "--",
                                     test::binaryDir() + "/bin/zarbuto-guide",
                                     "publish",
                                     guide,
                                     site,
                                     "--base-url",
                                     "http://127.0.0.1:1"};
    if (force) args.push_back("--force");
    const test::ProgramResult result =
        run(args.front(), std::vector<std::string>(args.begin() + 1, args.end()), temporary);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "zarbuto-guide: cannot read the update-info file " + site +
                              "/ios/last.txt: Permission denied: what the site serves is not "
                              "known, so nothing is published (mend or remove it; --force does "
                              "not change that)\n");
    EXPECT_EQ(entriesUnder(site), before);
    EXPECT_EQ(test::fileContents(site + "/ios/last.txt"), info);
    EXPECT_EQ(entriesUnder(temporary), std::vector<std::string>{});
  }
}

// Device nodes, made on a tmpfs of a private mount namespace (so that a fault could harm no
// device of the machine): as OUT, through a link, under the name a form gives a file in the
// folder OUT, and as a file that publish writes. Each is refused and stays the device it was.
TEST_F(PublishingFaultsTest, ADeviceIsNeverWrittenOver) {
  const std::string disk = files_.file("devices");
  fs::create_directories(disk);
  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string tool = test::binaryDir() + "/bin/zarbuto-guide";
  const std::string json = test::sourceDir() + "/resources/sample-guide.json";
  const std::vector<std::vector<std::string>> commands = {
      {"synthetic", "3", disk + "/null"},
      {"build", json, disk + "/link"},
      {"apply", g, p, disk},
      {"patch", "20170301", "20170315", disk},
      {"archive", p, disk},
      {"publish", file("zarbuto-20170315.db"), disk + "/site", "--base-url", "http://127.0.0.1:1"},
  };
  const std::string d = test::shellQuoted(disk);
  std::string script =
      "mount -t tmpfs zarbuto-test-devices " + d +
      " || { echo 'skip: cannot mount a tmpfs'; exit 0; }\n"
      "cd " +
      d +
      " && mkdir -p site/ios && mknod null c 1 3 && mknod zarbuto-20170315.db c 1 5 "
      "&& mknod update-20170301-20170315.db c 1 3 && mknod update-20170301-20170315.zip c 1 3 "
      "&& mknod site/ios/zarbuto-20170315.db c 1 3 && ln -s " +
      d +
      "/null link "
      "|| { echo 'skip: cannot make a device node'; exit 0; }\n";
  for (const auto& command : commands) {
    script += test::shellQuoted(tool);
    for (const std::string& arg : command) script += " " + test::shellQuoted(arg);
    script += " 2>&1; echo \"status $?\"\n";
  }
  script += "find . | sort | while read -r f; do stat -c '%n %F %t,%T' \"$f\"; done\n";
  const test::ProgramResult result = run(
      "/usr/bin/unshare", {"--mount", "--propagation", "private", "--", "/bin/sh", "-c", script});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  if (result.out.starts_with("skip: ")) GTEST_SKIP() << result.out << result.err;
  const std::string notRegular = ", not a regular file: nothing is written\nstatus 1\n";
  const std::string device = "character special file 1,3\n";
  EXPECT_EQ(
      result.out,
      "zarbuto-guide: the output " + disk + "/null is a character device" + notRegular +
          "zarbuto-guide: the output " + disk + "/link is a link to " + disk +
          "/null, a character device" + notRegular + "zarbuto-guide: the output " + disk +
          "/zarbuto-20170315.db is a character device" + notRegular + "zarbuto-guide: the output " +
          disk + "/update-20170301-20170315.db is a character device" + notRegular +
          "zarbuto-guide: the output " + disk +
          "/update-20170301-20170315.zip is a character device" + notRegular +
          "zarbuto-guide: the output " + disk +
          "/site/ios/zarbuto-20170315.db is a character device" + notRegular +
          ". directory 0,0\n./link symbolic link 0,0\n./null " + device +
          "./site directory 0,0\n./site/ios directory 0,0\n./site/ios/zarbuto-20170315.db " +
          device + "./update-20170301-20170315.db " + device + "./update-20170301-20170315.zip " +
          device + "./zarbuto-20170315.db character special file 1,5\n");
  EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
}

// SIGINT, SIGTERM or SIGKILL at each step of each form's file work (one of them at each step, in
// turn), the temporary folder a folder of the test. SIGINT and SIGTERM leave nothing: no scratch
// folder beside the outputs, nothing in the temporary folder. After SIGKILL, one more run of the
// form leaves its outputs and nothing else, anywhere. (About 50 runs of the program: it takes
// seconds.)
TEST_F(PublishingFaultsTest, AnInterruptedRunLeavesNothingOnceAnotherHasRun) {
  const std::string out = files_.file("out");
  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  struct Form {
    std::string name;
    std::vector<std::string> args;
  };
  const std::vector<Form> forms = {
      {"publish --from",
       {"publish", file("zarbuto-20170315.db"), out + "/site", "--base-url", "http://127.0.0.1:1",
        "--patch", p, "--from", g}},
      {"apply", {"apply", g, p, out}},
      {"patch --from", {"patch", "20170301", "20170315", out, "--from", g, "--statement", kRename}},
      {"archive", {"archive", p, out}},
      {"build", {"build", test::sourceDir() + "/resources/sample-guide.json", out}},
      {"synthetic", {"synthetic", "20", out}},
  };
  const int signals[] = {SIGINT, SIGTERM, SIGKILL};
  const auto fresh = [&] {
    fs::remove_all(out);
    fs::create_directories(out);
  };
  const auto scratchUnder = [&](const std::string& folder) {
    std::vector<std::string> scratch;
    for (const std::string& entry : entriesUnder(folder)) {
      if (entry.find(".zarbuto-guide-run-") != std::string::npos) scratch.push_back(entry);
    }
    return scratch;
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    fresh();
    const test::ProgramResult counted = toolCutAt(0, 0, form.args);
    ASSERT_EQ(counted.exitCode, 0) << counted.err;
    const std::vector<std::string> outputs = entriesUnder(out);
    const long steps = std::stol(counted.out.substr(counted.out.find("steps ") + 6));
    ASSERT_GT(steps, 1) << counted.err;
    for (long step = 1; step <= steps; step += test::kCutStepStride) {
      const int signal = signals[step % 3];
      fresh();
      const test::ProgramResult cut = toolCutAt(signal, step, form.args);
      SCOPED_TRACE(cut.err);
      ASSERT_EQ(cut.signal, signal);
      if (signal != SIGKILL) {
        EXPECT_EQ(scratchUnder(out), std::vector<std::string>{});
        EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
      }
      if (signal != SIGKILL) continue;  // nothing is left for another run to remove
      const test::ProgramResult next = run("zarbuto-guide", form.args);
      ASSERT_EQ(next.exitCode, 0) << next.err;
      EXPECT_EQ(entriesUnder(out), outputs);
      EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
    }
  }
}

// One publish at a time in a site: while the site's lock is held (here by the test, as a run
// holds it), a publish changes nothing and says so. A run never removes a live run's scratch
// folders (held here by the test), beside the files it writes or in the temporary folder; those
// that ended runs left, it removes.
TEST_F(PublishingFaultsTest, OnePublishAtATimeAndALiveRunsFilesStay) {
  const std::string site = files_.file("site");
  const std::vector<std::string> patch = {"--patch", file("update-20170301-20170315.db"), "--from",
                                          file("zarbuto-20170301.db")};
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), site).exitCode, 0);
  const std::vector<std::string> old = entriesUnder(site);
  const std::string oldInfo = test::fileContents(site + "/ios/last.txt");
  {
    const guide::FolderLock held(site);
    ASSERT_TRUE(held.held()) << held.error();
    const test::ProgramResult waiting = publish(file("zarbuto-20170315.db"), site, patch);
    EXPECT_EQ(waiting.exitCode, 1);
    EXPECT_EQ(waiting.err, "zarbuto-guide: another run is publishing into " + site +
                               " (it holds the folder's lock): nothing is published\n");
    EXPECT_EQ(entriesUnder(site), old);
    EXPECT_EQ(test::fileContents(site + "/ios/last.txt"), oldInfo);
    EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  }

  const guide::ScratchFolder liveIos(site + "/ios", guide::kOutputScratchPrefix);
  const guide::ScratchFolder liveU2(site + "/ios/u2", guide::kOutputScratchPrefix);
  const guide::ScratchFolder liveTemporary(temporary_, guide::kTemporaryScratchPrefix);
  for (const auto* live : {&liveIos, &liveU2, &liveTemporary}) {
    ASSERT_FALSE(live->path().empty()) << live->error();
    std::ofstream(live->path() / "half") << "half";
  }
  // Killed runs' folders, made after the live ones (a new folder sweeps those of ended runs).
  std::vector<fs::path> ended;
  for (const auto* live : {&liveIos, &liveU2, &liveTemporary}) {
    const std::string prefix = live == &liveTemporary ? std::string(guide::kTemporaryScratchPrefix)
                                                      : std::string(guide::kOutputScratchPrefix);
    ended.push_back(test::endedScratchFolder(live->path().parent_path(), prefix));
    ASSERT_FALSE(ended.back().empty());
    ASSERT_EQ(test::fileContents((ended.back() / "half").string()), "half");
  }
  const test::ProgramResult published = publish(file("zarbuto-20170315.db"), site, patch);
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_THAT(published.out, Not(HasSubstr("left in")));
  for (const fs::path& folder : ended) {
    EXPECT_THAT(published.out, HasSubstr("removed " + folder.string() +
                                         ": the scratch folder of "
                                         "a zarbuto-guide run that ended before it could remove "
                                         "it (killed)\n"));
  }
  for (const auto* live : {&liveIos, &liveU2, &liveTemporary}) {
    EXPECT_EQ(test::fileContents((live->path() / "half").string()), "half");
  }
  const std::string ios = liveIos.path().filename().string();
  const std::string u2 = liveU2.path().filename().string();
  EXPECT_EQ(entriesUnder(site),
            (std::vector<std::string>{
                "ios/", "ios/" + ios + ".lock", "ios/" + ios + "/", "ios/" + ios + "/half",
                "ios/last.txt", "ios/u2/", "ios/u2/" + u2 + ".lock", "ios/u2/" + u2 + "/",
                "ios/u2/" + u2 + "/half", "ios/u2/update-20170301-20170315.zip",
                "ios/zarbuto-20170301.db", "ios/zarbuto-20170315.db"}));
  const std::string temporary = liveTemporary.path().filename().string();
  EXPECT_EQ(entriesUnder(temporary_),
            (std::vector<std::string>{temporary + ".lock", temporary + "/", temporary + "/half"}));

  // A publish without patches removes what an ended run left among the archives too.
  const fs::path archives = test::endedScratchFolder(site + "/ios/u2", guide::kOutputScratchPrefix);
  ASSERT_FALSE(archives.empty());
  const test::ProgramResult again = publish(file("zarbuto-20170315.db"), site);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_FALSE(fs::exists(archives));
  EXPECT_TRUE(fs::exists(liveU2.path() / "half"));
}

// The permission bits and the owner of the file at `path` (a link followed), "0644 65534:65534";
// "none" when nothing is there.
std::string modeAndOwner(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return "none";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", unsigned(status.st_mode & 07777));
  return std::string(mode) + " " + std::to_string(status.st_uid) + ":" +
         std::to_string(status.st_gid);
}

// A site served by a web server that runs as another user, published again under `umask 027`:
// each file replaced keeps its mode and owner (through a link too: the file it leads to), and a
// file or folder new to the site is as readable as the rest (last.txt, the folder it is in).
// Outside a site, a file replaced keeps its mode and owner, and a new one gets the umask's mode,
// as any new file. (The owners are another user's where the test runs as root, else its own.)
TEST_F(PublishingFaultsTest, ASitePublishedAgainKeepsItsModesAndOwners) {
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  const std::string theirs = std::to_string(user) + ":" + std::to_string(group);
  const std::string mine = std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
  const auto give = [&](const std::string& path, fs::perms mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
    if (!fs::is_symlink(path)) fs::permissions(path, mode);
  };
  const auto umasked = [&](const std::string& mask, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", "umask " + mask + " && exec \"$0\" \"$@\"",
                                    test::binaryDir() + "/bin/zarbuto-guide"};
    all.insert(all.end(), args.begin(), args.end());
    return run("/bin/sh", all);
  };
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
  const fs::perms folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;

  // A site of 1 March, the web server's; its archive folder removed (it comes back new).
  const std::string site = files_.file("site");
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), site).exitCode, 0);
  fs::remove(site + "/ios/u2");
  for (const std::string& path : {site, site + "/ios"}) give(path, folder);
  for (const std::string& path : {site + "/ios/last.txt", site + "/ios/zarbuto-20170301.db"}) {
    give(path, readable);
  }
  const test::ProgramResult again =
      umasked("027", {"publish", file("zarbuto-20170315.db"), site, "--base-url",
                      "http://127.0.0.1:1", "--patch", file("update-20170301-20170315.db")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.err, "");
  for (const char* name : {"ios/last.txt", "ios/zarbuto-20170301.db", "ios/zarbuto-20170315.db",
                           "ios/u2/update-20170301-20170315.zip"}) {
    EXPECT_EQ(modeAndOwner(site + "/" + name), "0644 " + theirs) << name;
  }
  EXPECT_EQ(modeAndOwner(site + "/ios/u2"), "0755 " + theirs);

  // last.txt a link to the web server's file of mode 0604, published under umask 077.
  const std::string linked = files_.file("linked");
  const std::string real = files_.file("real/last.txt");
  fs::create_directories(files_.file("real"));
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), linked).exitCode, 0);
  fs::rename(linked + "/ios/last.txt", real);
  fs::create_symlink(real, linked + "/ios/last.txt");
  give(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  const test::ProgramResult throughLink = umasked(
      "077", {"publish", file("zarbuto-20170315.db"), linked, "--base-url", "http://127.0.0.1:1"});
  ASSERT_EQ(throughLink.exitCode, 0) << throughLink.err;
  EXPECT_TRUE(fs::is_symlink(linked + "/ios/last.txt"));
  EXPECT_EQ(modeAndOwner(real), "0604 " + theirs);
  EXPECT_THAT(test::fileContents(real), testing::StartsWith("20170315|"));
  EXPECT_EQ(modeAndOwner(linked + "/ios/zarbuto-20170315.db"), "0604 " + theirs);

  // Outside a site: a file replaced keeps its mode and owner, a new one takes the umask's mode.
  const std::string out = files_.file("out");
  fs::create_directories(out);
  std::ofstream(out + "/kept.db") << "old";
  give(out + "/kept.db", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct Made {
    std::string mask, name, mode;
  };
  for (const Made& made : std::vector<Made>{{"077", "kept.db", "0640 " + theirs},
                                            {"027", "new027.db", "0640 " + mine},
                                            {"002", "new002.db", "0664 " + mine}}) {
    const test::ProgramResult result =
        umasked(made.mask, {"synthetic", "3", out + "/" + made.name});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(modeAndOwner(out + "/" + made.name), made.mode) << made.name;
  }
  EXPECT_EQ(entriesUnder(out), (std::vector<std::string>{"kept.db", "new002.db", "new027.db"}));
}

// Another program changes what is at an output's name just before the new file takes its place
// (the tool's own code runs, and a command runs at that moment): a device node there, or at the
// file a link leads to, is never replaced. The new file comes out again, what a publish already
// put in place is taken back, and the run is refused saying what is there. On a tmpfs of a
// private mount namespace (skipped, saying why, where one cannot be made).
TEST_F(PublishingFaultsTest, AnOutputTurnedIntoADeviceAtTheLastMomentIsNeverReplaced) {
  const std::string disk = files_.file("swaps");
  fs::create_directories(disk);
  const std::string d = test::shellQuoted(disk);
  const std::string tool = test::shellQuoted(test::binaryDir() + "/bin/zarbuto-guide");
  const std::string child =
      test::shellQuoted(test::binaryDir() + "/bin/publish_kill_child") + " --tool-before-move ";
  const std::string toDevice = test::shellQuoted("rm -f \"$1\" && mknod \"$1\" c 1 3");
  const std::string lastToDevice =
      test::shellQuoted("case \"$1\" in */last.txt) rm -f \"$1\" && mknod \"$1\" c 1 3;; esac");
  const std::string url = "http://127.0.0.1:1";
  const std::string script =
      "mount -t tmpfs zarbuto-test-swaps " + d +
      " || { echo 'skip: cannot mount a tmpfs'; exit 0; }\n"
      "cd " +
      d +
      " && mkdir out real && echo old > out/plain.db && echo old > real/guide.db && "
      "ln -s " +
      d +
      "/real/guide.db out/link.db && mknod probe c 1 3 && rm probe "
      "|| { echo 'skip: cannot make a device node'; exit 0; }\n" +
      child + toDevice + " synthetic 3 " + d + "/out/plain.db 2>&1; echo \"status $?\"\n" + child +
      toDevice + " synthetic 3 " + d + "/out/link.db 2>&1; echo \"status $?\"\n" + tool +
      " publish " + test::shellQuoted(file("zarbuto-20170301.db")) + " site --base-url " + url +
      " > /dev/null\n" + child + lastToDevice + " publish " +
      test::shellQuoted(file("zarbuto-20170315.db")) + " site --base-url " + url + " --patch " +
      test::shellQuoted(file("update-20170301-20170315.db")) + " 2>&1; echo \"status $?\"\n" +
      "find . | sort | while read -r f; do stat -c '%n %F %t,%T' \"$f\"; done\n";
  const test::ProgramResult result = run(
      "/usr/bin/unshare", {"--mount", "--propagation", "private", "--", "/bin/sh", "-c", script});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  if (result.out.starts_with("skip: ")) GTEST_SKIP() << result.out << result.err;
  const std::string notRegular = ", not a regular file: nothing is written\nstatus 1\n";
  EXPECT_EQ(result.out,
            "zarbuto-guide: the output " + disk + "/out/plain.db is a character device" +
                notRegular + "zarbuto-guide: the output " + disk + "/out/link.db is a link to " +
                disk + "/real/guide.db, a character device" + notRegular +
                "zarbuto-guide: the output site/ios/last.txt is a character device" + notRegular +
                ". directory 0,0\n./out directory 0,0\n./out/link.db symbolic link 0,0\n"
                "./out/plain.db character special file 1,3\n./real directory 0,0\n"
                "./real/guide.db character special file 1,3\n./site directory 0,0\n"
                "./site/ios directory 0,0\n./site/ios/last.txt character special file 1,3\n"
                "./site/ios/u2 directory 0,0\n./site/ios/zarbuto-20170301.db regular file 0,0\n");
  EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
}

// A file of the site that cannot be replaced (a bind mount of a copy of last.txt, or an
// immutable last.txt, as a publisher may set) stops a publish before any file has taken its
// place: the site serves what it served. When it becomes so only once other files took their
// places, those are put back; one that cannot be put back is named. On a tmpfs of a private mount
// namespace (skipped, saying why, where one cannot be made or its files cannot be made immutable).
TEST_F(PublishingFaultsTest, AFileThatCannotBeReplacedLeavesTheSiteAsItServed) {
  const std::string disk = files_.file("held");
  fs::create_directories(disk);
  const std::string d = test::shellQuoted(disk);
  const std::string tool = test::shellQuoted(test::binaryDir() + "/bin/zarbuto-guide");
  const std::string child =
      test::shellQuoted(test::binaryDir() + "/bin/publish_kill_child") + " --tool-before-move ";
  const std::string served = test::shellQuoted(file("zarbuto-20170315.db"));
  const std::string changed = " publish " + test::shellQuoted(file("larger/zarbuto-20170315.db")) +
                              " site --base-url http://127.0.0.1:1 --force --patch " +
                              test::shellQuoted(file("update-20170301-20170315.db")) +
                              " 2>&1; echo \"status $?\"\n";
  // What the site serves after each case: the same guide as before, or another.
  const std::string same = "cmp -s site/ios/zarbuto-20170315.db " + served +
                           " && echo 'the guide served' || echo 'another guide'\n"
                           "ls -A site/ios site/ios/u2\n";
  const std::string script =
      "mount -t tmpfs zarbuto-test-held " + d +
      " || { echo 'skip: cannot mount a tmpfs'; exit 0; }\n"
      "cd " +
      d + " && " + tool + " publish " + served +
      " site --base-url http://127.0.0.1:1 > /dev/null && cp site/ios/last.txt held.txt || exit "
      "1\n"
      "mount --bind held.txt site/ios/last.txt || { echo 'skip: cannot bind a file'; exit 0; }\n" +
      tool + changed + same + "umount site/ios/last.txt\n" +
      "chattr +i site/ios/last.txt || { echo 'skip: cannot make a file immutable'; exit 0; }\n" +
      tool + changed + same + "chattr -i site/ios/last.txt\n" + child +
      test::shellQuoted("case \"$1\" in */last.txt) chattr +i \"$1\";; esac") + changed + same +
      "chattr -i site/ios/last.txt\n" + child +
      test::shellQuoted(
          "case \"$1\" in */last.txt) chattr +i \"$1\" "
          "site/ios/zarbuto-20170315.db;; esac") +
      changed + same + "chattr -i site/ios/last.txt site/ios/zarbuto-20170315.db\n";
  const test::ProgramResult result = run(
      "/usr/bin/unshare", {"--mount", "--propagation", "private", "--", "/bin/sh", "-c", script});
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  if (result.out.starts_with("skip: ")) GTEST_SKIP() << result.out << result.err;
  // Each case: what stopped it (after what --force warns of), the status, the guide served and
  // the site's files.
  const std::string listing = "site/ios:\nlast.txt\nu2\nzarbuto-20170315.db\n\nsite/ios/u2:\n";
  std::vector<std::string> cases;
  for (size_t start = 0, end; (end = result.out.find("site/ios/u2:\n", start)) != std::string::npos;
       start = end + 13) {
    cases.push_back(result.out.substr(start, end + 13 - start));
  }
  ASSERT_EQ(cases.size(), 4u) << result.out;
  const std::string cannot = "zarbuto-guide: cannot write site/ios/last.txt: ";
  EXPECT_THAT(cases[0], HasSubstr(cannot +
                                  "Device or resource busy (a mount point)\nstatus 1\n"
                                  "the guide served\n" +
                                  listing));
  EXPECT_THAT(cases[1], HasSubstr(cannot +
                                  "Operation not permitted (immutable)\nstatus 1\n"
                                  "the guide served\n" +
                                  listing));
  EXPECT_THAT(cases[2], HasSubstr(cannot + "Operation not permitted\nstatus 1\nthe guide served\n" +
                                  listing));
  EXPECT_THAT(cases[3], HasSubstr(cannot +
                                  "Operation not permitted; cannot put back the former "
                                  "site/ios/zarbuto-20170315.db: Operation not permitted\n"
                                  "status 1\nanother guide\n" +
                                  listing));
  EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
}

// What "PRAGMA quick_check" says of the database file at `path`, read with `key` (empty: a plain
// file).
std::string quickCheck(const std::string& path, const std::string& key) {
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return "cannot open";
  std::string check = "cannot read";
  queue->inDatabase([&](platform::Database& db) {
    if (!key.empty() && !db.setKey(key)) return;
    if (auto rows = db.executeQuery("PRAGMA quick_check"); rows && rows->next()) {
      check = rows->stringForColumn(0).value_or("");
    }
  });
  queue->close();
  return check;
}

// Many runs at once over shared folders and one temporary folder, as on a build server:
// archives, patches (each checked on a copy of the guide it starts from, in the temporary
// folder), patched guides and synthetic guides, many runs writing each file, and sites published
// at once. Every run goes through and removes nothing (no run takes another's live scratch folder
// for an ended run's), and what is left is the outputs alone, whole. ZARBUTO_STRESS_RUNS sets
// the runs of each kind (6 by default, 30 runs at once, to keep the suite short).
TEST_F(PublishingFaultsTest, ManyRunsAtOnceAllGoThroughAndLeaveOnlyTheirOutputs) {
  int runs = 6;
  if (const char* asked = std::getenv("ZARBUTO_STRESS_RUNS")) runs = std::max(1, std::atoi(asked));
  const std::string g = file("zarbuto-20170301.db");
  const std::string p = file("update-20170301-20170315.db");
  const std::string shared = files_.file("shared");
  for (const char* folder : {"archives", "patches", "patched", "guides", "sites"}) {
    fs::create_directories(shared + "/" + folder);
  }
  std::vector<std::vector<std::string>> commands;
  for (int i = 0; i < runs; ++i) {
    commands.push_back({"archive", p, shared + "/archives"});
    commands.push_back({"patch", "20170301", "20170315", shared + "/patches", "--from", g,
                        "--statement", kRename});
    commands.push_back({"apply", g, p, shared + "/patched"});
    commands.push_back({"synthetic", "5", shared + "/guides"});
    commands.push_back({"publish", file("zarbuto-20170315.db"),
                        shared + "/sites/" + std::to_string(i), "--base-url", "http://127.0.0.1:1",
                        "--patch", p, "--from", g});
  }
  std::vector<test::ProgramResult> results(commands.size());
  {
    std::vector<std::thread> running;
    for (size_t i = 0; i < commands.size(); ++i) {
      running.emplace_back([&, i] { results[i] = run("zarbuto-guide", commands[i]); });
    }
    for (std::thread& each : running) each.join();
  }
  for (size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].front() + " " + std::to_string(i));
    EXPECT_EQ(results[i].exitCode, 0) << results[i].err;
    EXPECT_EQ(results[i].err, "");
    EXPECT_THAT(results[i].out, Not(HasSubstr("removed")));
  }
  std::vector<std::string> expected = {"archives/", "archives/update-20170301-20170315.zip",
                                       "guides/",   "guides/zarbuto-20170301.db",
                                       "patched/",  "patched/zarbuto-20170315.db",
                                       "patches/",  "patches/update-20170301-20170315.db",
                                       "sites/"};
  for (int i = 0; i < runs; ++i) {
    const std::string site = "sites/" + std::to_string(i);
    for (const char* name : {"/", "/ios/", "/ios/last.txt", "/ios/u2/",
                             "/ios/u2/update-20170301-20170315.zip", "/ios/zarbuto-20170315.db"}) {
      expected.push_back(site + name);
    }
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entriesUnder(shared), expected);
  EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  EXPECT_EQ(quickCheck(shared + "/guides/zarbuto-20170301.db", test::kTestGuideKey), "ok");
  EXPECT_EQ(quickCheck(shared + "/patched/zarbuto-20170315.db", test::kTestGuideKey), "ok");
  EXPECT_EQ(quickCheck(shared + "/patches/update-20170301-20170315.db", ""), "ok");
  EXPECT_EQ(quickCheck(shared + "/sites/0/ios/zarbuto-20170315.db", test::kTestGuideKey), "ok");
}

// A shell command's status (0 when it went well).
int shellStatus(const std::string& command) {
  test::ProgramRun run;
  run.path = "/bin/sh";
  run.args = {"-c", command};
  return test::runProgram(run).exitCode;
}

// The access ACL of the file at `path` as getfacl writes it, on one line without its effective
// rights ("user::rw-,user:4300:r-x,group::r-x,mask::r--,other::---").
std::string aclOf(const std::string& path) {
  test::ProgramRun run;
  run.path = "/bin/sh";
  run.args = {"-c", "getfacl --omit-header --no-effective \"$0\" | grep -v '^$' | paste -sd,",
              path};
  std::string text = test::runProgram(run).out;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Whether the user `uid` (with no group of its own) can read the file at `path`: only a run as
// root can tell, by reading it as that user.
std::optional<bool> readableBy(uid_t uid, const std::string& path) {
  if (::geteuid() != 0) return std::nullopt;
  test::ProgramRun run;
  run.path = "/usr/bin/setpriv";
  const std::string id = std::to_string(uid);
  run.args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", "/bin/cat", path};
  return test::runProgram(run).exitCode == 0;
}

// A site that a web server running as user 4300 reads through ACLs: the site's folder gives it
// read access by default ("setfacl -d -m u:4300:rx,g::rx,o::-"). Whatever the publisher's umask,
// every file new to the site takes what that default gives, as cp gives it (a file made with
// mode 0666: the mask r--), so 4300 reads it and others (4301) do not; a file replaced keeps
// its own ACL (an entry given to last.txt alone stays). In a folder without a default ACL, a file
// new to the site is as readable as last.txt, its ACL included. (Read as the users themselves
// where the test runs as root; the ACLs as getfacl writes them everywhere.)
TEST_F(PublishingFaultsTest, ASiteUnderACLsStaysReadableToWhoReadIt) {
  const std::string site = files_.file("acl-site");
  fs::create_directories(site);
  if (shellStatus("setfacl -m u:4300:rx " + test::shellQuoted(site)) != 0) {
    GTEST_SKIP() << "the test's file system keeps no ACLs (setfacl failed), or setfacl is missing";
  }
  fs::permissions(files_.path(), fs::perms(0755));  // other users reach the sites
  ASSERT_EQ(shellStatus("chmod 750 " + test::shellQuoted(site) + " && setfacl -m u:4300:rx " +
                        test::shellQuoted(site) + " && setfacl -d -m u:4300:rx,g::rx,o::- " +
                        test::shellQuoted(site)),
            0);
  const auto umasked = [&](const std::string& mask, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-c", "umask " + mask + " && exec \"$0\" \"$@\"",
                                    test::binaryDir() + "/bin/zarbuto-guide"};
    all.insert(all.end(), args.begin(), args.end());
    return run("/bin/sh", all);
  };
  const std::string url = "http://127.0.0.1:1";
  const std::string given = "user::rw-,user:4300:r-x,group::r-x,mask::r--,other::---";
  const auto readable = [&](const std::string& path, bool byServer) {
    SCOPED_TRACE(path);
    EXPECT_EQ(readableBy(4300, path).value_or(byServer), byServer);
    EXPECT_EQ(readableBy(4301, path).value_or(false), false);
  };

  ASSERT_EQ(
      umasked("077", {"publish", file("zarbuto-20170301.db"), site, "--base-url", url}).exitCode,
      0);
  for (const char* name : {"ios/last.txt", "ios/zarbuto-20170301.db"}) {
    EXPECT_EQ(aclOf(site + "/" + name), given) << name;
    readable(site + "/" + name, true);
  }
  const test::ProgramResult later =
      umasked("022", {"publish", file("zarbuto-20170315.db"), site, "--base-url", url, "--patch",
                      file("update-20170301-20170315.db"), "--from", file("zarbuto-20170301.db")});
  ASSERT_EQ(later.exitCode, 0) << later.err;
  for (const char* name :
       {"ios/last.txt", "ios/zarbuto-20170315.db", "ios/u2/update-20170301-20170315.zip"}) {
    EXPECT_EQ(aclOf(site + "/" + name), given) << name;
    readable(site + "/" + name, true);
  }
  EXPECT_EQ(aclOf(site + "/ios/u2"),
            "user::rwx,user:4300:r-x,group::r-x,mask::r-x,other::---,default:user::rwx,"
            "default:user:4300:r-x,default:group::r-x,default:mask::r-x,default:other::---");

  // An entry given to last.txt alone stays with it.
  ASSERT_EQ(shellStatus("setfacl -m u:4302:x " + test::shellQuoted(site) + " " +
                        test::shellQuoted(site + "/ios") + " && setfacl -m u:4302:r " +
                        test::shellQuoted(site + "/ios/last.txt")),
            0);
  const std::string kept = aclOf(site + "/ios/last.txt");
  EXPECT_THAT(kept, HasSubstr("user:4302:r--"));
  ASSERT_EQ(
      umasked("077", {"publish", file("zarbuto-20170315.db"), site, "--base-url", url}).exitCode,
      0);
  EXPECT_EQ(aclOf(site + "/ios/last.txt"), kept);
  EXPECT_EQ(readableBy(4302, site + "/ios/last.txt").value_or(true), true);

  // Without a default ACL: a new file is as readable as last.txt, ACL and all.
  const std::string plain = files_.file("plain-site");
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), plain).exitCode, 0);
  ASSERT_EQ(shellStatus("chmod 711 " + test::shellQuoted(plain) + " " +
                        test::shellQuoted(plain + "/ios") + " && chmod 600 " +
                        test::shellQuoted(plain + "/ios/last.txt") + " && setfacl -m u:4303:r " +
                        test::shellQuoted(plain + "/ios/last.txt")),
            0);
  ASSERT_EQ(
      umasked("077", {"publish", file("zarbuto-20170315.db"), plain, "--base-url", url}).exitCode,
      0);
  EXPECT_EQ(aclOf(plain + "/ios/zarbuto-20170315.db"),
            "user::rw-,user:4303:r--,group::---,mask::r--,other::---");
  EXPECT_EQ(readableBy(4303, plain + "/ios/zarbuto-20170315.db").value_or(true), true);
}

// last.txt hard-linked into a mirror's folder: the publish replaces the site's file and says
// that the mirror's name still names the former one.
TEST_F(PublishingFaultsTest, AReplacedFileWithOtherLinksIsSaid) {
  const std::string site = files_.file("linked-site");
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), site).exitCode, 0);
  const std::string mirror = files_.file("mirror");
  fs::create_directories(mirror);
  fs::create_hard_link(site + "/ios/last.txt", mirror + "/last.txt");
  const std::string before = test::fileContents(mirror + "/last.txt");
  const test::ProgramResult published = publish(file("zarbuto-20170315.db"), site);
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_EQ(published.err, "zarbuto-guide: warning: " + site +
                               "/ios/last.txt had 1 other hard link (another name of the same "
                               "file, such as a mirror's copy): it still names the former file, "
                               "not the one written\n");
  EXPECT_EQ(test::fileContents(mirror + "/last.txt"), before);
  EXPECT_THAT(test::fileContents(site + "/ios/last.txt"), testing::StartsWith("20170315|"));
}

// Two sites whose ios is one folder (a link in each): a run that holds that folder (here the
// test, as a run publishing the other site holds it) keeps a publish of either site out, however
// the folder is reached; the site is as it was.
TEST_F(PublishingFaultsTest, SitesThatShareAFolderArePublishedOneAtATime) {
  const std::string shared = files_.file("shared-ios");
  fs::create_directories(shared);
  const std::string first = files_.file("first-site");
  const std::string second = files_.file("second-site");
  for (const std::string& site : {first, second}) {
    fs::create_directories(site);
    fs::create_directory_symlink(shared, site + "/ios");
  }
  ASSERT_EQ(publish(file("zarbuto-20170301.db"), first).exitCode, 0);
  const std::vector<std::string> before = entriesUnder(shared);
  const std::string info = test::fileContents(shared + "/last.txt");
  {
    const guide::FolderLock held(first + "/ios");
    ASSERT_TRUE(held.held()) << held.error();
    const test::ProgramResult waiting = publish(file("zarbuto-20170315.db"), second);
    EXPECT_EQ(waiting.exitCode, 1);
    EXPECT_EQ(waiting.err, "zarbuto-guide: another run is publishing into " + second +
                               "/ios (it holds the folder's lock): nothing is published\n");
    EXPECT_EQ(entriesUnder(shared), before);
    EXPECT_EQ(test::fileContents(shared + "/last.txt"), info);
  }
  const test::ProgramResult published = publish(file("zarbuto-20170315.db"), second);
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_THAT(test::fileContents(shared + "/last.txt"), testing::StartsWith("20170315|"));
}

// The bytes of every file under a folder, by path: what a site serves.
std::map<std::string, std::string> contentsUnder(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const std::string& name : filesUnder(folder)) {
    contents[name] = test::fileContents(folder + "/" + name);
  }
  return contents;
}

// A guide forced over the served one of its date (other data): the archives that led to the
// former guide go, or are made anew when the run has their patch, and the run names those that
// go. A SIGINT at each of its moves (the archives taken away, the guide, the archives, last.txt)
// leaves the site exactly as it served: what moved is put back.
TEST_F(PublishingFaultsTest, AForcedGuideOfAServedDateTakesTheArchivesOfTheFormerOne) {
  const std::string site = files_.file("forced-site");
  guide::GuideDescription sample =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  sample.setVersionDate("20170310");
  ASSERT_TRUE(guide::buildGuide(sample, file("zarbuto-20170310.db"), test::kTestGuideKey));
  const std::string date = "UPDATE extras SET val='20170315' WHERE key='version_date'";
  ASSERT_TRUE(guide::buildPatch(std::vector<std::string>{kRename, date},
                                file("update-20170310-20170315.db")));
  const test::ProgramResult first = publish(
      file("zarbuto-20170315.db"), site,
      {"--patch", file("update-20170301-20170315.db"), "--from", file("zarbuto-20170301.db"),
       "--patch", file("update-20170310-20170315.db"), "--from", file("zarbuto-20170310.db")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Another guide of 15 March, and the patch from 1 March that leads to it.
  const std::string otherRename = "UPDATE restaurants SET name='El Cocinero' WHERE id=1";
  sample.setVersionDate("20170315");
  sample.extraStatements = {otherRename};
  ASSERT_TRUE(guide::buildGuide(sample, file("other/zarbuto-20170315.db"), test::kTestGuideKey));
  ASSERT_TRUE(guide::buildPatch(std::vector<std::string>{otherRename, date},
                                file("other/update-20170301-20170315.db")));
  const std::vector<std::string> forced = {"publish",
                                           file("other/zarbuto-20170315.db"),
                                           site,
                                           "--base-url",
                                           "http://127.0.0.1:1",
                                           "--patch",
                                           file("other/update-20170301-20170315.db"),
                                           "--from",
                                           file("zarbuto-20170301.db"),
                                           "--force"};
  const std::map<std::string, std::string> served = contentsUnder(site);
  const test::ProgramResult steps = toolCutAt(SIGINT, 0, forced);
  ASSERT_EQ(steps.exitCode, 0) << steps.err;
  // Every move step, cut by SIGINT, leaves the site as it served.
  // (The counting run prints each step as "N WHAT PATH".)
  std::vector<long> moves;
  std::istringstream lines(steps.err);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    long number = 0;
    std::string what;
    if (words >> number >> what && what == "move") moves.push_back(number);
  }
  // The steps were counted on the copy the counting run left: start again from the site served.
  fs::remove_all(site);
  for (const auto& [name, bytes] : served) {
    fs::create_directories(fs::path(site + "/" + name).parent_path());
    std::ofstream(site + "/" + name, std::ios::binary) << bytes;
  }
  // Both archives of the date away, then the guide, the archive made anew and last.txt.
  ASSERT_EQ(moves.size(), 5u) << steps.err;
  for (long cut : moves) {
    SCOPED_TRACE("SIGINT at step " + std::to_string(cut));
    const test::ProgramResult interrupted = toolCutAt(SIGINT, cut, forced);
    EXPECT_EQ(interrupted.signal, SIGINT) << interrupted.err;
    EXPECT_EQ(contentsUnder(site), served);
    EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  }
  const test::ProgramResult published = run("zarbuto-guide", forced);
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_EQ(published.out,
            "removed " + site +
                "/ios/u2/update-20170310-20170315.zip: it led to the guide the site held under "
                "that date before, not to this one\nwrote " +
                site + "/ios/zarbuto-20170315.db\nwrote " + site +
                "/ios/u2/update-20170301-20170315.zip\nwrote " + site + "/ios/last.txt\n");
  EXPECT_EQ(filesUnder(site),
            (std::vector<std::string>{"ios/last.txt", "ios/u2/update-20170301-20170315.zip",
                                      "ios/zarbuto-20170315.db"}));
  EXPECT_NE(test::fileContents(site + "/ios/u2/update-20170301-20170315.zip"),
            served.at("ios/u2/update-20170301-20170315.zip"));
}

// A run started with SIGHUP ignored (nohup, then the terminal closes) or SIGINT ignored (a job
// the shell started in the background, then Ctrl-C in that terminal): the signal, sent at a step
// of its work, stays ignored, and the publish goes through.
TEST_F(PublishingFaultsTest, ASignalInheritedAsIgnoredStaysIgnored) {
  for (const int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string site = files_.file("ignoring-" + std::to_string(signal));
    const std::string child = test::binaryDir() + "/bin/publish_kill_child";
    const test::ProgramResult result =
        run("/bin/sh", {"-c", "trap '' " + std::to_string(signal) + " && exec \"$@\"", "sh", child,
                        "--tool", std::to_string(signal), "3", "publish",
                        file("zarbuto-20170315.db"), site, "--base-url", "http://127.0.0.1:1"});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "wrote " + site + "/ios/zarbuto-20170315.db\nwrote " + site + "/ios/last.txt\n");
    EXPECT_THAT(test::fileContents(site + "/ios/last.txt"), testing::StartsWith("20170315|"));
    EXPECT_EQ(entriesUnder(temporary_), std::vector<std::string>{});
  }
}

}  // namespace
