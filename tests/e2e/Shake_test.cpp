// Shaking the phone: fortunes, and the warning for shaking too often.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class ShakeTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

constexpr const char* kOverlay = "screen FortunesViewController";
constexpr const char* kWarning = "Careful with your iPad! Shaking it harder brings no extra luck.";

TEST_F(ShakeTest, SevenQuickShakesShowTheWarningALaterShakeAFortune) {
  // Each fortune is closed before the next shake; the seven shakes take a few seconds.
  std::string script;
  for (int i = 0; i < 7; ++i) script += "shake\ntap ×\n";
  script += "wait 30\nshake\n";
  const auto run = runScript(script, {"--model", "iPad"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 16u);
  std::set<std::string> fortunes;
  for (size_t i = 0; i < 14; i += 2) {
    SCOPED_TRACE("shake " + std::to_string(i / 2 + 1));
    const std::string& screen = run.step(i).screen;
    EXPECT_THAT(screen, HasSubstr(kOverlay));
    if (i < 12) {
      EXPECT_THAT(screen, Not(HasSubstr(kWarning)));
      fortunes.insert(screen);
    } else {
      EXPECT_THAT(screen, HasSubstr("label \"" + std::string(kWarning) + "\""));
    }
    EXPECT_THAT(run.step(i + 1).screen, Not(HasSubstr(kOverlay)));  // closed
  }
  EXPECT_EQ(fortunes.size(), 6u);  // six different fortunes
  const std::string& later = run.step(15).screen;
  EXPECT_THAT(later, HasSubstr(kOverlay));
  EXPECT_THAT(later, Not(HasSubstr("Careful")));
}

TEST_F(ShakeTest, ShakesWhileTheFortuneShowsCountTowardsTheWarning) {
  // Six shakes over the first fortune show nothing new; after closing it the seventh warns.
  std::string script = "shake\nshake\nshake\nshake\nshake\nshake\ntap ×\nshake\n";
  const auto run = runScript(script, {"--model", "iPad"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 8u);
  for (size_t i = 1; i < 6; ++i) EXPECT_EQ(run.step(i).screen, run.step(0).screen) << i;
  EXPECT_THAT(run.step(7).screen, HasSubstr(kWarning));
}

}  // namespace
