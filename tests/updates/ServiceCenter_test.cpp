#include "updates/ServiceCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/DateFormatters.h"
#include "platform/services/InProcessDNSSD.h"
#include "updates/DownloaderFixture.h"

namespace {

using platform::DNSSDResolution;
using platform::DNSSDServiceName;
using platform::InProcessDNSSD;
using Lines = std::vector<std::string>;

// A server's DNS-SD name.
DNSSDServiceName server(const std::string& name) {
  return {name, "_zarbutoupdates._tcp", "local"};
}

// A TXT record made of the entries, each with its length byte.
std::string txtEntries(const std::vector<std::string>& entries) {
  std::string record;
  for (const std::string& entry : entries) {
    record.push_back(static_cast<char>(entry.size()));
    record += entry;
  }
  return record;
}

class ServiceCenterTest : public test::DownloaderTest {
 protected:
  ServiceCenterTest() { platform::setDNSSDSource(dnssd_); }

  // A centre whose update-info reads wait for the test (answer() or fail()).
  std::shared_ptr<ServiceCenter> scriptedCentre() {
    return ServiceCenter::make(
        [this](const platform::NSURL& url, UpdateChecker::UpdateInfoCompletion completion) {
          fetches_.push_back({url.absoluteString(), std::move(completion)});
        });
  }
  // Answers the oldest pending read with update info.
  void answer(const std::string& date = "20170320") {
    ASSERT_FALSE(fetches_.empty());
    auto [url, completion] = std::move(fetches_.front());
    fetches_.erase(fetches_.begin());
    completion(*dateFormatterA().dateFromString(date),
               *platform::NSURL::URLWithString("http://h/zarbuto-" + date + ".db"));
  }
  Lines fetchedURLs() const {
    Lines urls;
    for (const auto& fetch : fetches_) urls.push_back(fetch.first);
    return urls;
  }

