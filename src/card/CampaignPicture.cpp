/*
 * Loads a campaign picture by its image id through the shared database, off the main thread, and
 * scales it so that its width fills the view.
 */
#include "card/CampaignPicture.h"

#include "database/Restaurants.h"

void loadCampaignPicture(GuidePictures& pictures, std::shared_ptr<Restaurants> restaurants,
                         int64_t imageId, const std::shared_ptr<platform::UIImageView>& view) {
  pictures.loadInto(view, GuidePictures::decoding([restaurants = std::move(restaurants), imageId] {
                      return restaurants->adImage(imageId);
                    }),
                    [](GuidePictures::Picture picture, platform::UIImageView& shown) {
                      const double w = shown.frame().width();
                      const double p = picture ? picture->size().width : 0;
                      // Example: a 320-point-wide view and a 640-wide picture give scale 0.5.
                      return GuidePictures::withScale(picture, w > 0 && p > 0 ? w / p : 1);
                    });
}
