/*
 * Runs HTTPSessionManager against a local TestHTTPServer. GETText returns a body of any status as
 * text on the main thread, or an NSError when the body is not text or is longer than a byte limit.
 * A manager built with Handlers passes a session's download events on to them. getText turns each
 * outcome into one string and runs the main loop until the completion arrives.
 */
#include "platform/services/HTTPSessionManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/NSURLError.h"
#include "support/Gate.h"
#include "support/ScopedContainer.h"
#include "support/TestHTTPServer.h"

namespace platform {
namespace {

using test::TestHTTPServer;

class HTTPSessionManagerTest : public testing::Test {
 protected:
  // The outcome of a text request: "200 <text>" or "error <code> <description>", and whether
  // the completion came on the main thread.
  std::string getText(const std::string& address, size_t limit = 4096) {
    std::string outcome;
    bool onMain = false;
    // The request ignores local cache data and has a 60 timeout. The limit defaults to 4096 bytes
    // unless a caller passes another.
    manager_.GETText(NSURLRequest(*NSURL::URLWithString(address),
                                  NSURLRequestCachePolicy::reloadIgnoringLocalCacheData, 60),
                     limit,
                     [&](const std::optional<HTTPSessionManager::TextResponse>& result,
                         const std::optional<NSError>& error) {
                       onMain = isMainThread();
                       // The error is read only when there is no result, giving "error <code>
                       // <description>".
                       outcome =
                           result ? std::to_string(result->response.statusCode) + " " + result->text
                                  : "error " + std::to_string(error->code) + " " +
                                        error->localizedDescription;
                     });
    // Waiting has a limit of 20, so a completion that never comes fails the test instead of
    // hanging it.
    EXPECT_TRUE(runMainLoopUntil([&] { return !outcome.empty(); }, 20));
    EXPECT_TRUE(onMain);
    return outcome;
  }

  test::ScopedContainer container_;
  TestHTTPServer server_;
  // The session uses the ephemeral configuration.
  HTTPSessionManager manager_{NSURLSessionConfiguration::ephemeralSessionConfiguration()};
};

TEST_F(HTTPSessionManagerTest, TextAnswersWhateverTheirStatus) {
  server_.route("/ios/last.txt", 200, "20170315|http://h/a.db\n");
  server_.route("/gone", 404, "<html>no</html>");
  EXPECT_EQ(getText(server_.url("/ios/last.txt")), "200 20170315|http://h/a.db\n");
  // A 404 is still a text answer, and a path with no route gets the server's own not-found page.
  EXPECT_EQ(getText(server_.url("/gone")), "404 <html>no</html>");
  EXPECT_EQ(getText(server_.url("/missing")), "404 <html><body>Not found</body></html>");
}

TEST_F(HTTPSessionManagerTest, BodiesThatAreNoTextOrTooLongFail) {
  // 19 bytes that include a NUL, so the body cannot be read as text.
  server_.route("/binary", 200, std::string("SQLite format 3\0\x01\x02", 19));
  // The last byte is a single high byte with nothing after it, so the body cannot be decoded
  // either.
  server_.route("/latin1", 200, "caf\xe9");
  server_.route("/long", 200, std::string(5000, 'x'));
  server_.route("/exact", 200, std::string(4096, 'y'));
  TestHTTPServer::Answer endless;
  endless.body = std::string(10'000'000, 'z');
  // With no length announced, the 10 MB body can only be stopped while it is being read, and it
  // still fails at the limit with -1103.
  endless.announceLength = false;
  server_.route("/endless", endless);
  EXPECT_EQ(getText(server_.url("/binary")), "error -1016 cannot decode raw data");
  EXPECT_EQ(getText(server_.url("/latin1")), "error -1016 cannot decode raw data");
  EXPECT_EQ(getText(server_.url("/long")), "error -1103 resource exceeds maximum size");
  EXPECT_EQ(getText(server_.url("/endless")), "error -1103 resource exceeds maximum size");
  // A body of exactly the 4096-byte limit passes; 5000 bytes fail.
  EXPECT_EQ(getText(server_.url("/exact")), "200 " + std::string(4096, 'y'));
  // A port with nothing listening gives -1004.
  EXPECT_EQ(getText("http://127.0.0.1:" + std::to_string(TestHTTPServer::closedPort()) + "/x"),
            "error -1004 Could not connect to the server.");
}

TEST_F(HTTPSessionManagerTest, HandlersHearTheSessionsDownloadEvents) {
  server_.route("/guide.db", 200, "guide bytes");
  std::vector<std::string> events;
  std::mutex mutex;
  // The lock is needed because the handlers may run on another thread than the test's.
  auto record = [&](std::string line) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(line));
  };
  HTTPSessionManager::Handlers handlers;
  handlers.downloadTaskDidWriteData = [&](NSURLSession&, NSURLSessionTask&, int64_t, int64_t total,
                                          int64_t expected) {
    record("write " + std::to_string(total) + "/" + std::to_string(expected));
  };
  handlers.downloadTaskDidFinishDownloading = [&](NSURLSession&, NSURLSessionTask&,
                                                  const std::string& location) {
    record(std::string("finished ") + (location.empty() ? "nowhere" : "to a file"));
  };
  // The gate opens when the task completes, so the test waits for the last event before reading
  // the list.
  testsupport::Gate completed;
  handlers.taskDidComplete = [&](NSURLSession&, NSURLSessionTask&,
                                 const std::optional<NSError>& error) {
    record(error ? "failed" : "complete");
    completed.open();
  };
  HTTPSessionManager downloads(NSURLSessionConfiguration::ephemeralSessionConfiguration(),
                               handlers);
  downloads.session()
      ->downloadTaskWithURL(*NSURL::URLWithString(server_.url("/guide.db")))
      ->resume();
  ASSERT_TRUE(completed.wait());
  std::lock_guard lock(mutex);
  // The 11-byte body arrives in a single write, followed by the file handoff and then completion,
  // in that order.
  EXPECT_EQ(events, (std::vector<std::string>{"write 11/11", "finished to a file", "complete"}));
}

}  // namespace
}  // namespace platform