  static Lines offered(const ServiceCenter& centre) {
    Lines lines;
    for (const UpdateURL& entry : centre.updateURLs()) {
      lines.push_back(entry.url.absoluteString() + " " + std::to_string(entry.priority));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  static Lines records(const ServiceCenter& centre) {
    Lines lines;
    for (const auto& record : centre.services()) lines.push_back(record->description());
    return lines;
  }

  std::shared_ptr<InProcessDNSSD> dnssd_ = std::make_shared<InProcessDNSSD>();
  std::vector<std::pair<std::string, UpdateChecker::UpdateInfoCompletion>> fetches_;
};

TEST_F(ServiceCenterTest, AServerIsOfferedOnceItResolvedAndItsUpdateInfoWasRead) {
  auto centre = scriptedCentre();
  EXPECT_TRUE(centre->sb()->isSearching());
  platform::runUntilIdle();
  EXPECT_EQ(offered(*centre), Lines{});  // nobody on the network
  dnssd_->publish(server("Casa"), {"casa.local", 8080, txtEntries({"priority=50"}), "10.0.0.7"},
                  InProcessDNSSD::Answer::never);
  platform::runUntilIdle();
  // Found: recorded without an address, not offered, being resolved.
  EXPECT_EQ(records(*centre),
            Lines{"UpdateService(local. _zarbutoupdates._tcp. \"Casa\" unresolved)"});
  EXPECT_EQ(centre->resolvingCount(), 1u);
  EXPECT_EQ(offered(*centre), Lines{});
  // It resolves when announced again; its update info is read, and then it is offered.
  dnssd_->publish(server("Casa"), {"casa.local", 8080, txtEntries({"priority=50"}), "10.0.0.7"});
  dnssd_->withdraw(server("Casa"));
  dnssd_->publish(server("Casa"), {"casa.local", 8080, txtEntries({"priority=50"}), "10.0.0.7"});
  platform::runUntilIdle();
  EXPECT_EQ(fetchedURLs(), Lines{"http://casa.local.:8080/ios/last.txt"});
  EXPECT_EQ(records(*centre), Lines{});  // being read
  answer("20170320");
  EXPECT_EQ(offered(*centre), Lines{"http://casa.local.:8080/ios/last.txt 50"});
  EXPECT_EQ(dateFormatterA().stringFromDate(centre->services()[0]->date), "20170320");
  EXPECT_EQ(centre->services()[0]->dburl->absoluteString(), "http://h/zarbuto-20170320.db");
  EXPECT_EQ(centre->resolvingCount(), 0u);  // nothing kept once resolved
  // Withdrawn: no longer offered.
  dnssd_->withdraw(server("Casa"));
  platform::runUntilIdle();
  EXPECT_EQ(offered(*centre), Lines{});
  EXPECT_EQ(records(*centre), Lines{});
}

TEST_F(ServiceCenterTest, AServerThatDoesNotResolveOrAnswerIsNeverOffered) {
  auto centre = scriptedCentre();
  dnssd_->publish(server("Mute"), {}, InProcessDNSSD::Answer::never);
  dnssd_->publish(server("Broken"), {}, InProcessDNSSD::Answer::fail);
  dnssd_->publish(server("Odd"), {"a@b/c", 80, "", ""});
  dnssd_->publish(server("Quiet"), {"quiet.local", 80, "", "10.0.0.8"});
  platform::runUntilIdle();
  platform::advance(ServiceCenter::kResolveTimeout);
  // The mute one timed out, the broken one failed, the odd one has no usable host and the quiet
  // one's update info never comes: none is offered, nothing is left being resolved.
  EXPECT_EQ(fetchedURLs(), Lines{"http://quiet.local.:80/ios/last.txt"});
  EXPECT_EQ(offered(*centre), Lines{});
  EXPECT_EQ(records(*centre),
            (Lines{"UpdateService(local. _zarbutoupdates._tcp. \"Mute\" unresolved)",
                   "UpdateService(local. _zarbutoupdates._tcp. \"Broken\" unresolved)"}));
  EXPECT_EQ(centre->resolvingCount(), 0u);
}

TEST_F(ServiceCenterTest, AServerRemovedWhileItsUpdateInfoIsReadIsNotOffered) {
  auto centre = scriptedCentre();
  dnssd_->publish(server("Gone"), {"gone.local", 80, "", "10.0.0.9"});
  platform::runUntilIdle();
  ASSERT_EQ(fetchedURLs().size(), 1u);
  dnssd_->withdraw(server("Gone"));
  platform::runUntilIdle();
  answer();
  EXPECT_EQ(offered(*centre), Lines{});
  EXPECT_EQ(records(*centre), Lines{});
}

TEST_F(ServiceCenterTest, AFlappingServerKeepsNothingBeingResolvedBeyondItself) {
  auto centre = scriptedCentre();
  for (int i = 0; i < 50; ++i) {
    dnssd_->publish(server("Flap"), {}, InProcessDNSSD::Answer::never);
    dnssd_->publish(server("Other" + std::to_string(i % 2)), {}, InProcessDNSSD::Answer::never);
    platform::runUntilIdle();
    dnssd_->withdraw(server("Flap"));
    platform::runUntilIdle();
  }
  EXPECT_EQ(centre->resolvingCount(), 2u);  // the two others, once each
  EXPECT_EQ(dnssd_->runningResolutions(), 2u);
  EXPECT_EQ(records(*centre).size(), 2u);
}

// Through the update checker's fetch and the downloader: a local server on this machine,
// announced under a ".local" host name, gives the guide.
TEST_F(ServiceCenterTest, TheDownloaderGetsTheGuideFromAServerFoundOnTheLocalNetwork) {
  publishGuide("20170315");
  server_.route("/local/last.txt", 200,
                "20170315|" + server_.url("/ios/zarbuto-20170315.db") + "\n");
  server_.route("/ios/last.txt", 404, "not here");  // the update server has nothing
  auto checker = std::make_shared<UpdateChecker>();
  auto centre = ServiceCenter::make(
      [checker](const platform::NSURL& url, UpdateChecker::UpdateInfoCompletion completion) {
        checker->fetchUpdateInfo(url, std::move(completion));
      });
  dnssd_->publish(server("Zarbuto en casa"),
                  {"casa-test.local", server_.port(),
                   txtEntries({"iospath=local/last.txt", "priority=10"}), "127.0.0.1"});
  ASSERT_TRUE(pumpUntil([&] { return !centre->updateURLs().empty(); }, 30));
  EXPECT_EQ(offered(*centre), Lines{"http://casa-test.local.:" + std::to_string(server_.port()) +
                                    "/local/last.txt 10"});
  Downloader::shared()->setLocalUpdateServers([centre] { return centre->updateURLs(); });
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(documentsListing(), Lines{"zarbuto-20170315.db"});
  // The local server came first; the update server, asked after it, had nothing to add.
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u);
}

}  // namespace
