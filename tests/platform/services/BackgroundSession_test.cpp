// Background sessions across restarts of the program. A restart here is what the end of the
// process leaves behind: every session ends where it is (the test reset), memory is forgotten,
// and only the data container stays.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerEnd.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/NSURLSession.h"
#include "support/Gate.h"
#include "support/RecordingSessionDelegate.h"
#include "support/ScopedContainer.h"
#include "support/TestHTTPServer.h"

namespace platform {
namespace {

using test::TestHTTPServer;
using Lines = std::vector<std::string>;

constexpr const char* kIdentifier = "com.zarbuto.Zarbuto.test_download";

std::string bytes(size_t count) {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>('A' + (i * 13 + i / 509) % 26);
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

NSURL url(const std::string& text) {
  return *NSURL::URLWithString(text);
}

class BackgroundSessionTest : public testing::Test {
 protected:
  // A fresh background session with a fresh delegate, as a new run of the program makes it.
  std::shared_ptr<NSURLSession> startProgram() {
    delegate_ = std::make_shared<test::RecordingSessionDelegate>();
    return NSURLSession::sessionWithConfiguration(
        NSURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(kIdentifier),
        delegate_);
  }
  // Ends the program where it is; the container stays.
  void endProgram() {
    resetForTests();
    setContainerHome(container_.home());
  }

  // The tasks the session lists, as "identifier description state".
  Lines listing(NSURLSession& session) {
    testsupport::Gate answered;
    Lines out;
    session.getTasksWithCompletionHandler([&](const NSURLSession::TaskList&,
                                              const NSURLSession::TaskList&,
                                              const NSURLSession::TaskList& downloads) {
      for (const auto& task : downloads) {
        out.push_back(std::to_string(task->taskIdentifier()) + " " + task->taskDescription() + " " +
                      std::to_string(static_cast<int>(task->state())));
      }
      answered.open();
    });
    EXPECT_TRUE(answered.wait());
    return out;
  }

  test::ScopedContainer container_;
  TestHTTPServer server_;
  std::shared_ptr<test::RecordingSessionDelegate> delegate_;
};

// A download killed half-way continues after the bytes it had, or starts again when the server
// cannot continue them; either way the app gets the whole file once.
TEST_F(BackgroundSessionTest, ARunningDownloadResumesInTheNextRun) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
    bool announceLength;
    std::string secondRequest;
  };
  const std::vector<Case> cases = {
      {"entity tag", {{"ETag", "\"v1\""}}, true, "GET /guide.db Range: bytes=100000-"},
      {"modification date",
       {{"Last-Modified", "Wed, 15 Mar 2017 10:00:00 GMT"}},
       true,
       "GET /guide.db Range: bytes=100000-"},
      {"no validator", {}, true, "GET /guide.db"},
      {"range ignored", {{"ETag", "\"v1\""}}, false, "GET /guide.db Range: bytes=100000-"},
  };
  const std::string body = bytes(300'000);
  for (const Case& c : cases) {
    TestHTTPServer server;
    TestHTTPServer::Answer answer;
    answer.body = body;
    answer.headers = c.headers;
    answer.announceLength = c.announceLength;
    answer.holdAfter = 100'000;
    server.route("/guide.db", answer);

    auto session = startProgram();
    auto task = session->downloadTaskWithURL(url(server.url("/guide.db")));
    task->setTaskDescription("DownloadingDB");
    task->resume();
    ASSERT_TRUE(delegate_->waitForWritten(100'000)) << c.name;
    const uint64_t identifier = task->taskIdentifier();
    session.reset();
    task.reset();
    endProgram();
    server.release();

    session = startProgram();
    ASSERT_TRUE(delegate_->waitFor("events delivered")) << c.name;
    EXPECT_EQ(delegate_->history(), (Lines{"file 300000 bytes", "complete", "events delivered"}))
        << c.name;
    EXPECT_TRUE(delegate_->file(identifier) == body) << c.name;  // (no dump of 300 KB)
    EXPECT_EQ(server.requests(), (Lines{"GET /guide.db", c.secondRequest})) << c.name;
    EXPECT_TRUE(BackgroundTransferStore(kIdentifier).records().empty()) << c.name;
    session.reset();
    endProgram();
  }
}

TEST_F(BackgroundSessionTest, EventsOfADownloadThatFinishedUnreportedComeInTheNextRun) {
  server_.route("/guide.db", 200, bytes(50'000));
  auto session = startProgram();
  NSURLSession::setDeliveriesHeldForTests(true);
  auto task = session->downloadTaskWithURL(url(server_.url("/guide.db")));
  task->setTaskDescription("DownloadingDB");
  task->resume();
  // Finished and stored, never reported: the program ends first.
  for (int i = 0; i < 2000; ++i) {
    auto record = BackgroundTransferStore(kIdentifier).record(task->taskIdentifier());
    if (record && record->state == BackgroundTransferStore::State::completed) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(delegate_->history().empty());
  session.reset();
  endProgram();

  session = startProgram();
  ASSERT_TRUE(delegate_->waitFor("events delivered"));
  EXPECT_EQ(delegate_->history(), (Lines{"file 50000 bytes", "complete", "events delivered"}));
  EXPECT_EQ(server_.requestCount("/guide.db"), 1u);
  EXPECT_TRUE(BackgroundTransferStore(kIdentifier).records().empty());
}

// The end of the workers while the delegate holds a downloaded file waits for the delegate, and
// delivers nothing more. The next run delivers the file again when the delegate left it where it
// was; a file the delegate took (moved into place) was delivered, and its task is forgotten.
TEST_F(BackgroundSessionTest, ADeliveryTheEndCutsShortIsMadeAgainUnlessItsFileWasTaken) {
  server_.route("/guide.db", 200, bytes(50'000));
  for (const bool taken : {false, true}) {
    const std::string name = taken ? "taken" : "left";
    auto session = startProgram();
    testsupport::Gate holding;
    std::mutex mutex;
    Lines order;
    delegate_->onFile = [&](const std::string& location) {
      holding.open();
      sleepForTimeInterval(3600);  // the delegate's long work, until the end lets it go
      if (taken) std::filesystem::rename(location, documentsPath() + "/taken.db");
      std::lock_guard lock(mutex);
      order.push_back("delegate returned");
    };
    auto task = session->downloadTaskWithURL(url(server_.url("/guide.db")));
    task->setTaskDescription("DownloadingDB");
    task->resume();
    ASSERT_TRUE(holding.wait()) << name;
    endWorkers();
    {
      std::lock_guard lock(mutex);
      order.push_back("end returned");
    }
    EXPECT_EQ(order, (Lines{"delegate returned", "end returned"})) << name;
    EXPECT_EQ(delegate_->history(), (Lines{taken ? "file 0 bytes" : "file 50000 bytes"})) << name;
    session.reset();
    task.reset();
    endProgram();

    session = startProgram();
    if (taken) {
      EXPECT_TRUE(listing(*session).empty()) << name;
      EXPECT_TRUE(delegate_->history().empty()) << name;
    } else {
      ASSERT_TRUE(delegate_->waitFor("events delivered")) << name;
      EXPECT_EQ(delegate_->history(), (Lines{"file 50000 bytes", "complete", "events delivered"}))
          << name;
    }
    EXPECT_TRUE(BackgroundTransferStore(kIdentifier).records().empty()) << name;
    EXPECT_EQ(server_.requestCount("/guide.db"), taken ? 2u : 1u) << name;
    session.reset();
    endProgram();
  }
}

TEST_F(BackgroundSessionTest, SuspendedAndCancelledTasksAfterARestart) {
  server_.route("/guide.db", 200, "guide");
  auto session = startProgram();
  auto waiting = session->downloadTaskWithURL(url(server_.url("/guide.db")));
  waiting->setTaskDescription("DownloadingPatch");
  auto cancelled = session->downloadTaskWithURL(url(server_.url("/guide.db")));
  cancelled->cancel();
  ASSERT_TRUE(delegate_->waitForCompletions(1));
  const uint64_t first = waiting->taskIdentifier();
  session.reset();
  waiting.reset();
  cancelled.reset();
  endProgram();

  session = startProgram();
  // Only the suspended task is left, with its description; identifiers are never reused.
  EXPECT_EQ(listing(*session), (Lines{std::to_string(first) + " DownloadingPatch 1"}));
  auto fresh = session->downloadTaskWithURL(url(server_.url("/guide.db")));
  EXPECT_GT(fresh->taskIdentifier(), first + 1);
  EXPECT_THROW(
      NSURLSession::sessionWithConfiguration(
          NSURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(kIdentifier),
          nullptr),
      std::logic_error);
  EXPECT_THROW(session->dataTaskWithRequest(NSURLRequest(url(server_.url("/guide.db")))),
               std::logic_error);
}

// A list that does not read (here a NUL byte, which the checks before parsing refuse) is dropped
// with the files of its tasks, in one console line; the session starts empty and works.
TEST_F(BackgroundSessionTest, AnUnreadableListIsDroppedWithOneLine) {
  const std::string folder = BackgroundTransferStore(kIdentifier).folder();
  const std::string list = folder + "/tasks.plist";
  for (const std::string& junk :
       {std::string("<string>\0</string>", 18), std::string("bplist00"), std::string("<plist>")}) {
    writeFile(list, junk);
    writeFile(folder + "/4.part", "half");
    LogCapture console;
    EXPECT_TRUE(BackgroundTransferStore(kIdentifier).records().empty());
    EXPECT_EQ(console.lines(), (Lines{"Background session list " + list +
                                      " cannot be read; it is dropped with its tasks"}));
    EXPECT_FALSE(std::filesystem::exists(list));
    EXPECT_FALSE(std::filesystem::exists(folder + "/4.part"));
  }
  LogCapture console;
  auto session = startProgram();
  EXPECT_TRUE(listing(*session).empty());
  session->downloadTaskWithURL(url(server_.url("/guide.db")));
  EXPECT_EQ(BackgroundTransferStore(kIdentifier).records().size(), 1u);
  EXPECT_TRUE(console.lines().empty());
}

}  // namespace
}  // namespace platform
