/*
 * Exercises URL sessions end to end against local HTTP and HTTPS test servers. Each test builds a
 * session whose delegate records events as short lines. It starts data or download tasks and waits
 * on the delegate for completions, counted cumulatively by completions_. Failures must end a task
 * exactly once with the platform's NSURLErrorDomain codes. The tests also cover redirects across
 * schemes, time-outs on the manually advanced process clock, the simulated name server and network
 * state, cancellation, task listing and session invalidation.
 */
#include "platform/services/NSURLSession.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/LocalHostNames.h"
#include "platform/services/NSURLError.h"
#include "platform/services/NetworkConditions.h"
#include "support/Gate.h"
#include "support/RecordingSessionDelegate.h"
#include "support/ScopedContainer.h"
#include "support/TestHTTPServer.h"

namespace platform {
namespace {

using test::TestHTTPServer;
using Lines = std::vector<std::string>;

// Builds deterministic lowercase text whose pattern shifts every 251 bytes, so a misplaced chunk
// shows up. For example, i=1 gives 'h', and i=251 gives (1757+1)%26=16, which is 'q' rather than
// the 'p' a plain 7-step pattern would give.
std::string sessionBytes(size_t count) {
  std::string out(count, '\0');
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return out;
}

NSURL sessionUrl(const std::string& text) {
  return *NSURL::URLWithString(text);
}

class NSURLSessionTest : public testing::Test {
 protected:
  std::shared_ptr<NSURLSession> makeSession(
      NSURLSessionConfiguration configuration =
          NSURLSessionConfiguration::ephemeralSessionConfiguration()) {
    // Every session shares the fixture's recording delegate, which each test reads afterwards.
    return NSURLSession::sessionWithConfiguration(configuration, delegate_);
  }

  // Starts a download and waits for its end.
  std::shared_ptr<NSURLSessionTask> download(NSURLSession& session, const std::string& address) {
    auto task = session.downloadTaskWithURL(sessionUrl(address));
    task->resume();
    // completions_ counts every completion this delegate has seen, so each call waits for exactly
    // one more than before.
    EXPECT_TRUE(delegate_->waitForCompletions(++completions_));
    return task;
  }

