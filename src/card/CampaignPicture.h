// The campaign picture of the card's and the more-information screen's campaign rows.
//
// The picture is read and decoded off the main thread (GuidePictures.h) and shown scaled by the
// width of its view over the picture's width, once that width is known (scale 1 for a view not
// laid out yet, whose width of 0 would make an image of infinite size); the view shows none
// until then, and none for a campaign picture that is missing or does not decode.
// Ownership: the load holds the view weakly and shares the database object.
// Thread contract: main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/uikit/UIImageView.h"
#include "ui/GuidePictures.h"

class Restaurants;

void loadCampaignPicture(GuidePictures& pictures, std::shared_ptr<Restaurants> restaurants,
                         int64_t imageId, const std::shared_ptr<platform::UIImageView>& view);
