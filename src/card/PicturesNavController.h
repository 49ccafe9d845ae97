// The navigation controller around the picture gallery (GalleryViewController.h).
//
// The card opens it ("show-pictures") after setting `provider` (the pictures to page through;
// none when the card has none) and `restaurantName`. While it is shown the device may turn.
// Ownership: shares the provider with the card; its root, the gallery, reads it from here.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>

#include "card/PagedPicturesProvider.h"
#include "platform/uikit/UINavigationController.h"

class PicturesNavController : public platform::UINavigationController {
 public:
  using UINavigationController::UINavigationController;

  std::shared_ptr<PagedPicturesProvider> provider;
  std::string restaurantName;

  void viewWillAppear(bool animated) override;
};
