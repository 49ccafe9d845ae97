/*
 * Exercises the card header's three effects on bare views, with no card around them: the
 * navigation bar's background bitmap and translucency as the table scrolls, the pull-down stretch
 * of the gallery picture and profile picture, and the placement of the last row against the
 * screen's bottom edge. Each test plants constraints carrying the identifiers the effects look up,
 * so a result is read straight from a constraint's constant. Constraints without those identifiers
 * show that the effects leave everything else alone.
 */
#include "card/CardHeaderEffects.h"

#include <gtest/gtest.h>

#include "ui/Globals.h"

namespace {

using platform::CGRect;
using platform::NSLayoutAttribute;
using platform::NSLayoutConstraint;
using platform::UIView;

// Makes a top constraint with no second item, tags it with the identifier and adds it to the
// holder. The test keeps the pointer, so the constant the effect writes can be read back.
std::shared_ptr<NSLayoutConstraint> constraint(UIView& holder, const std::string& identifier,
                                               platform::CGFloat constant) {
  auto c = NSLayoutConstraint::constraintWithItem(&holder, NSLayoutAttribute::top,
                                                  platform::NSLayoutRelation::equal, nullptr,
                                                  NSLayoutAttribute::notAnAttribute, 1, constant);
  c->setIdentifier(identifier);
  holder.addConstraint(c);
  return c;
}

TEST(CardHeaderEffectsTest, TheBarGetsTheColoursBitmapAndTranslucency) {
  CardHeaderEffects effects(Globals::colourD95b43());
  platform::UINavigationBar bar(CGRect::make(0, 20, 320, 44));  // bottom edge at 64
  effects.matchBarColor(false, &bar, 0, 200.0);
  ASSERT_NE(bar.backgroundImage(), nullptr);
  // At offset 0 the bitmap is translucent black, alpha 76 of 255, and the bar is marked
  // translucent.
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{0, 0, 0, 76}));
  EXPECT_TRUE(bar.isTranslucent());
  effects.matchBarColor(false, &bar, 136, 200.0);
  // At offset 136 the bitmap holds the constructor's colour, fully opaque, and translucency is
  // off.
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{217, 91, 67, 255}));
  EXPECT_FALSE(bar.isTranslucent());
  // An unchanged colour installs nothing; a forced call installs it again.
  bar.setBackgroundImage(nullptr);
  // Offset 400 gives the same opaque colour as 136, so a call that is not forced leaves the
  // cleared background empty.
  effects.matchBarColor(false, &bar, 400, 200.0);
  EXPECT_EQ(bar.backgroundImage(), nullptr);
  effects.matchBarColor(true, &bar, 400, 200.0);
  EXPECT_NE(bar.backgroundImage(), nullptr);
  // No bar: nothing happens.
  effects.matchBarColor(true, nullptr, 0, 200.0);
}

TEST(CardHeaderEffectsTest, PullingDownStretchesThePictureAndMovesTheProfilePicture) {
  CardHeaderEffects effects(Globals::colourD95b43());
  auto holder = std::make_shared<UIView>();
  auto picture = std::make_shared<UIView>();
  holder->addSubview(picture);
  auto top = constraint(*holder, "gallery-image-top", 0);
  auto profile = constraint(*holder, "profile-pic-y", 120);
  // An untagged constraint on the same holder; its constant must still be 7 at the end.
  auto other = constraint(*holder, "", 7);
  // Pulling down 50 points sets the picture's top to -50 and moves the profile picture 50 points
  // lower, from 120 to 170. The starting 120 is recorded for later calls.
  effects.stretchPicture(-50, picture.get());
  EXPECT_EQ(top->constant(), -50);
  EXPECT_EQ(profile->constant(), 170);
  EXPECT_EQ(effects.originalProfilePicY, 120);
  effects.stretchPicture(-80, picture.get());
  EXPECT_EQ(profile->constant(), 200);  // from the recorded start, not the last value
  // Offset 0, or a positive offset (scrolled up), puts both constraints back to their resting
  // values.
  for (double back : {0.0, 30.0}) {
    effects.stretchPicture(back, picture.get());
    EXPECT_EQ(top->constant(), 0);
    EXPECT_EQ(profile->constant(), 120);
  }
  EXPECT_EQ(other->constant(), 7);
  // Without the picture or its superview: nothing.
  effects.stretchPicture(-10, nullptr);
  // The holder has no superview, so this changes nothing.
  effects.stretchPicture(-10, holder.get());
  EXPECT_EQ(top->constant(), 0);
}

TEST(CardHeaderEffectsTest, TheMyPlacesRowSitsOnTheScreensBottomEdge) {
  CardHeaderEffects effects(Globals::colourD95b43());
  platform::UIScrollView table(CGRect::make(0, 0, 320, 568));
  auto content = std::make_shared<UIView>();
  auto top = constraint(*content, "last-cell-top", 0);
  auto bottom = constraint(*content, "last-cell-bottom", 0);
  struct Case {
    double contentHeight, offset, top, bottom;
  };
  // The screen-sized table is 568 tall. For example, 468 of content leaves 568 - 468 = 100 points
  // empty, giving top 100 and bottom -100. At offset 482 the screen shows down to 482 + 568 =
  // 1050, which is 50 past the content's end of 1000. Offset 432 ends exactly at 1000.
  const Case cases[] = {
      {468, 0, 100, -100},   // shorter than the screen: 100 points empty below the content
      {1000, 0, 0, 0},       // content reaches below the screen's bottom edge
      {1000, 482, 50, -50},  // pulled up 50 points past its end
      {1000, 432, 0, 0},     // exactly at its end
  };
  for (const Case& c : cases) {
    table.setContentSize({320, c.contentHeight});
    table.setContentOffset({0, c.offset});
    effects.moveLastCellToBottom(table, content.get());
    EXPECT_EQ(top->constant(), c.top) << c.contentHeight << " " << c.offset;
    EXPECT_EQ(bottom->constant(), c.bottom) << c.contentHeight << " " << c.offset;
  }
  // With no content view the call must simply return.
  effects.moveLastCellToBottom(table, nullptr);
}

}  // namespace
