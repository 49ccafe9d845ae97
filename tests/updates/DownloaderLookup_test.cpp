#include <gtest/gtest.h>

#include "database/DateFormatters.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"

#include "updates/DownloaderFixture.h"
#include "updates/UpdateChecker.h"

namespace {

using test::DownloaderTest;
using test::TestHTTPServer;
using Events = std::vector<std::string>;

TEST(UpdateInfoTest, TheParserReadsTheAddressThenTheDate) {
  struct Case {
    std::string text;
    std::string outcome;  // "date address" or "fails: message"
  };
  const std::vector<Case> cases = {
      {"20170315|http://h/ios/zarbuto-20170315.db", "20170315 http://h/ios/zarbuto-20170315.db"},
      {"  20170315 \r\n|\t http://h/ios/z.db \n", "20170315 http://h/ios/z.db"},
      {"\u00a020170315\u00a0|http://h/z.db\u2028", "20170315 http://h/z.db"},
      {"20170315|HTTPS://h/z.db", "20170315 HTTPS://h/z.db"},
      // Addresses that are not http or https URLs with a host, as both the app's parser and
      // the transfers' read them: a lenient parser reads the one-slash form as https.
      {"20170315|zarbuto.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|https:/h/z.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|https:///h/z.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|https:h/z.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|//h/z.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|file:///etc/z.db", "fails: the guide's address is not an http or https URL"},
      {"20170315|ftp://h/z.db", "fails: the guide's address is not an http or https URL"},
      {"", "fails: update info must have a single '|'"},
      {"20170315 http://h/z.db", "fails: update info must have a single '|'"},
      {"20170315|http://h/z.db|", "fails: update info must have a single '|'"},
      {"20170315|", "fails: invalid URL"},
      {"20170315| \n", "fails: invalid URL"},
      {"20170315|http://h/a b.db", "fails: invalid URL"},
      {"2017-03-15|http://h/z.db", "fails: "},
      {"|http://h/z.db", "fails: "},
      {"abc|", "fails: invalid URL"},  // the address is read first
      {"20170230|http://h/z.db", "fails: "},
  };
  for (const Case& c : cases) {
    std::string message = "stale";
    const auto info = UpdateChecker::parseUpdateInfo(c.text, message);
    const std::string outcome =
        info ? dateFormatterA().stringFromDate(info->versionDate) + " " + info->url.absoluteString()
             : "fails: " + message;
    EXPECT_EQ(outcome, c.outcome) << c.text;
    if (info) {
      EXPECT_EQ(message, "");
    }
  }
}

class DownloaderLookupTest : public DownloaderTest {
 protected:
  // Local update servers at /local<priority>/last.txt on the test server.
  void useLocalServers(std::vector<int64_t> priorities) {
    std::vector<UpdateURL> servers;
    for (int64_t priority : priorities) {
      servers.push_back({*platform::NSURL::URLWithString(
                             server_.url("/local" + std::to_string(priority) + "/last.txt")),
                         priority});
    }
    Downloader::shared()->setLocalUpdateServers([servers] { return servers; });
  }
  // The report of a lookup whose last address, the update server's, failed for `reason`.
  std::string unreadable(const std::string& reason) const {
    return "error 1 The update information at " + server_.url("/ios/last.txt") +
           " could not be read: " + reason;
  }
  // The update-info paths asked, in order.
  Events asked() const {
    Events out;
    for (const std::string& request : server_.requests()) {
      if (request.ends_with("last.txt")) out.push_back(request.substr(4));
    }
    return out;
  }
};

TEST_F(DownloaderLookupTest, LocalServersComeFirstFromTheHighestPriorityThenTheUpdateServer) {
  useLocalServers({50, 500, 20});
  server_.route("/local500/last.txt", 404, "<html>Not found</html>");
  server_.route("/local50/last.txt", 200, "garbage");
  server_.route("/local20/last.txt", 500, "20170315|" + server_.url("/ios/zarbuto-20170315.db"));
  server_.route("/ios/last.txt", 200, "20170315|");
  downloader()->checkForUpdate();
  // Only the last failure is reported, with its own text.
  EXPECT_EQ(finalReport(), (Events{unreadable("invalid URL")}));
  EXPECT_EQ(asked(), (Events{"/local500/last.txt", "/local50/last.txt", "/local20/last.txt",
                             "/ios/last.txt"}));
}

TEST_F(DownloaderLookupTest, EachFailureOfTheLastAddressIsReportedWithItsText) {
  struct Case {
    std::string name;
    TestHTTPServer::Answer answer;
    std::string report;
  };
  auto answer = [](int status, std::string body) {
    TestHTTPServer::Answer a;
    a.status = status;
    a.body = std::move(body);
    return a;
  };
  const std::string valid = "20170315|" + server_.url("/ios/zarbuto-20170315.db");
  TestHTTPServer::Answer dropped = answer(200, valid + std::string(100, ' '));
  dropped.dropAfter = 10;
  const std::vector<Case> cases = {
      {"no date", answer(200, "|" + server_.url("/x.db")),
       unreadable("its version date does not read as YYYYMMDD")},
      {"no bar", answer(200, "<html>Not found</html>"),
       unreadable("update info must have a single '|'")},
      {"error status", answer(404, valid), unreadable("the server answered with code 404")},
      {"too long", answer(200, valid + std::string(5000, '\n')),
       unreadable("resource exceeds maximum size")},
      {"not text", answer(200, std::string("20170315|\0", 10)),
       unreadable("cannot decode raw data")},
      {"another scheme", answer(200, "20170315|file:///etc/zarbuto-20170315.db"),
       unreadable("the guide's address is not an http or https URL")},
      {"one slash", answer(200, "20170315|https:/" + server_.url("/x.db").substr(7)),
       unreadable("the guide's address is not an http or https URL")},
      {"dropped", dropped, unreadable("The network connection was lost.")},
  };
  platform::LogCapture console;
  for (const Case& c : cases) {
    server_.route("/ios/last.txt", c.answer);
    downloader()->checkForUpdate();
    EXPECT_EQ(finalReport().back(), c.report) << c.name;
  }
  // The console says it too, and names the setting that names the update server.
  ASSERT_EQ(console.lines().size(), cases.size());
  EXPECT_EQ(console.lines()[2], "Downloading the guide failed: " + cases[2].report.substr(8) +
                                    " (ZARBUTO_UPDATE_SERVER_HOST names the update server, such "
                                    "as http://127.0.0.1:8000)");
  const std::string closed = "http://127.0.0.1:" + std::to_string(TestHTTPServer::closedPort());
  platform::overrideDeploymentSettingForTests("UpdateServerHost", closed);
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 1 The update information at " + closed +
                                      "/ios/last.txt could not be read: Could not connect to the "
                                      "server.");
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 1 no update-info address");
  EXPECT_EQ(delegate_->finals, cases.size() + 2);
  EXPECT_EQ(documentsListing(), Events{});
}

