// The fortunes scene of the app's "Main" storyboard is the overlay that campaign "tip" links
// show, so a tip shows its text from every screen.
#include <gtest/gtest.h>

#include "app/FortunesViewController.h"
#include "platform/uikit/UIStoryboard.h"
#include "storyboards/AppStoryboards.h"
#include "ui/FortuneOverlay.h"

namespace {

TEST(FortunesOverlayScene, TheAppsFortunesSceneIsTheOverlayLinkActionsPresent) {
  registerAppStoryboards();
  auto storyboard = platform::UIStoryboard::storyboardWithName(kFortunesStoryboard);
  ASSERT_TRUE(storyboard);
  auto controller =
      storyboard->instantiateViewControllerWithIdentifier(kFortunesViewControllerIdentifier);
  auto* overlay = dynamic_cast<FortuneOverlay*>(controller.get());
  ASSERT_NE(overlay, nullptr);
  overlay->setFortune("Hoy es tu día");
  EXPECT_EQ(dynamic_cast<FortunesViewController*>(controller.get())->fortune(), "Hoy es tu día");
  EXPECT_FALSE(overlay->isVisible());
}

}  // namespace
