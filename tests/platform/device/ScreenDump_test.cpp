/*
 * Tests dumpScreen, which writes out the key window's visible screen as indented lines of text.
 * Each test builds device_test::Sample and changes it; the expected dumps show a window line, the
 * screen and its navigation bar, then the views in reading order. Presented controllers such as
 * alerts and the message composer follow at the top level. Quotes and line breaks inside texts are
 * escaped, and states such as disabled, on or a fill colour are added to each line.
 */
#include "platform/device/ScreenDump.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIProgressView.h"
#include "support/SampleScreen.h"

using namespace platform;

namespace {

TEST(ScreenDumpTest, PrintsTheVisibleScreenInReadingOrder) {
  device_test::Sample sample;
  // Rows are numbered [section,row], and the row text Plaza, line break, Mayor comes out with the
  // break written as \n.
  EXPECT_EQ(dumpScreen(),
            "window UINavigationController\n"
            "screen UINavigationController\n"
            "  nav \"Buscar\" left \"a\" right \"d\" (disabled)\n"
            "  screen SearchScreen \"Buscar\"\n"
            "    label \"T Llamar\"\n"
            "    button \"Filtros\"\n"
            "    button \"Guardar\" disabled\n"
            "    switch on\n"
            "    field \"Buscar restaurante\" placeholder\n"
            "    segments [\"Lugares\"] \"Descubre\" \"Ofertas\" (disabled)\n"
            "    table\n"
            "      section \"A\"\n"
            "      row [0,0] \"Asador Donostiarra\" \"Calle Mayor 1\"\n"
            "      row [0,1] \"Azafrán\"\n"
            "      section \"B\"\n"
            "      row [1,0] \"Bodega \\\"La Uva\\\"\" \"Plaza\\nMayor\"\n");
}

TEST(ScreenDumpTest, PushedScreensShowTheBackButtonAndPresentedOnesComeOnTop) {
  device_test::Sample sample;
  // The status bar style shows on the window line only when it is set; the first test has no such
  // note.
  UIApplication::sharedApplication().setStatusBarStyle(UIStatusBarStyle::lightContent);
  auto card = std::make_shared<UIViewController>();
  card->setTitle("Lugar");
  // The pushed screen's bar shows a back button titled with the screen below it.
  sample.nav->pushViewController(card, false);
  auto alert = UIAlertController::alertControllerWithTitle("Borrar", "¿Seguro?",
                                                           UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::actionWithTitle("Sí", UIAlertActionStyle::destructive, nullptr));
  auto no = UIAlertAction::actionWithTitle("No", UIAlertActionStyle::cancel, nullptr);
  // A disabled action is marked "disabled" in its own line.
  no->setEnabled(false);
  alert->addAction(no);
  card->presentViewController(alert, false);
  EXPECT_EQ(dumpScreen(),
            "window UINavigationController status bar light\n"
            "screen UINavigationController\n"
            "  nav \"Lugar\" back \"Buscar\"\n"
            "  screen UIViewController \"Lugar\"\n"
            "alert \"Borrar\" \"¿Seguro?\"\n"
            "  action \"Sí\"\n"
            "  action \"No\" disabled\n");
}

TEST(ScreenDumpTest, ShowsTheMessageComposer) {
  device_test::Sample sample;
  auto composer = std::make_shared<MFMessageComposeViewController>();
  composer->setBody("Alta &&0&3-28");
  composer->setRecipients({"600000000"});
  sample.nav->presentViewController(composer, false);
  const std::string dump = dumpScreen();
  // Only the composer's line is checked, so the dump is cut at "composer".
  EXPECT_EQ(dump.substr(dump.find("composer")), "composer to \"600000000\" \"Alta &&0&3-28\"\n");
}

TEST(ScreenDumpTest, WithoutAWindowSaysSo) {
  // No Sample is built here, so no window exists.
  EXPECT_EQ(dumpScreen(), "no window\n");
}

}  // namespace

namespace {

TEST(ScreenDumpTest, ABarWhosePictureIsOfOneColourSaysWhichColour) {
  device_test::Sample sample;
  auto& bar = sample.nav->navigationBar();
  // One black pixel with alpha 76 is shown as 30% (76/255 is about 0.30).
  bar.setBackgroundImage(UIImage::imageWithPixels(1, 1, 1, {0, 0, 0, 76}));
  EXPECT_NE(dumpScreen().find("  nav \"Buscar\" [bar black at 30%] left"), std::string::npos);
  // Two equal opaque pixels give a hex colour: 217, 91, 67 are d9, 5b, 43.
  bar.setBackgroundImage(UIImage::imageWithPixels(2, 1, 1, {217, 91, 67, 255, 217, 91, 67, 255}));
  EXPECT_NE(dumpScreen().find("  nav \"Buscar\" [bar #d95b43] left"), std::string::npos);
  // Pixels that differ give no colour note at all.
  bar.setBackgroundImage(UIImage::imageWithPixels(2, 1, 1, {0, 0, 0, 255, 1, 1, 1, 255}));
  EXPECT_NE(dumpScreen().find("  nav \"Buscar\" left"), std::string::npos);
}

}  // namespace

namespace {

TEST(ScreenDumpTest, AProgressBarSaysHowFarOrThatItsIndeterminateBouncerMoves) {
  device_test::Sample sample;
  auto bar = std::make_shared<UIProgressView>(CGRect::make(20, 400, 200, 4));
  // 0.5 is shown as 50% while the bouncer subview stays hidden.
  bar->setProgress(0.5f);
  auto bouncer = std::make_shared<UIView>(CGRect::make(0, 0, 60, 4));
  bouncer->setHidden(true);
  bar->addSubview(bouncer);
  sample.search->view()->addSubview(bar);
  EXPECT_NE(dumpScreen().find("    progress 50%\n"), std::string::npos) << dumpScreen();
  // Once the bouncer is visible, the bar is shown as indeterminate instead of as a percentage.
  bouncer->setHidden(false);
  EXPECT_NE(dumpScreen().find("    progress indeterminate\n"), std::string::npos) << dumpScreen();
}

}  // namespace
