/*
 * Checks service discovery against an in-process DNS-SD source that each test fills by hand, with
 * one test against the real avahi client. A browser reports services of its type appearing and
 * disappearing, always on the main thread and never before the run loop turns. Each found service
 * can then be resolved with a time-out, and the time-out runs on the test clock driven by advance.
 * A resolved host name becomes reachable through localHostAddress. Recorder acts as both the
 * browser's and the services' delegate, so one list shows the whole sequence of events in order.
 */
#include "platform/services/NSNetService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/AvahiDNSSD.h"
#include "platform/services/InProcessDNSSD.h"
#include "platform/services/LocalHostNames.h"

namespace {

using namespace platform;

// Records what a browser and the services it reports tell their delegate, as short lines.
class Recorder final : public NSNetServiceBrowserDelegate, public NSNetServiceDelegate {
 public:
  void netServiceBrowserDidFindService(NSNetServiceBrowser&,
                                       const std::shared_ptr<NSNetService>& service,
                                       bool) override {
    // Every browser callback must arrive on the main thread.
    EXPECT_TRUE(isMainThread());
    // The type and domain are reported with a trailing dot, even though they were published
    // without one.
    heard.push_back("found " + service->name() + " " + service->type() + " " + service->domain());
    // Keeps each found service so a test can set itself as its delegate and resolve it.
    found.push_back(service);
  }
  void netServiceBrowserDidRemoveService(NSNetServiceBrowser&,
                                         const std::shared_ptr<NSNetService>& service,
                                         bool) override {
    heard.push_back("removed " + service->name());
  }
  void netServiceBrowserDidNotSearch(NSNetServiceBrowser&, const NSError&) override {
    heard.push_back("did not search");
  }
  void netServiceDidResolveAddress(NSNetService& service) override {
    // The line reads "?" when no host name is known, and it counts the raw TXT bytes, length
    // prefixes included.
    heard.push_back("resolved " + service.name() + " " + service.hostName().value_or("?") + ":" +
                    std::to_string(service.port()) + " txt " +
                    std::to_string(service.TXTRecordData().value_or("").size()));
  }
  void netServiceDidNotResolve(NSNetService& service, const NSError& error) override {
    heard.push_back("not resolved " + service.name() + " " + std::to_string(error.code));
  }

  std::vector<std::string> heard;
  std::vector<std::shared_ptr<NSNetService>> found;
};

class NSNetServiceTest : public ::testing::Test {
 protected:
  // Each test installs a fresh source before anything browses, so no service leaks from one test
  // into another.
  NSNetServiceTest() { setDNSSDSource(source_); }

