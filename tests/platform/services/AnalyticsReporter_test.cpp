/*
 * Tests the shared analytics reporter from beginning to end: reading its tracking identifier from
 * the main bundle, writing each sent hit as one JSON line in its log file, keeping an in-memory
 * history and a service-call log, honouring opt-out, staying whole under concurrent sends,
 * reporting failed writes and starting afresh after a test reset. Most tests first build a
 * `ScopedContainer` and then call `configured()`, so configure must succeed and every log path
 * points into that test's own container. The last test forks a child that terminates on an
 * uncaught exception and reads the line the child left behind.
 */
#include "platform/services/AnalyticsReporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"
#include "support/ScopedContainer.h"
#include "support/TempDir.h"

namespace platform {
namespace {

// A log file that does not exist gives an empty list, because the stream fails on its first read.
std::vector<std::string> logLines() {
  std::vector<std::string> lines;
  std::ifstream in(AnalyticsReporter::logPath());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A failed configure is recorded as a test failure but does not stop the test, so callers still
// get the reporter back.
AnalyticsReporter& configured() {
  AnalyticsReporter& reporter = *AnalyticsReporter::sharedInstance();
  EXPECT_EQ(reporter.configure(), std::nullopt);
  return reporter;
}

TEST(AnalyticsReporter, ConfigureReadsTheTrackingIdentifierFromTheBundle) {
  struct Case {
    std::string name;
    // With no value, no plist file is written at all, so the bundle lacks the resource rather than
    // holding a bad one.
    std::optional<PlistValue> serviceInfo;  // nothing: no resource
    std::string expected;                   // tracker id, or the error
  };
  const std::vector<Case> cases = {
      {"no resource", std::nullopt,
       "AnalyticsReporter 1: no usage-analytics service information in the bundle"},
      {"not a dictionary", PlistValue(PlistArray{}),
       "AnalyticsReporter 1: no usage-analytics service information in the bundle"},
      {"no identifier", PlistValue(PlistDictionary{{"Other", PlistValue("x")}}),
       "AnalyticsReporter 2: the usage-analytics service information has no tracking "
       "identifier"},
      {"empty identifier", PlistValue(PlistDictionary{{"TrackingId", PlistValue("")}}),
       "AnalyticsReporter 2: the usage-analytics service information has no tracking "
       "identifier"},
      {"identifier", PlistValue(PlistDictionary{{"TrackingId", PlistValue("test-id")}}),
       "tracker test-id"},
  };
  // Each case points the main bundle at a fresh temporary folder and resets afterwards, so the
  // next case meets an unconfigured shared reporter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir bundle;
    if (c.serviceInfo) {
      ASSERT_TRUE(writePlistFileAtomically(bundle.file("AnalyticsService.plist"), *c.serviceInfo));
    }
    NSBundle::setMainBundlePath(bundle.path());
    AnalyticsReporter& reporter = *AnalyticsReporter::sharedInstance();
    std::optional<NSError> error = reporter.configure();
    auto tracker = reporter.defaultTracker();
    // Putting the error text or the tracker identifier into one string lets a single expectation
    // cover both outcomes.
    EXPECT_EQ(error ? error->toString() : "tracker " + tracker->trackingId(), c.expected);
    // Configure and defaultTracker must agree: an error leaves no tracker, and success leaves one.
    EXPECT_EQ(error.has_value(), tracker == nullptr);
    resetForTests();
  }
}

TEST(AnalyticsReporter, WritesEachHitAsOneJsonLineAndRecordsTheWholeHistory) {
  test::ScopedContainer container;
  AnalyticsReporter& reporter = configured();
  reporter.setTrackUncaughtExceptions(true);
  auto tracker = reporter.defaultTracker();
  tracker->send(AnalyticsHit::event("Navigation", "Opened side menu", "", 0));
  reporter.setOptOut(true);
  tracker->send(AnalyticsHit::event("Places", "Swiped", "Cell", 1));
  // The screen view takes its name from the tracker, which is why both later screen views show
  // RestaurantView, including the one sent while opted out.
  tracker->setScreenName("RestaurantView");
  tracker->send(AnalyticsHit::screenView());
  reporter.setOptOut(false);
  tracker->send(AnalyticsHit::screenView());
  // With no value, the history ends with an empty slot after the last slash, and the JSON line
  // below has no "value" key at all.
  tracker->send(AnalyticsHit::event("ADV Campaigns", "Show", "+Info", std::nullopt));

  EXPECT_EQ(reporter.history(), (std::vector<std::string>{
                                    "configure: ok",
                                    "trackUncaughtExceptions: on",
                                    "written: event Navigation/Opened side menu//0",
                                    "optOut: on",
                                    "not written (opted out): event Places/Swiped/Cell/1",
                                    "not written (opted out): screenview RestaurantView",
                                    "optOut: off",
                                    "written: screenview RestaurantView",
                                    "written: event ADV Campaigns/Show/+Info/",
                                }));
  // Keys come out in alphabetical order, and an empty label is still written; only hits sent while
  // not opted out reach the file.
  EXPECT_EQ(logLines(),
            (std::vector<std::string>{
                R"({"action":"Opened side menu","category":"Navigation","hit":"event","label":"",)"
                R"("time":1800000000.0,"trackingId":"zarbuto-usage","value":0})",
                R"({"hit":"screenview","screen":"RestaurantView","time":1800000000.0,)"
                R"("trackingId":"zarbuto-usage"})",
                R"({"action":"Show","category":"ADV Campaigns","hit":"event","label":"+Info",)"
                R"("time":1800000000.0,"trackingId":"zarbuto-usage"})",
            }));
  ASSERT_EQ(reporter.writtenHits().size(), 3u);
  EXPECT_EQ(reporter.writtenHits()[0],
            AnalyticsHit::event("Navigation", "Opened side menu", "", 0));
  // Unlike the log file, the service-call log records every send, including the two that opt-out
  // kept from being written.
  EXPECT_EQ(serviceCalls(), (std::vector<std::string>{
                                "AnalyticsReporter.configure",
                                "AnalyticsReporter.setTrackUncaughtExceptions(true)",
                                "AnalyticsTracker.send(event Navigation/Opened side menu//0)",
                                "AnalyticsReporter.setOptOut(true)",
                                "AnalyticsTracker.send(event Places/Swiped/Cell/1)",
                                "AnalyticsTracker.send(screenview RestaurantView)",
                                "AnalyticsReporter.setOptOut(false)",
                                "AnalyticsTracker.send(screenview RestaurantView)",
                                "AnalyticsTracker.send(event ADV Campaigns/Show/+Info/)",
                            }));
}

TEST(AnalyticsReporter, OptedOutFromTheStartWritesNothingAtAll) {
  test::ScopedContainer container;
  AnalyticsReporter& reporter = configured();
  reporter.setOptOut(true);
  reporter.defaultTracker()->send(AnalyticsHit::event("Navigation", "Tapped", "Place", 1));
  reporter.defaultTracker()->send(AnalyticsHit::screenView());
  // When opt-out comes before any hit, the log file is never even created.
  EXPECT_FALSE(std::filesystem::exists(AnalyticsReporter::logPath()));
  EXPECT_TRUE(reporter.writtenHits().empty());
}

TEST(AnalyticsReporter, TextsThatAreNotUtf8AreWrittenAsValidJson) {
  test::ScopedContainer container;
  configured().defaultTracker()->send(
      AnalyticsHit::event("Navigation", "Tapped", "Caf\xC3 \"quoted\"\n", 1));
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  auto parsed = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(parsed["label"], "Caf\xEF\xBF\xBD \"quoted\"\n");
}

TEST(AnalyticsReporter, HitsSentFromManyThreadsAreWholeLines) {
  test::ScopedContainer container;
  auto tracker = configured().defaultTracker();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([tracker, t] {
      for (int i = 0; i < 50; ++i)
        tracker->send(AnalyticsHit::event("Threads", "Send", std::to_string(t), i));
    });
  }
  for (auto& thread : threads) thread.join();
  auto lines = logLines();
  // 4 threads times 50 hits gives 200 lines; each one must parse on its own, so lines written by
  // different threads must never interleave.
  ASSERT_EQ(lines.size(), 200u);
  for (const auto& line : lines) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
}

TEST(AnalyticsReporter, AFailedWriteSaysSoOnceUntilAWriteSucceeds) {
  test::ScopedContainer container;
  auto tracker = configured().defaultTracker();
  // A directory standing at the log path makes the first two writes fail; the console must show
  // one line for both of them.
  std::filesystem::create_directories(AnalyticsReporter::logPath());  // not a file
  LogCapture console;
  tracker->send(AnalyticsHit::event("A", "B", "C", 1));
  tracker->send(AnalyticsHit::event("A", "B", "C", 2));
  std::filesystem::remove(AnalyticsReporter::logPath());
  tracker->send(AnalyticsHit::event("A", "B", "C", 3));
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"analytics: cannot write " + AnalyticsReporter::logPath()}));
  ASSERT_EQ(AnalyticsReporter::sharedInstance()->writtenHits().size(), 1u);
  // Only the third hit, sent after the directory was removed, counts as written.
  EXPECT_EQ(AnalyticsReporter::sharedInstance()->writtenHits()[0].value, 3);
}

