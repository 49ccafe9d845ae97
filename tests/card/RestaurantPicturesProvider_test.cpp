/*
 * Checks the picture provider of a place's card. It counts the given image ids and, for pages 1 to
 * count, answers a picture and a caption in the guide's language. A picture that does not decode
 * gives an empty-sized image but keeps its caption. Any page outside that range gives an
 * empty-sized image and an empty caption.
 */
#include "card/RestaurantPicturesProvider.h"

#include <gtest/gtest.h>

#include "CardFixture.h"

namespace {

using card_test::CardTest;

TEST_F(CardTest, APageShowsItsPictureAndCaptionAndNothingElseFails) {
  useGuide();
  restaurants_->setLang("es");
  RestaurantPicturesProvider provider(restaurants_);
  provider.imageIds = {7, 9, 12};
  EXPECT_EQ(provider.count(), 3);
  EXPECT_EQ(provider.imageAt(1)->toString(), "image 40x20@1");
  EXPECT_EQ(provider.captionAt(1), "Sala");
  EXPECT_EQ(provider.imageAt(3)->toString(), "image 30x30@1");
  EXPECT_EQ(provider.imageAt(2)->size(), (platform::CGSize{})) << "picture 9 does not decode";
  EXPECT_EQ(provider.captionAt(2), "Rota");
  // Pages are counted from 1, so 0 and 4 fall on either side of the three ids.
  for (int outside : {0, 4, -1}) {
    EXPECT_EQ(provider.imageAt(outside)->size(), (platform::CGSize{})) << outside;
    EXPECT_EQ(provider.captionAt(outside), "") << outside;
  }
  RestaurantPicturesProvider none(restaurants_);
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(none.imageAt(1)->size(), (platform::CGSize{}));
}

}  // namespace
