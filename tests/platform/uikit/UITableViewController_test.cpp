// A small sample screen: a navigation controller over a table whose row pushes a detail screen,
// and whose detail presents a dimmed sheet.
#include "platform/uikit/UITableViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

// An empty subclass, so the test can recognise the presented controller with dynamic_pointer_cast.
class Sheet : public UIViewController {};

// Puts a dimming view behind the presented view and fixes the sheet's frame. A tap on the dimming
// view dismisses the sheet.
class SheetPresentation : public UIPresentationController {
 public:
  using UIPresentationController::UIPresentationController;
  std::shared_ptr<UIView> dimming = std::make_shared<UIView>();
  void presentationTransitionWillBegin() override {
    dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    dimming->setFrame(containerView()->bounds());
    // Index 0 places the dimming view below everything else in the container, so the sheet stays
    // above it.
    containerView()->insertSubviewAtIndex(dimming, 0);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The tap action dismisses through the presented controller, so tapping the dimmed area closes
    // the sheet just as the test expects.
    tap->addAction([this](UIGestureRecognizer&) {
      presentedViewController()->dismissViewControllerAnimated(true);
    });
    dimming->addGestureRecognizer(tap);
  }
  CGRect frameOfPresentedViewInContainerView() const override {
    // A sheet 200 points tall starting at y 368, so its bottom edge lies at y 568.
    return CGRect::make(0, 368, 320, 200);
  }
};

class SheetDelegate : public UIViewControllerTransitioningDelegate {
 public:
  // Because showSheet sets the custom presentation style, the presentation controller comes from
  // here. It is always a SheetPresentation, which the test's static_cast relies on.
  std::shared_ptr<UIPresentationController> presentationControllerForPresentedViewController(
      const std::shared_ptr<UIViewController>& presented,
      const std::shared_ptr<UIViewController>& presenting, UIViewController*) override {
    return std::make_shared<SheetPresentation>(presented, presenting);
  }
};

// Place is set by the segue before the view loads, and viewDidLoad turns it into the title.
// MoreButton is weak, so the test can reach the button while the view alone owns it.
class Detail : public UIViewController {
 public:
  std::string place;
  std::weak_ptr<UIButton> moreButton;
  std::shared_ptr<SheetDelegate> sheetDelegate = std::make_shared<SheetDelegate>();
  void viewDidLoad() override {
    setTitle(place);
    auto button = std::make_shared<UIButton>(CGRect::make(0, 100, 320, 44));
    button->setTitle("More", UIControlState::normal);
    // A touch-up inside the button calls showSheet on this controller.
    button->addTarget(this, &Detail::showSheet, UIControlEvents::touchUpInside);
    view()->addSubview(button);
    moreButton = button;
  }
  void showSheet() {
    auto sheet = std::make_shared<Sheet>();
    sheet->setModalPresentationStyle(UIModalPresentationStyle::custom);
    sheet->setTransitioningDelegate(sheetDelegate);
    presentViewController(sheet, true);
  }
};

// Serves place names to rows. Each cell's label, tagged 1, is made by the cell factory in
// registerScenes.
class Places : public UITableViewController {
 public:
  std::vector<std::string> places{"Casa Lola", "El Faro", "La Huerta"};
  int numberOfRowsInSection(UITableView&, int) override { return int(places.size()); }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("place", path);
    // Row 1 of the three places gives "El Faro".
    cell->viewWithTagAs<UILabel>(1)->setText(places[size_t(path.row)]);
    return cell;
  }
  // The sender is the tapped cell, held as a shared_ptr<UIView>. Its index path picks which place
  // the new Detail shows.
  void prepareForSegue(UIStoryboardSegue& segue, const std::any& sender) override {
    auto cell =
        std::dynamic_pointer_cast<UITableViewCell>(std::any_cast<std::shared_ptr<UIView>>(sender));
    auto path = tableView().indexPathForCell(cell.get());
    segue.destinationAs<Detail>()->place = places[size_t(path->row)];
  }
};

// Registers a detail scene and a places scene in the "Sample" storyboard. The places scene,
// registered with the trailing true, is what the test gets from instantiateInitialViewController,
// wrapped in a navigation controller.
void registerScenes() {
  registerStoryboardScene("Sample", "detail",
                          [](const auto&) { return std::make_shared<Detail>(); });
  registerStoryboardScene(
      "Sample", "places",
      [](const std::shared_ptr<UIStoryboard>& storyboard) {
        auto places = std::make_shared<Places>();
        // A show segue whose destination is built through the storyboard, so each push gets a
        // fresh Detail.
        places->addSegue(
            "show-detail",
            {UIStoryboardSegueKind::show,
             [storyboard] { return storyboard->instantiateViewControllerWithIdentifier("detail"); },
             true, std::nullopt, std::nullopt, nullptr});
        places->setViewBuilder([](UIViewController& c) {
          auto table = std::make_shared<UITableView>(CGRect::make(0, 0, 320, 568));
          // The table built here becomes the controller's view, so the cell factory holds the
          // controller only weakly. If the controller is gone, new cells are simply left without
          // the segue.
          std::weak_ptr<UIResponder> owner = c.weak_from_this();
          table->registerCellFactory(
              "place",
              [owner] {
                auto cell = std::make_shared<UITableViewCell>();
                auto label = std::make_shared<UILabel>(CGRect::make(15, 0, 290, 44));
                label->setTag(1);
                cell->contentView().addSubview(label);
                if (auto controller = std::static_pointer_cast<UIViewController>(owner.lock())) {
                  // Wires a selection of this cell to the "show-detail" segue, which is how a row
                  // tap reaches prepareForSegue with the cell as sender.
                  connectSelectionSegue(*cell, *controller, "show-detail");
                }
                return cell;
              },
              true);
          return table;
        });
        return std::make_shared<UINavigationController>(places);
      },
      true);
}