  test::ScopedContainer container_;
  TestHTTPServer server_;
  std::shared_ptr<test::RecordingSessionDelegate> delegate_ =
      std::make_shared<test::RecordingSessionDelegate>();
  size_t completions_ = 0;
};

TEST_F(NSURLSessionTest, DataTaskHandsTheAnswerAndItsBodyToTheDelegate) {
  // The body is 42 bytes, which is the count checked below.
  server_.route("/ios/last.txt", 200, "20170315|http://h/ios/zarbuto-20170315.db\n");
  auto session = makeSession();
  auto task = session->dataTaskWithRequest(NSURLRequest(sessionUrl(server_.url("/ios/last.txt"))));
  // A new task does nothing until it is resumed.
  EXPECT_EQ(task->state(), NSURLSessionTaskState::suspended);
  task->resume();
  ASSERT_TRUE(delegate_->waitForCompletions(1));
  // A data task gets its response before completing, while the body is collected separately
  // through data().
  EXPECT_EQ(delegate_->history(), (Lines{"response 200", "complete"}));
  EXPECT_EQ(delegate_->data(), "20170315|http://h/ios/zarbuto-20170315.db\n");
  EXPECT_EQ(task->state(), NSURLSessionTaskState::completed);
  EXPECT_EQ(task->response()->statusCode, 200);
  EXPECT_EQ(task->countOfBytesReceived(), 42);
  EXPECT_EQ(server_.requests(), (Lines{"GET /ios/last.txt"}));
}

TEST_F(NSURLSessionTest, DownloadStreamsTheBodyToAFileWithProgress) {
  struct Case {
    const char* name;
    bool announceLength;
    int status;
    std::string lastWrite;
  };
  const std::string body = sessionBytes(300'000);
  for (const Case& c :
       {Case{"announced", true, 200, "300000/300000"}, Case{"chunked", false, 200, "300000/-1"},
        Case{"error page", true, 404, "300000/300000"}}) {
    TestHTTPServer::Answer answer;
    answer.status = c.status;
    answer.body = body;
    answer.announceLength = c.announceLength;
    server_.route("/guide.db", answer);
    // Each case gets a fresh delegate and counter, so history and writes describe only this case.
    delegate_ = std::make_shared<test::RecordingSessionDelegate>();
    completions_ = 0;
    auto session = makeSession();
    auto task = download(*session, server_.url("/guide.db"));
    // The status is no error: the body is delivered as the file, whatever the status.
    EXPECT_EQ(delegate_->history(), (Lines{"file 300000 bytes", "complete"})) << c.name;
    // Comparing with == keeps a failure from printing 300000 bytes twice.
    EXPECT_TRUE(delegate_->file(task->taskIdentifier()) == body) << c.name;
    EXPECT_EQ(task->response()->statusCode, c.status) << c.name;
    ASSERT_FALSE(delegate_->writes().empty());
    // The last progress line is "written/expected". The expected total is -1 when no length is
    // announced, as in the chunked case.
    EXPECT_EQ(delegate_->writes().back(), c.lastWrite) << c.name;
    EXPECT_EQ(delegate_->writtenSum(), 300'000) << c.name;
  }
}

// A transfer that starts over TLS never goes on in the clear; the other way is fine.
TEST_F(NSURLSessionTest, ARedirectFromHttpsToHttpIsRefused) {
  TestHTTPServer tls(TestHTTPServer::Scheme::https);
  // Trusts this server's certificate, so the TLS legs succeed.
  setTrustedCertificatesForTests(tls.certificatePath());
  tls.route("/guide.db", 200, "secure");
  tls.redirect("/moved", tls.url("/guide.db"));
  tls.redirect("/to-http", server_.url("/guide.db"));
  server_.route("/guide.db", 200, "plain");
  server_.redirect("/to-https", tls.url("/guide.db"));
  struct Case {
    std::string address;
    std::string completion;
  };
  const std::vector<Case> cases = {
      {tls.url("/guide.db"), "complete"},
      {tls.url("/moved"), "complete"},
      {server_.url("/to-https"), "complete"},
      {tls.url("/to-http"), "complete -1002 unsupported URL"},
      // The scheme is the one the transfer reads, however the address is written.
      {"HTTPS" + tls.url("/to-http").substr(5), "complete -1002 unsupported URL"},
      {"https:/" + tls.url("/to-http").substr(8), "complete -1002 unsupported URL"},
      {"https:///" + tls.url("/to-http").substr(8), "complete -1002 unsupported URL"},
      {"https:/" + tls.url("/guide.db").substr(8), "complete"},
  };
  auto session = makeSession();
  for (const Case& c : cases) {
    download(*session, c.address);
    EXPECT_EQ(delegate_->history().back(), c.completion) << c.address;
  }
  // The plain server saw only the one request that itself redirected to TLS.
  EXPECT_EQ(server_.requests(), Lines{"GET /to-https"});  // nothing reached the plain server
}

TEST_F(NSURLSessionTest, FailuresEndTasksWithThePlatformsCodes) {
  TestHTTPServer::Answer truncated;
  truncated.body = sessionBytes(200'000);
  // The server drops the connection after 70000 of the 200000 bytes, which ends the task with
  // -1005.
  truncated.dropAfter = 70'000;
  server_.route("/truncated", truncated);
  server_.redirect("/to-ftp", "ftp://127.0.0.1/guide.db");
  // A route that redirects to itself ends the task with -1007.
  server_.redirect("/loop", "/loop");
  // No certificate is trusted for this server here, so the transfer ends with -1202.
  TestHTTPServer tls(TestHTTPServer::Scheme::https);
  tls.route("/guide.db", 200, "guide");
  struct Case {
    std::string address;
    std::string completion;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:" + std::to_string(TestHTTPServer::closedPort()) + "/guide.db",
       "complete -1004 Could not connect to the server."},
      {server_.url("/truncated"), "complete -1005 The network connection was lost."},
      {server_.url("/to-ftp"), "complete -1002 unsupported URL"},
      {"ftp://127.0.0.1/guide.db", "complete -1002 unsupported URL"},
      // No scheme is guessed.
      {"127.0.0.1/guide.db", "complete -1000 bad URL"},
      {server_.url("/loop"), "complete -1007 too many HTTP redirects"},
      {tls.url("/guide.db"), "complete -1202 The certificate for this server is invalid."},
  };
  auto session = makeSession();
  for (const Case& c : cases) {
    auto task = download(*session, c.address);
    EXPECT_EQ(delegate_->history().back(), c.completion) << c.address;
    // Skipping the 9 characters of "complete " leaves the signed code at the front, for example
    // -1004, which stoi reads.
    EXPECT_EQ(task->error()->code, std::stoi(c.completion.substr(9))) << c.address;
    EXPECT_EQ(task->error()->domain, kNSURLErrorDomain);
  }
  // No file was handed over for any of them.
  for (const std::string& line : delegate_->history()) EXPECT_FALSE(line.starts_with("file"));
}

TEST_F(NSURLSessionTest, ARedirectWithinHTTPIsFollowed) {
  server_.route("/ios/zarbuto-20170315.db", 200, "guide");
  server_.redirect("/old", server_.url("/ios/zarbuto-20170315.db"), 301);
  auto session = makeSession();
  auto task = download(*session, server_.url("/old"));
  EXPECT_EQ(delegate_->file(task->taskIdentifier()), "guide");
  // The response reports the final address after the 301, not the one requested.
  EXPECT_EQ(task->response()->URL, server_.url("/ios/zarbuto-20170315.db"));
}

TEST_F(NSURLSessionTest, ASilentServerTimesOutOnTheProcessClock) {
  TestHTTPServer::Answer slow;
  slow.body = sessionBytes(100'000);
  // The server sends 10000 bytes and then goes quiet.
  slow.holdAfter = 10'000;
  server_.route("/slow", slow);
  auto session = makeSession();
  NSURLRequest request(sessionUrl(server_.url("/slow")),
                       NSURLRequestCachePolicy::reloadIgnoringLocalCacheData, 30);
  auto task = session->downloadTaskWithRequest(request);
  task->resume();
  ASSERT_TRUE(delegate_->waitForWritten(10'000));  // the last bytes there will be
  EXPECT_EQ(task->state(), NSURLSessionTaskState::running);
  manualClock()->advanceBy(31);  // no bytes for longer than the request's time-out
  ASSERT_TRUE(delegate_->waitForCompletions(1));
  // Only the time-out is recorded: the partial body is never handed over as a file.
  EXPECT_EQ(delegate_->history(), (Lines{"complete -1001 The request timed out."}));
}

// A network whose name server refuses every name, or answers none: host names are not found,
// or time out on the process clock, while addresses, localhost and the names DNS-SD found
// are reached as before. No lookup leaves the machine.
TEST_F(NSURLSessionTest, TheNetworksNameServerDecidesWhatAHostNameReaches) {
  server_.route("/guide.db", 200, "guide");
  server_.redirect("/elsewhere", "http://guide-server.invalid/guide.db");
  // Registers the name as DNS-SD would, so it is reached without asking the name server.
  rememberLocalHostName("zarbuto-server.local.", "127.0.0.1");
  const std::string port = std::to_string(server_.port());
  const std::string unknown = "http://guide-server.invalid:" + port + "/guide.db";
  auto session = makeSession();

  setNameServer(NameServer::refusing);
  struct Case {
    std::string address;
    std::string outcome;
  };
  const Case cases[] = {
      {unknown, "complete -1003 A server with the specified hostname could not be found."},
      {server_.url("/elsewhere"),
       "complete -1003 A server with the specified hostname could not be found."},
      {server_.url("/guide.db"), "guide"},
      {"http://localhost:" + port + "/guide.db", "guide"},
      {"http://zarbuto-server.local:" + port + "/guide.db", "guide"},
  };
  for (const Case& c : cases) {
    auto task = download(*session, c.address);
    // A successful transfer is judged by its file's contents, and a failed one by its completion
    // line.
    const std::string outcome = delegate_->history().back() == "complete"
                                    ? delegate_->file(task->taskIdentifier())
                                    : delegate_->history().back();
    EXPECT_EQ(outcome, c.outcome) << c.address;
  }

  // Nothing answers: the transfer waits, parked, so a script moves on; its time-out comes with
  // the process clock.
  setNameServer(NameServer::silent);
  auto task = session->downloadTaskWithRequest(
      NSURLRequest(sessionUrl(unknown), NSURLRequestCachePolicy::reloadIgnoringLocalCacheData, 30));
  task->resume();
  // Settling means the lookup has parked, waiting on the clock, rather than still working.
  EXPECT_TRUE(waitUntilActivitiesSettle(10));
  // The parked lookup wakes exactly at the request's 30-second time-out.
  EXPECT_EQ(nextParkDeadline(), now() + 30);
  manualClock()->advanceBy(29);
  EXPECT_TRUE(waitUntilActivitiesSettle(10));
  // At 29 seconds the task is still running. One more second brings the time-out.
  EXPECT_EQ(task->state(), NSURLSessionTaskState::running);
  manualClock()->advanceBy(1);
  // This task was not started through download(), so the counter is raised here by hand.
  ASSERT_TRUE(delegate_->waitForCompletions(++completions_));
  EXPECT_EQ(delegate_->history().back(), "complete -1001 The request timed out.");
  // After the time-out, a plain address still works on the same session.
  EXPECT_EQ(download(*session, server_.url("/guide.db"))->error(), std::nullopt);
}

TEST_F(NSURLSessionTest, OfflineDevicesFailNewAndRunningTransfers) {
  TestHTTPServer::Answer slow;
  slow.body = sessionBytes(100'000);
  slow.holdAfter = 10'000;
  server_.route("/slow", slow);
  auto session = makeSession();
  auto running = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  running->resume();
  // Waiting for the server to hold makes sure the transfer is mid-body when the network goes away.
  ASSERT_TRUE(server_.waitUntilHolding());
  setNetworkOnline(false);
  ASSERT_TRUE(delegate_->waitForCompletions(1));
  auto fresh = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  fresh->resume();
  ASSERT_TRUE(delegate_->waitForCompletions(2));
  const std::string offline = "complete -1009 The Internet connection appears to be offline.";
  // The running transfer and a new one both end with -1009.
  EXPECT_EQ(delegate_->history(), (Lines{offline, offline}));
}

TEST_F(NSURLSessionTest, CancelEndsATaskOnceWithTheCancelledError) {
  TestHTTPServer::Answer slow;
  slow.body = sessionBytes(100'000);
  slow.holdAfter = 10'000;
  server_.route("/slow", slow);
  auto session = makeSession();
  auto running = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  auto waiting = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  running->resume();
  ASSERT_TRUE(server_.waitUntilHolding());
  // Cancelling twice, and cancelling a task that never started, still gives exactly one completion
  // for each task.
  running->cancel();
  running->cancel();  // a second cancel changes nothing
  waiting->cancel();  // never started
  ASSERT_TRUE(delegate_->waitForCompletions(2));
  // Releases the held server so its side of the cancelled transfer can finish.
  server_.release();
  EXPECT_EQ(delegate_->history(), (Lines{"complete -999 cancelled", "complete -999 cancelled"}));
  EXPECT_EQ(running->state(), NSURLSessionTaskState::completed);
  EXPECT_EQ(waiting->state(), NSURLSessionTaskState::completed);
  running->resume();  // nothing for a task that has ended
  EXPECT_EQ(running->state(), NSURLSessionTaskState::completed);
}

TEST_F(NSURLSessionTest, TaskListingShowsTasksThatHaveNotCompleted) {
  TestHTTPServer::Answer slow;
  slow.body = sessionBytes(100'000);
  slow.holdAfter = 10'000;
  server_.route("/slow", slow);
  server_.route("/done", 200, "done");
  auto session = makeSession();
  // The completed task does not appear in the listing.
  auto finished = download(*session, server_.url("/done"));
  auto running = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  running->resume();
  // This data task is never resumed, so it is listed as suspended.
  auto suspended = session->dataTaskWithRequest(NSURLRequest(sessionUrl(server_.url("/done"))));
  ASSERT_TRUE(server_.waitUntilHolding());
  testsupport::Gate answered;
  std::vector<std::string> listing;
  session->getTasksWithCompletionHandler([&](const NSURLSession::TaskList& data,
                                             const NSURLSession::TaskList& upload,
                                             const NSURLSession::TaskList& downloads) {
    for (const auto& t : data)
      listing.push_back("data " + std::to_string(static_cast<int>(t->state())));
    listing.push_back("uploads " + std::to_string(upload.size()));
    for (const auto& t : downloads) {
      listing.push_back("download " + std::to_string(static_cast<int>(t->state())));
    }
    // The gate lets the test wait until the handler has run before reading listing.
    answered.open();
  });
  ASSERT_TRUE(answered.wait());
  EXPECT_EQ(listing, (Lines{"data 1", "uploads 0", "download 0"}));  // suspended, running
  // The running download is cancelled before the test ends. Its completion is the second one,
  // after the finished download.
  running->cancel();
  ASSERT_TRUE(delegate_->waitForCompletions(2));
}

TEST_F(NSURLSessionTest, ASlowDelegateGetsTheWholeBodyOnce) {
  // The delegate holds its first piece until the server has sent a megabyte, so the body waits
  // for it (and the transfer pauses) before anything else is handed over.
  TestHTTPServer::Answer big;
  big.body = sessionBytes(3'000'000);
  big.holdAfter = 1'000'000;
  server_.route("/big", big);
  testsupport::Gate serverHolding;
  bool first = true;
  // Called for each piece of the body. Only the first call blocks, until the server has sent
  // 1000000 bytes and is holding.
  delegate_->onData = [&] {
    if (!first) return;
    first = false;
    serverHolding.wait();
  };
  auto session = makeSession();
  auto task = session->dataTaskWithRequest(NSURLRequest(sessionUrl(server_.url("/big"))));
  task->resume();
  ASSERT_TRUE(server_.waitUntilHolding());
  serverHolding.open();
  // Releases the remaining 2000000 bytes, which must arrive after the first piece and without any
  // duplicates.
  server_.release();
  ASSERT_TRUE(delegate_->waitForCompletions(1));
  EXPECT_EQ(delegate_->history(), (Lines{"response 200", "complete"}));
  // Comparing with == keeps a failure from printing 3000000 bytes twice.
  EXPECT_TRUE(delegate_->data() == big.body);
}

TEST_F(NSURLSessionTest, InvalidationCancelsTasksThenReleasesTheDelegate) {
  TestHTTPServer::Answer slow;
  slow.body = sessionBytes(100'000);
  slow.holdAfter = 10'000;
  server_.route("/slow", slow);
  auto session = makeSession();
  // One session exists for as long as it has not finished invalidating.
  EXPECT_EQ(NSURLSession::liveSessionCount(), 1u);
  auto task = session->downloadTaskWithURL(sessionUrl(server_.url("/slow")));
  task->resume();
  ASSERT_TRUE(server_.waitUntilHolding());
  session->invalidateAndCancel();
  ASSERT_TRUE(delegate_->waitFor("invalid"));
  // The running task is cancelled first, and only then is the delegate told the session is
  // invalid.
  EXPECT_EQ(delegate_->history(), (Lines{"complete -999 cancelled", "invalid"}));
  // An invalidated session refuses to create new tasks.
  EXPECT_THROW(session->downloadTaskWithURL(sessionUrl(server_.url("/slow"))), std::logic_error);
  // The count reaches zero while session still holds the object, and only after the main loop has
  // run the end of the invalidation.
  runMainLoopUntil([] { return NSURLSession::liveSessionCount() == 0; });
  EXPECT_EQ(NSURLSession::liveSessionCount(), 0u);
}

}  // namespace
}  // namespace platform