TEST(AnalyticsReporter, ResetBringsBackAFreshReporterAndSilencesOldTrackers) {
  test::ScopedContainer container;
  AnalyticsReporter& reporter = configured();
  auto old = reporter.defaultTracker();
  reporter.setOptOut(true);
  // While unavailable, sharedInstance returns null; after the reset the same reference is usable
  // again, with opt-out cleared and no tracker.
  AnalyticsReporter::setSharedInstanceAvailable(false);
  EXPECT_EQ(AnalyticsReporter::sharedInstance(), nullptr);
  resetForTests();
  ASSERT_NE(AnalyticsReporter::sharedInstance(), nullptr);
  EXPECT_FALSE(reporter.optOut());
  EXPECT_EQ(reporter.defaultTracker(), nullptr);
  // A tracker kept from before the reset must leave nothing in the history or the log.
  old->send(AnalyticsHit::event("Old", "Tracker", "", 1));
  EXPECT_TRUE(reporter.history().empty());
  EXPECT_FALSE(std::filesystem::exists(AnalyticsReporter::logPath()));
}

TEST(AnalyticsReporterDeathTest, AnUncaughtExceptionIsSentBeforeTheProcessEnds) {
  // The forked child writes into this test's container.
  testing::FLAGS_gtest_death_test_style = "fast";
  test::ScopedContainer container;
  // The path is taken in the parent, so the read after the death test looks at the file the forked
  // child wrote.
  const std::string path = AnalyticsReporter::logPath();
  EXPECT_DEATH(
      {
        AnalyticsReporter& reporter = configured();
        reporter.setTrackUncaughtExceptions(true);
        try {
          throw std::runtime_error("boom");
        } catch (...) {
          // Terminating while the exception is active must still get the hit written before the
          // process dies; the matcher needs "boom" in the child's error output.
          std::terminate();
        }
      },
      "boom");
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  auto parsed = nlohmann::json::parse(line);
  // The line must be an exception hit that carries the exception's message and is marked fatal.
  EXPECT_EQ(parsed["hit"], "exception");
  EXPECT_EQ(parsed["description"], "boom");
  EXPECT_EQ(parsed["fatal"], true);
}

}  // namespace
}  // namespace platform