TEST(SampleScreenTest, ARowPushesTheDetailWhichPresentsADimmedSheet) {
  registerScenes();
  auto nav = std::dynamic_pointer_cast<UINavigationController>(
      UIStoryboard::storyboardWithName("Sample")->instantiateInitialViewController());
  auto window = testing_support::showInWindow(nav);
  auto places = std::static_pointer_cast<Places>(nav->topViewController());
  UITableView& table = places->tableView();
  // All three 44-point rows fit in the 568-point table, so each one has a visible cell.
  ASSERT_EQ(table.visibleCells().size(), 3u);
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 1})->viewWithTagAs<UILabel>(1)->text(), "El Faro");

  UserInput::tapRow(table, {0, 1});
  auto detail = std::dynamic_pointer_cast<Detail>(nav->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->title(), "El Faro");
  EXPECT_THROW(UserInput::tap(*detail->moreButton.lock()), InputRefused) << "the push is animating";
  // Only after the push transition ends does the detail count as appeared and accept taps.
  advance(kNavigationTransitionDuration);
  EXPECT_TRUE(detail->isAppeared());

  UserInput::tap(*detail->moreButton.lock());
  // The navigation controller reports the sheet as presented, even though the detail asked for it.
  auto sheet = std::dynamic_pointer_cast<Sheet>(nav->presentedViewController());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(detail->presentedViewController(), sheet);
  // This frame comes from frameOfPresentedViewInContainerView.
  EXPECT_EQ(sheet->view()->frame(), CGRect::make(0, 368, 320, 200));
  advance(kDefaultModalTransitionDuration);
  EXPECT_TRUE(sheet->isAppeared());
  EXPECT_TRUE(detail->isAppeared()) << "a custom sheet leaves the screen beneath on show";

  auto* presentation = static_cast<SheetPresentation*>(sheet->presentationController());
  // The tap reaches the dimming view's recognizer, which starts the dismissal. The dismissal ends
  // after one modal transition duration.
  UserInput::tap(*presentation->dimming);
  advance(kDefaultModalTransitionDuration);
  EXPECT_EQ(nav->presentedViewController(), nullptr);

  UserInput::tapBackButton(*nav);
  advance(kNavigationTransitionDuration);
  EXPECT_EQ(nav->topViewController(), places);
  EXPECT_FALSE(table.indexPathForSelectedRow()) << "the table controller clears the selection";
}

TEST(SampleScreenTest, AnAlertRunsTheHandlerOfTheTappedActionAfterItsDismissal) {
  auto root = std::make_shared<UIViewController>();
  auto window = testing_support::showInWindow(root);
  auto alert = UIAlertController::alertControllerWithTitle("Delete?", "Really",
                                                           UIAlertControllerStyle::alert);
  std::vector<std::string> tapped;
  alert->addAction(
      UIAlertAction::actionWithTitle("Delete", UIAlertActionStyle::destructive,
                                     [&](UIAlertAction& a) { tapped.push_back(*a.title()); }));
  alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel, nullptr));
  LogCapture console;
  // A second cancel action is rejected with an NSException. LogCapture keeps the exception's
  // console text out of the test output.
  EXPECT_THROW(alert->addAction(
                   UIAlertAction::actionWithTitle("Again", UIAlertActionStyle::cancel, nullptr)),
               NSException);
  root->presentViewController(alert, false);
  // While the alert is shown, the view beneath is dimmed.
  EXPECT_EQ(root->view()->tintAdjustmentMode(), UIViewTintAdjustmentMode::dimmed);
  EXPECT_THROW(UserInput::tapAlertAction(*alert, "Nope"), InputRefused);
  UserInput::tapAlertAction(*alert, "Delete");
  // Tapping an action starts the dismissal. Its handler has not run yet.
  EXPECT_TRUE(tapped.empty());
  advance(kDefaultModalTransitionDuration);
  // The handler runs once the dismissal transition ends, and the tint returns to normal.
  EXPECT_EQ(tapped, std::vector<std::string>{"Delete"});
  EXPECT_EQ(root->view()->tintAdjustmentMode(), UIViewTintAdjustmentMode::normal);
}

}  // namespace
}  // namespace platform
