// The SMS subscription to news of chosen provinces, on a phone of the country whose network
// carries it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class SubscriptionTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

const std::vector<std::string> kSubscribingPhone{"--carrier", "368", "--sms"};
constexpr const char* kStatusRow = "\"News by text message\"";

TEST_F(SubscriptionTest, OnlyAPhoneOnTheNetworkThatCanSendTextsIsInvited) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {kSubscribingPhone, "window SubscribeIntroViewController"},
      {{"--carrier", "368", "--no-sms"}, "window SideMenuContainer"},
      {{"--carrier", "214", "--sms"}, "window SideMenuContainer"},
      {{"--no-carrier", "--sms"}, "window SideMenuContainer"},
  };
  for (const auto& [flags, first] : cases) {
    SCOPED_TRACE(flags[0] + " " + (flags.size() > 1 ? flags[1] : ""));
    EXPECT_THAT(runScript("", flags).launchScreen, StartsWith(first));
  }
}

TEST_F(SubscriptionTest, OnlyASentMessageStoresTheSubscription) {
  const auto run = runScript(
      "tap Yes, sure\n"
      "tap Havana\n"
      "tap Matanzas\n"
      "tap Finish\n"
      "sms cancelled\n"
      "tap Finish\n"
      "sms failed\n"
      "tap Finish\n"
      "sms sent\n"
      "tap [menu]\n"
      "tap Settings\n",
      kSubscribingPhone);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 11u);
  EXPECT_THAT(run.launchScreen, HasSubstr("button \"Yes, sure\""));
  EXPECT_THAT(run.step(0).screen, HasSubstr("screen SubscribeProvincesViewController"));
  EXPECT_THAT(run.step(0).screen, HasSubstr("\"Havana\""));
  // The composer holds the chosen provinces; cancelled or failed, the choice stays on screen.
  for (size_t i : {3u, 5u, 7u}) {
    // The guide's number; Havana is province 1 and Matanzas 3.
    EXPECT_THAT(run.step(i).screen, HasSubstr("composer to \"+5358880000\""));
    EXPECT_THAT(run.step(i).screen, HasSubstr(" &&0&1-3\"\n"));
    EXPECT_THAT(run.step(i).screen, Not(HasSubstr("SubscribeProvincesViewController")));
  }
  EXPECT_EQ(run.step(4).answer, "message cancelled");
  EXPECT_THAT(run.step(4).screen, HasSubstr("screen SubscribeProvincesViewController"));
  EXPECT_EQ(run.step(6).answer, "message failed");
  EXPECT_THAT(run.step(6).screen, HasSubstr("screen SubscribeProvincesViewController"));
  // Sent: the main interface, and the settings say subscribed.
  EXPECT_EQ(run.step(8).answer, "message sent");
  EXPECT_THAT(run.step(8).screen, StartsWith("window SideMenuContainer"));
  EXPECT_THAT(run.step(10).screen, HasSubstr(std::string(kStatusRow) + " \"Subscribed\""));

  // Subscribed, the phone is not invited again.
  EXPECT_THAT(runScript("", kSubscribingPhone).launchScreen,
              StartsWith("window SideMenuContainer"));
}

TEST_F(SubscriptionTest, ACancelledMessageThenClosingStoresNothing) {
  const auto run = runScript(
      "tap Yes, sure\n"
      "tap Havana\n"
      "tap Finish\n"
      "sms cancelled\n"
      "tap ×\n"
      "tap [menu]\n"
      "tap Settings\n",
      kSubscribingPhone);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 7u);
  EXPECT_THAT(run.step(4).screen, StartsWith("window SideMenuContainer"));
  EXPECT_THAT(run.step(6).screen, HasSubstr(std::string(kStatusRow) + " \"Not subscribed\""));
  // The invitation was seen: the next launch goes to the main interface.
  EXPECT_THAT(runScript("", kSubscribingPhone).launchScreen,
              StartsWith("window SideMenuContainer"));
}

TEST_F(SubscriptionTest, FinishShowsOnlyWhileTheTicksDifferFromTheStoredChoice) {
  const auto run = runScript(
      "tap Yes, sure\n"
      "tap Matanzas\n"
      "tap Matanzas\n"
      "tap Finish\n"
      "tap All\n"
      "tap All\n"
      "tap Havana\n"
      "tap Finish\n"
      "sms sent\n"
      "tap [menu]\n"
      "tap Settings\n"
      "tap News by text message\n"
      "tap Havana\n"
      "tap Havana\n",
      kSubscribingPhone);
  ASSERT_EQ(run.steps.size(), 14u) << run.result.out;
  constexpr const char* kFinish =
      "button \"Finish\\nA text message with your choice will be sent\"";
  auto ticks = [](const std::string& screen) {
    std::string out;
    for (const char* name : {"Havana", "Isla de la Juventud", "Matanzas"}) {
      const size_t at = screen.find(std::string("\"") + name + "\"");
      if (at == std::string::npos) return std::string("no rows");
      out += screen.compare(at + std::strlen(name) + 2, 10, " checkmark") == 0 ? "x" : "-";
    }
    return out;
  };
  struct Expected {
    const char* ticks;
    bool finish;
  } expected[] = {
      {"---", false},  // tap Yes, sure
      {"--x", true},   // Matanzas ticked
      {"---", false},  // and unticked: the same as the stored choice (none)
      {"---", false},  // the finish button waits below the screen: it cannot be tapped
      {"xxx", true},   // All
      {"---", false},  // All again clears them
      {"x--", true},   // Havana
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(run.step(i).command);
    EXPECT_EQ(ticks(run.step(i).screen), expected[i].ticks);
    EXPECT_EQ(run.step(i).screen.find(kFinish) != std::string::npos, expected[i].finish);
  }
  EXPECT_EQ(run.step(3).answer,
            "tap on button \"Finish\\nA text message with your choice will be sent\" refused: "
            "UIButton \"Finish\\nA text message with your choice will be sent\" lies below the "
            "window");
  EXPECT_EQ(run.step(8).answer, "message sent");
  // Back in the selection from the settings: the stored choice is ticked and the finish button
  // shows only while it is changed.
  EXPECT_THAT(run.step(10).screen, HasSubstr(std::string(kStatusRow) + " \"Subscribed\""));
  EXPECT_EQ(ticks(run.step(11).screen), "x--");
  EXPECT_THAT(run.step(11).screen, Not(HasSubstr(kFinish)));
  EXPECT_EQ(ticks(run.step(12).screen), "---");
  EXPECT_THAT(run.step(12).screen, HasSubstr(kFinish));
  EXPECT_EQ(ticks(run.step(13).screen), "x--");
  EXPECT_THAT(run.step(13).screen, Not(HasSubstr(kFinish)));
}

TEST_F(SubscriptionTest, NotNowGoesToTheMainInterface) {
  const auto run = runScript("tap Not now\n", kSubscribingPhone);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.lastScreen(), StartsWith("window SideMenuContainer"));
}

}  // namespace
