/*
 * Checks the view hierarchy: subview order, tag search, frame, bounds and centre arithmetic,
 * autoresizing, point conversion, tint inheritance, window-move callbacks and the reasons a view
 * is not visible. The helpers order() and tagged() let each test build views by tag and compare
 * subview order as a short string.
 */
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace platform {
namespace {

// Concatenates tags from back to front, so "312" means tag 3 is backmost. Tags must be single
// digits for the string to read unambiguously.
std::string order(const UIView& parent) {
  std::string out;
  for (auto& v : parent.subviews()) out += std::to_string(v->tag());
  return out;
}

std::shared_ptr<UIView> tagged(int tag, CGRect frame = {}) {
  auto v = std::make_shared<UIView>(frame);
  v->setTag(tag);
  return v;
}

TEST(UIViewTest, SubviewsKeepTheirOrderThroughInsertsAndMoves) {
  auto root = tagged(0);
  auto a = tagged(1), b = tagged(2), c = tagged(3);
  root->addSubview(a);
  root->addSubview(b);
  // Adding a and b gives "12", and inserting c at index 0 gives "312"; each move below is checked
  // the same way.
  root->insertSubviewAtIndex(c, 0);
  EXPECT_EQ(order(*root), "312");
  root->bringSubviewToFront(c.get());
  EXPECT_EQ(order(*root), "123");
  root->insertSubviewBelowSubview(c, a.get());
  EXPECT_EQ(order(*root), "312");
  root->insertSubviewAboveSubview(c, b.get());
  EXPECT_EQ(order(*root), "123");
  root->sendSubviewToBack(b.get());
  EXPECT_EQ(order(*root), "213");
  auto other = tagged(9);
  // The move takes a out of root's list, leaving "23".
  other->addSubview(a);  // moves
  EXPECT_EQ(order(*root), "23");
  EXPECT_EQ(a->superview(), other.get());
  LogCapture console;
  // other is now a's superview, so adding it under a would form a cycle and is refused.
  EXPECT_THROW(a->addSubview(other), NSException) << "a view cannot contain its ancestor";
}

TEST(UIViewTest, ViewWithTagSearchesDepthFirstIncludingItself) {
  auto root = tagged(5);
  auto a = tagged(1);
  auto deep = std::make_shared<UILabel>();
  deep->setTag(7);
  a->addSubview(deep);
  root->addSubview(a);
  root->addSubview(tagged(7));
  // The search checks the view itself first, then descends depth-first. deep (tag 7, inside a) is
  // therefore found before root's later direct child with tag 7.
  EXPECT_EQ(root->viewWithTag(5), root);
  EXPECT_EQ(root->viewWithTag(7), deep);
  EXPECT_EQ(root->viewWithTagAs<UILabel>(7), deep);
  EXPECT_EQ(root->viewWithTag(42), nullptr);
}

TEST(UIViewTest, FrameBoundsAndCentreStayConsistent) {
  UIView v(CGRect::make(10, 20, 100, 50));
  // The centre is the origin plus half the size: (10 + 50, 20 + 25).
  EXPECT_EQ(v.center(), (CGPoint{60, 45}));
  EXPECT_EQ(v.bounds(), CGRect::make(0, 0, 100, 50));
  v.setCenter({0, 0});
  EXPECT_EQ(v.frame(), CGRect::make(-50, -25, 100, 50));
  // Changing bounds keeps the centre at (0, 0), so a 20 by 10 size puts the origin at (-10, -5).
  v.setBounds(CGRect::make(0, 0, 20, 10));
  EXPECT_EQ(v.frame(), CGRect::make(-10, -5, 20, 10));
}

TEST(UIViewTest, AutoresizingSharesTheChangeAmongFlexibleParts) {
  auto parent = std::make_shared<UIView>(CGRect::make(0, 0, 320, 480));
  auto fill = std::make_shared<UIView>(CGRect::make(10, 10, 300, 460));
  fill->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
  auto bottom = std::make_shared<UIView>(CGRect::make(0, 430, 320, 50));
  bottom->setAutoresizingMask(UIViewAutoresizing::flexibleTopMargin |
                              UIViewAutoresizing::flexibleWidth);
  auto fixed = std::make_shared<UIView>(CGRect::make(5, 5, 10, 10));
  parent->addSubview(fill);
  parent->addSubview(bottom);
  parent->addSubview(fixed);
  // Height grows by 88 (480 to 568) and width is unchanged. fill's flexible height takes all 88
  // (460 to 548), bottom's flexible top margin moves it from y 430 to 518, and the unmasked view
  // keeps its frame.
  parent->setFrame(CGRect::make(0, 0, 320, 568));
  EXPECT_EQ(fill->frame(), CGRect::make(10, 10, 300, 548));
  EXPECT_EQ(bottom->frame(), CGRect::make(0, 518, 320, 50));
  EXPECT_EQ(fixed->frame(), CGRect::make(5, 5, 10, 10));
}

TEST(UIViewTest, ConvertingPointsFollowsFramesAndScrollOffsets) {
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  auto a = std::make_shared<UIView>(CGRect::make(10, 100, 200, 200));
  auto b = std::make_shared<UIView>(CGRect::make(5, 5, 50, 50));
  window->addSubview(a);
  a->addSubview(b);
  // In window coordinates: the point plus b's (5, 5) in a plus a's (10, 100) gives (16, 106).
  // Relative to a, only b's offset is added.
  EXPECT_EQ(b->convertPoint({1, 1}, nullptr), (CGPoint{16, 106}));
  EXPECT_EQ(b->convertPoint({1, 1}, a.get()), (CGPoint{6, 6}));
  a->setBounds(CGRect::make(0, 40, 200, 200));  // scrolled down by 40
  // A bounds origin of y 40 shifts a's content, so the same point lands at y 66 in the window
  // instead of 106.
  EXPECT_EQ(b->convertPoint({1, 1}, nullptr), (CGPoint{16, 66}));
}

class TintWatcher : public UIView {
 public:
  int changes = 0;
  void tintColorDidChange() override { ++changes; }
};

TEST(UIViewTest, TintAndDimmingAreInheritedAndReported) {
  auto root = std::make_shared<UIView>();
  auto child = std::make_shared<TintWatcher>();
  root->addSubview(child);
  EXPECT_EQ(child->tintAdjustmentMode(), UIViewTintAdjustmentMode::normal);
  root->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
  EXPECT_EQ(child->tintAdjustmentMode(), UIViewTintAdjustmentMode::dimmed);
  root->setTintColor(UIColor::redColor());
  EXPECT_EQ(child->tintColor(), UIColor::redColor());
  // Dimming and the new colour each notify the child once.
  EXPECT_EQ(child->changes, 2);
  // The child's own switch to normal is the third change; it then keeps its own mode.
  child->setTintAdjustmentMode(UIViewTintAdjustmentMode::normal);
  root->setTintAdjustmentMode(UIViewTintAdjustmentMode::automatic);
  EXPECT_EQ(child->changes, 3) << "a view with its own mode does not inherit the change";
}

class WindowWatcher : public UIView {
 public:
  std::vector<std::string> log;
  void willMoveToWindow(UIWindow* w) override { log.push_back(w ? "will enter" : "will leave"); }
  void didMoveToWindow() override { log.push_back(window() ? "entered" : "left"); }
};

TEST(UIViewTest, WindowMovesReachTheWholeSubtreeOnce) {
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  auto holder = std::make_shared<UIView>();
  auto watcher = std::make_shared<WindowWatcher>();
  holder->addSubview(watcher);
  // Without a window above it, joining a superview sends no window callbacks.
  EXPECT_TRUE(watcher->log.empty());
  window->addSubview(holder);
  holder->addSubview(watcher);  // same superview again: no window change
  holder->removeFromSuperview();
  EXPECT_EQ(watcher->log,
            (std::vector<std::string>{"will enter", "entered", "will leave", "left"}));
}

TEST(UIViewTest, VisibilityNamesTheReason) {
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  auto v = tagged(3);
  // Reasons are checked in turn: first having no window, then the hidden window, until
  // makeKeyAndVisible shows it.
  EXPECT_EQ(v->whyNotVisible(), "UIView tag 3 is not in a window");
  window->addSubview(v);
  EXPECT_EQ(v->whyNotVisible(), "UIView tag 3 is hidden (its ancestor UIWindow is hidden)");
  window->makeKeyAndVisible();
  EXPECT_TRUE(v->isVisibleOnScreen());
}

}  // namespace
}  // namespace platform