  std::shared_ptr<InProcessDNSSD> source_ = std::make_shared<InProcessDNSSD>();
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(NSNetServiceTest, TheBrowserReportsServicesOfItsTypeAsTheyComeAndGo) {
  source_->publish({"Early", "_x._tcp", "local"}, {"early.local", 80, "", "10.0.0.1"});
  // This service has another type, so the browser never reports it.
  source_->publish({"Other", "_y._tcp", "local"}, {"other.local", 80, "", "10.0.0.2"});
  auto browser = NSNetServiceBrowser::make();
  browser->setDelegate(recorder_);
  browser->searchForServicesOfType("_x._tcp.", "local.");
  EXPECT_TRUE(recorder_->heard.empty());  // never inline
  runUntilIdle();
  source_->publish({"Late", "_x._tcp", "local"}, {"late.local", 80, "", "10.0.0.3"});
  // A withdrawal after the service was found is reported as a removal by name.
  source_->withdraw({"Early", "_x._tcp", "local"});
  runUntilIdle();
  // After stop, withdrawing Late produces no "removed Late" line.
  browser->stop();
  source_->withdraw({"Late", "_x._tcp", "local"});
  runUntilIdle();
  EXPECT_EQ(recorder_->heard,
            (std::vector<std::string>{"found Early _x._tcp. local.", "found Late _x._tcp. local.",
                                      "removed Early"}));
}

TEST_F(NSNetServiceTest, AServiceResolvesFailsOrTimesOut) {
  // The length byte and its text are separate literals, because "\x05a" would be read as a single
  // hex escape. The record is 6 bytes, one length byte plus five, hence "txt 6" below.
  source_->publish({"Server", "_x._tcp", "local"}, {"vm.local", 8080,
                                                    "\x05"
                                                    "a=b=c",
                                                    "10.77.0.1"});
  // Resolving this service fails at once, while Silent never answers and can only time out.
  source_->publish({"Broken", "_x._tcp", "local"}, {}, InProcessDNSSD::Answer::fail);
  source_->publish({"Silent", "_x._tcp", "local"}, {}, InProcessDNSSD::Answer::never);
  auto browser = NSNetServiceBrowser::make();
  browser->setDelegate(recorder_);
  browser->searchForServicesOfType("_x._tcp.", "local.");
  runUntilIdle();
  ASSERT_EQ(recorder_->found.size(), 3u);
  for (const auto& service : recorder_->found) {
    // A port of -1 means the service has not been resolved yet.
    EXPECT_EQ(service->port(), -1);
    service->setDelegate(recorder_);
    service->resolveWithTimeout(10);
  }
  runUntilIdle();
  // Server and Broken were settled by the previous runUntilIdle. Only Silent is still pending,
  // until the full 10 seconds have passed.
  advance(9.9);
  EXPECT_EQ(source_->runningResolutions(), 1u);
  advance(0.1);
  EXPECT_EQ(source_->runningResolutions(), 0u);
  EXPECT_EQ(recorder_->heard,
            (std::vector<std::string>{
                "found Server _x._tcp. local.", "found Broken _x._tcp. local.",
                "found Silent _x._tcp. local.", "resolved Server vm.local.:8080 txt 6",
                "not resolved Broken -72002", "not resolved Silent -72007"}));
  // The resolved host name now reaches its address, with or without its final dot.
  EXPECT_EQ(localHostAddress("vm.local."), "10.77.0.1");
  EXPECT_EQ(localHostAddress("vm.local"), "10.77.0.1");
  // This name was never resolved in this test, so it is not known.
  EXPECT_EQ(localHostAddress("other.local"), std::nullopt);
}

TEST_F(NSNetServiceTest, TXTRecordDataReadsEntriesUpToTheEnd) {
  using Entries = std::map<std::string, std::string>;
  // Each entry is a length byte followed by that many bytes. The explicit length of 19 keeps the
  // "\x00" entry, which a C string would stop at: 1+7, 1+1, 1+0, 1+3 and 1+3 bytes. The last entry
  // claims 9 bytes but only 3 follow.
  const std::string record = std::string(
                                 "\x07"
                                 "a=1=2=3"
                                 "\x01"
                                 "k"
                                 "\x00"
                                 "\x03"
                                 "=zz"
                                 "\x03"
                                 "a=9",
                                 19) +
                             "\x09"
                             "cut";
  // "a=1=2=3" splits at its first "=" only, and "k" has no value. The empty entry and the entry
  // with an empty key add nothing. The later "a=9" does not replace the first "a", and the cut
  // entry is dropped.
  EXPECT_EQ(NSNetService::dictionaryFromTXTRecordData(record),
            (Entries{{"a", "1=2=3"}, {"k", ""}}));
  // An empty record gives an empty dictionary.
  EXPECT_EQ(NSNetService::dictionaryFromTXTRecordData(""), Entries{});
}

// With no avahi daemon (none runs here outside a test's own network namespace), browsing finds
// nothing and the console says so once.
TEST_F(NSNetServiceTest, WithoutAnAvahiDaemonBrowsingFindsNothingAndSaysSoOnce) {
  // From here on, browsing goes to the avahi client instead of the fixture's source.
  setDNSSDSource(makeAvahiDNSSD());
  LogCapture console;
  auto first = NSNetServiceBrowser::make();
  auto second = NSNetServiceBrowser::make();
  first->setDelegate(recorder_);
  second->setDelegate(recorder_);
  first->searchForServicesOfType("_zarbutoupdates._tcp.", "local.");
  // Both browsers fail separately, but the missing daemon is logged only once for both.
  second->searchForServicesOfType("_zarbutoupdates._tcp.", "local.");
  runUntilIdle();
  // With a daemon present, the results depend on the machine's network, so the test cannot judge
  // them.
  if (recorder_->heard.empty()) GTEST_SKIP() << "an avahi daemon answers on this machine";
  EXPECT_EQ(recorder_->heard, (std::vector<std::string>{"did not search", "did not search"}));
  ASSERT_EQ(console.lines().size(), 1u) << console.text();
  EXPECT_TRUE(console.lines()[0].starts_with("DNS-SD: no avahi daemon answers ("))
      << console.text();
}

}  // namespace
