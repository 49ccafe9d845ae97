/*
 * Tests ShadowView and ShadowedCell. The first non-empty background colour a ShadowView is given
 * becomes its default, and every later change repaints that default instead. setDefaultBGColor
 * changes what backgroundColor reports at once, but the painted colour only at the next change.
 * ShadowedCell reads its leading constraint's constant in awakeFromNib and can put it back after
 * an inset.
 */
#include "ui/ShadowView.h"

#include <gtest/gtest.h>

#include <memory>

#include "ui/ShadowedCell.h"

using platform::NSLayoutAttribute;
using platform::NSLayoutConstraint;
using platform::NSLayoutRelation;
using platform::UIColor;

namespace {

TEST(ShadowViewTest, TheFirstColourGivenStaysForGood) {
  struct Case {
    const char* name;
    std::vector<std::optional<UIColor>> given;
    std::optional<UIColor> shown;
  };
  // An empty colour never fixes the default, so "nothing, blue, red" settles on blue, and a later
  // empty colour cannot clear red.
  const Case cases[] = {
      {"red then blue", {UIColor::redColor(), UIColor::blueColor()}, UIColor::redColor()},
      {"nothing, blue, red",
       {std::nullopt, UIColor::blueColor(), UIColor::redColor()},
       UIColor::blueColor()},
      {"nothing", {std::nullopt}, std::nullopt},
      {"red then nothing", {UIColor::redColor(), std::nullopt}, UIColor::redColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = std::make_shared<ShadowView>();
    for (const auto& colour : c.given) view->setBackgroundColor(colour);
    EXPECT_EQ(view->backgroundColor(), c.shown);
    // The qualified call skips ShadowView's override and reads the base view's colour, the one
    // actually painted.
    EXPECT_EQ(view->UIView::backgroundColor(), c.shown);  // what is painted
    EXPECT_EQ(view->defaultBGColor(), c.shown);
  }
}

// After red is painted, setting green as default leaves red on screen; the blue change is then
// replaced by green.
TEST(ShadowViewTest, SettingTheDefaultColourIsPaintedAtTheNextChange) {
  auto view = std::make_shared<ShadowView>();
  view->setBackgroundColor(UIColor::redColor());
  view->setDefaultBGColor(UIColor::greenColor());
  EXPECT_EQ(view->backgroundColor(), UIColor::greenColor());
  EXPECT_EQ(view->UIView::backgroundColor(), UIColor::redColor());
  view->setBackgroundColor(UIColor::blueColor());
  EXPECT_EQ(view->UIView::backgroundColor(), UIColor::greenColor());
}

// awakeFromNib records the constant 8 from the scene's constraint; an inset of 20 overwrites it,
// and setDefaultShadowInset restores 8.
TEST(ShadowedCellTest, TheInsetGoesBackToTheConstantTheSceneGave) {
  auto cell = std::make_shared<ShadowedCell>();
  auto shadow = std::make_shared<ShadowView>();
  cell->contentView().addSubview(shadow);
  auto lead = NSLayoutConstraint::constraintWithItem(shadow.get(), NSLayoutAttribute::leading,
                                                     NSLayoutRelation::equal, &cell->contentView(),
                                                     NSLayoutAttribute::leading, 1, 8);
  cell->contentView().addConstraint(lead);
  cell->shadowView = shadow;
  cell->shadowLeadingConstraint = lead;
  cell->awakeFromNib();
  EXPECT_EQ(cell->defaultShadowLead(), 8);

  cell->setShadowInset(20);
  EXPECT_EQ(lead->constant(), 20);
  cell->setDefaultShadowInset();
  EXPECT_EQ(lead->constant(), 8);
}

// With no shadow view or constraint outlet set, the default lead stays 0 and the inset calls
// change nothing.
TEST(ShadowedCellTest, ACellMadeInCodeHasNoInsetAndIgnoresTheCallsWithoutItsOutlet) {
  ShadowedCell cell;
  EXPECT_EQ(cell.defaultShadowLead(), 0);
  cell.awakeFromNib();
  cell.setShadowInset(20);
  cell.setDefaultShadowInset();
  EXPECT_EQ(cell.defaultShadowLead(), 0);
}

}  // namespace
