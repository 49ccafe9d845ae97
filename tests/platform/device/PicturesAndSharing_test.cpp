// The device with a zooming picture, a share sheet, a note in a table row and the device turned.
#include <gtest/gtest.h>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextView.h"
#include "support/UIKitTesting.h"

using namespace platform;

namespace {

// A screen with a picture of 800 x 600 points that zooms from 0.5 to 2 (a double tap zooms to
// twice, another back), over a table with one row holding a note.
class PictureScreen final : public UIViewController,
                            public UIScrollViewDelegate,
                            public UITableViewDataSource {
 public:
  // The scroll view that holds the picture; the double tap reads and sets its zoom scale, and the
  // dump reports that scale as a percentage.
  std::shared_ptr<UIScrollView> scroll;
  std::shared_ptr<UIImageView> picture;
  std::shared_ptr<UITableView> table;
  // Each size given to viewWillTransitionToSize, in the order of the turns.
  std::vector<CGSize> sizes;

  void viewDidLoad() override {
    scroll = std::make_shared<UIScrollView>(CGRect::make(0, 0, 320, 300));
    picture = std::make_shared<UIImageView>(CGRect::make(0, 0, 800, 600));
    scroll->addSubview(picture);
    scroll->setScrollDelegate(this);
    // The range 0.5 to 2 is set before the starting scale, which sits at its lower end and shows
    // in the dump as "zoom 50%".
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(2);
    scroll->setZoomScale(0.5);
    auto twice = std::make_shared<UITapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    // A toggle: at exactly 0.5 it goes to 2, and from any other scale, 2 included, back to 0.5.
    // The exact comparison holds because only 0.5 and 2 are ever set.
    twice->addAction([this](UIGestureRecognizer&) {
      scroll->setZoomScale(scroll->zoomScale() == 0.5 ? 2 : 0.5);
    });
    scroll->addGestureRecognizer(twice);
    view()->addSubview(scroll);
    table = std::make_shared<UITableView>(CGRect::make(0, 300, 320, 100));
    // The identifier "note" must match the one cellForRowAtIndexPath dequeues. Each cell carries a
    // 320 x 44 text view, which is what the "type" command fills.
    table->registerCellFactory("note", [] {
      auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "note");
      auto note = std::make_shared<UITextView>(CGRect::make(0, 0, 320, 44));
      cell->contentView().addSubview(note);
      return cell;
    });
    table->setDataSource(this);
    view()->addSubview(table);
  }
  // Both views were handed `this`, so they are detached before the screen goes away. The checks
  // cover a screen whose view never loaded.
  ~PictureScreen() override {
    if (scroll) scroll->setScrollDelegate(nullptr);
    if (table) table->setDataSource(nullptr);
  }
  // Zooming scales the 800 x 600 picture, which is the subject the dump and "doubletap picture"
  // name.
  UIView* viewForZoomingInScrollView(UIScrollView&) override { return picture.get(); }
  int numberOfRowsInSection(UITableView&, int) override { return 1; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& t,
                                                         const NSIndexPath& p) override {
    return t.dequeueReusableCellWithIdentifier("note", p);
  }
  // The base class runs first, then the new size is recorded for the test to compare.
  void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* c) override {
    UIViewController::viewWillTransitionToSize(size, c);
    sizes.push_back(size);
  }
};

class PicturesAndSharingTest : public testing::Test {
 protected:
  // screen_ is declared before window_, so its default initializer has already made the screen
  // when showInWindow receives it here; swapping the two declarations would hand showInWindow an
  // empty pointer.
  PicturesAndSharingTest() : window_(testing_support::showInWindow(screen_)) {}
  std::string dump() { return dumpScreen(*window_); }

  std::shared_ptr<PictureScreen> screen_ = std::make_shared<PictureScreen>();
  std::shared_ptr<UIWindow> window_;
  CommandInterpreter interpreter_;
};

TEST_F(PicturesAndSharingTest, APictureThatZoomsShowsItsZoomAndADoubleTapZoomsIt) {
  EXPECT_NE(dump().find("picture 800x600 zoom 50%"), std::string::npos) << dump();
  // The answer reports the zoom as it stood before the tap (50%), while the scale afterwards is 2.
  auto outcome = interpreter_.performLine("doubletap picture");
  EXPECT_EQ(outcome->message, "double-tapped picture 800x600 (zoom 50%)");
  EXPECT_EQ(screen_->scroll->zoomScale(), 2);
  EXPECT_NE(dump().find("picture 800x600 zoom 200%"), std::string::npos);
  EXPECT_EQ(interpreter_.performLine("doubletap nothing")->message,
            "double tap refused: nothing on the screen shows \"nothing\"");
}

TEST_F(PicturesAndSharingTest, ANoteInARowShowsItsTextAndTakesTyping) {
  // The single row shows its note's empty text; after typing, the row is also marked as editing.
  EXPECT_NE(dump().find("row [0,0] text \"\""), std::string::npos) << dump();
  interpreter_.performLine("type Mesa fuera");
  EXPECT_NE(dump().find("row [0,0] text \"Mesa fuera\" editing"), std::string::npos) << dump();
}

TEST_F(PicturesAndSharingTest, TheShareSheetShowsItsItemsAndAPersonCopiesOrCancels) {
  std::vector<std::string> finished;
  for (const char* action : {"Copy", "Cancel"}) {
    // Each pass presents a fresh sheet. Copy completes with the copy activity type, and Cancel
    // completes with no type and not completed. The sheet is gone afterwards in both cases.
    auto sheet = std::make_shared<UIActivityViewController>(
        std::vector<UIActivityItem>{std::string("Casa\nCalle 5")});
    sheet->setCompletionWithItemsHandler([&](std::optional<std::string> type, bool completed) {
      finished.push_back(type.value_or("none") + (completed ? " done" : " cancelled"));
    });
    screen_->presentViewController(sheet, false);
    // The dump writes the item's newline as an escaped "\n".
    EXPECT_NE(dump().find("share \"Casa\\nCalle 5\"\n  action \"Copy\"\n  action \"Cancel\""),
              std::string::npos)
        << dump();
    EXPECT_EQ(interpreter_.performLine(std::string("tap ") + action)->message,
              std::string("tapped share sheet action \"") + action + "\"");
    EXPECT_FALSE(screen_->presentedViewController());
  }
  EXPECT_EQ(finished, (std::vector<std::string>{
                          std::string(UIActivityViewController::kActivityTypeCopy) + " done",
                          "none cancelled"}));
  EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "Casa\nCalle 5");
}

TEST_F(PicturesAndSharingTest, TurningTheDeviceTurnsTheScreenWhereTheAppAllows) {
  // Landscape left swaps the window to 568 x 320 and reaches the screen as a single transition.
  // Upside down is not taken, so the screen stays landscape; portrait brings back 320 x 568.
  EXPECT_EQ(interpreter_.performLine("rotate left")->message,
            "turned the device to landscape left");
  EXPECT_EQ(screen_->sizes, (std::vector<CGSize>{{568, 320}}));
  EXPECT_EQ(window_->bounds().size, (CGSize{568, 320}));
  EXPECT_EQ(interpreter_.performLine("rotate upside-down")->message,
            "turned the device to upside down; the screen stays landscape left");
  EXPECT_EQ(interpreter_.performLine("rotate portrait")->message, "turned the device to portrait");
  EXPECT_EQ(window_->bounds().size, (CGSize{320, 568}));
}

}  // namespace