TEST_F(DownloaderLookupTest, TheFailureIsSaidInTheLanguageInUse) {
  platform::Localization::shared().setCurrentLanguage("es");
  server_.route("/ios/last.txt", 404, "<html>Not found</html>");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 1 No se pudo leer la información de actualización de " +
                                      server_.url("/ios/last.txt") +
                                      ": el servidor respondió con el código 404");
}

// Every lookup hears every address, the local servers first, and takes the newest guide any of
// them names, from the first that names it (then from the next, when that one cannot deliver
// it): a stale address hides no newer guide. What it learned goes to the lookup listener (the
// update checker), "up to date" too, and again after each source that failed. Each lookup starts
// again from the local servers.
TEST_F(DownloaderLookupTest, EveryLookupHearsEveryAddressAndTakesTheNewestGuide) {
  useLocalServers({500, 50});
  publishGuide("20170315");  // the update server names the guide of 15 March
  server_.route("/local500/last.txt", 200,
                "20170301|" + server_.url("/ios/zarbuto-20170301.db") + "\n");  // stale
  server_.route("/local50/last.txt", 404, "not here");
  std::vector<std::string> learned;
  Downloader::shared()->setLookupListener([&](std::optional<platform::NSDate> newest) {
    learned.push_back(newest ? dateFormatterA().stringFromDate(*newest) : "none");
  });
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
  Restaurants::shared()->open();  // as the screen that heard of it does
  ASSERT_TRUE(Restaurants::shared()->ready());
  // The same date named by the first local server and the update server: taken from the first,
  // then from the update server when the first cannot deliver it; the last failure ends it.
  server_.route("/local500/last.txt", 200,
                "20170401|" + server_.url("/local/zarbuto-20170401.db") + "\n");
  server_.route("/ios/last.txt", 200, "20170401|" + server_.url("/ios/zarbuto-20170401.db"));
  server_.route("/local/zarbuto-20170401.db", 404, "not yet");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 3 download finished with code 404");
  EXPECT_EQ(server_.requestCount("/local/zarbuto-20170401.db"), 1u);
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170401.db"), 1u);
  // Nothing newer anywhere: up to date, every address heard.
  server_.route("/local500/last.txt", 200, "20170315|" + server_.url("/x.db"));
  server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/x.db"));
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "up to date");
  const Events one{"/local500/last.txt", "/local50/last.txt", "/ios/last.txt"};
  Events three = one;
  three.insert(three.end(), one.begin(), one.end());
  three.insert(three.end(), one.begin(), one.end());
  EXPECT_EQ(asked(), three);
  // The local server that failed is recorded; the update server is tried again at every update.
  EXPECT_EQ(learned, (Events{"20170315", "20170401", "20170401", "20170401", "20170315"}));
}

TEST_F(DownloaderLookupTest, OneUpdateAtATime) {
  publishGuide("20170315");
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport(), (Events{"progress", "complete"}));
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u);
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
}

TEST_F(DownloaderLookupTest, NothingNewerMeansUpToDateWithoutADownload) {
  writeGuide(test::smallGuide());  // 20170301
  Restaurants::shared();
  for (const char* date : {"20170301", "20170215"}) {
    server_.route(
        "/ios/last.txt", 200,
        std::string(date) + "|" + server_.url(std::string("/ios/zarbuto-") + date + ".db"));
    downloader()->checkForUpdate();
    EXPECT_EQ(finalReport().back(), "up to date") << date;
  }
  EXPECT_EQ(server_.requests(), (Events{"GET /ios/last.txt", "GET /ios/last.txt"}));
  EXPECT_EQ(delegate_->finals, 2u);
}

TEST_F(DownloaderLookupTest, CancellingTheLookupReportsOnce) {
  TestHTTPServer::Answer held;
  held.body = "20170315|" + server_.url("/ios/zarbuto-20170315.db") + std::string(100, ' ');
  held.holdAfter = 9;
  server_.route("/ios/last.txt", held);
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
  downloader->cancel();
  EXPECT_EQ(finalReport(), (Events{"error 1 cancelled"}));
  server_.release();
}

}  // namespace
