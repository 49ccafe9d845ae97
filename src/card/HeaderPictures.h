// The header pictures of a place without gallery pictures: its profile picture re-rendered
// through Core Image, and a blurred copy of it as the header's background.
//
// show() runs the card's header-picture step for one place:
// - When the cache holds "prof" + the place's identifier, the profile view shows it and the
//   background view whatever the cache holds under "blur" + the identifier (nothing while that
//   blur is still running); no new blur starts.
// - Otherwise the picture is made off the main thread, as the card's guide pictures are
//   (GuidePictures.h, through the card's loads): the source is the place's profile picture, or
//   the bundle picture "noimage" when the place has none or its data is no picture; it is
//   re-rendered through "CILanczosScaleTransform" with the filter's defaults over the picture's
//   extent and made an image of scale 2. Back on the main thread, while the profile view still
//   shows this place's header, it is cached under "prof" + identifier and shown in the profile
//   view; then one operation on the work queue blurs it (blurHeaderImage).
// - Without any source picture, or when the render fails, the header shows no pictures.
// blurHeaderImage clamps the picture to its extent, blurs it with "CIGaussianBlur" of radius 3,
// renders it over the picture's extent and, on the main queue, caches it under "blur" +
// identifier and fades it into the target view: alpha 0, the picture, alpha to 1 over 0.4 s. The
// queued work keeps the target view alive until it has run, also when the card has gone.
// Ownership: shares the database object; the cache and the queue must outlive the object and
// its queued work (the shared ones live for the process).
// Thread contract: show() on the main thread; the profile picture's decoding and rendering on
// the picture queue, the blur's Core Image work on the work queue, their results applied on the
// main queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "database/UIImageCache.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/CoreImage.h"
#include "platform/uikit/UIImageView.h"
#include "ui/GuidePictures.h"

class Restaurants;

class HeaderPictures final {
 public:
  static constexpr double kBlurRadius = 3;
  static constexpr double kFadeDuration = 0.4;
  static constexpr double kProfileScale = 2;
  static constexpr const char* kNoImage = "noimage";

  static std::string profileKey(int64_t rid) { return "prof" + std::to_string(rid); }
  static std::string blurKey(int64_t rid) { return "blur" + std::to_string(rid); }

  // The shared image cache and operation queue.
  explicit HeaderPictures(std::shared_ptr<Restaurants> restaurants);
  HeaderPictures(std::shared_ptr<Restaurants> restaurants, UIImageCache& cache,
                 platform::NSOperationQueue& workQueue);

  // `pictures` are the card's loads: a later header of the same views supersedes this one.
  void show(int64_t rid, platform::UIImageView* profileView, platform::UIImageView* backgroundView,
            GuidePictures& pictures);

  // Blurs `source` on the work queue (see above).
  void blurHeaderImage(std::shared_ptr<const platform::CGImage> source,
                       std::shared_ptr<platform::CIContext> context, int64_t rid,
                       std::shared_ptr<platform::UIImageView> target);

 private:
  // The profile picture re-rendered at scale 2 (see above); any thread.
  static GuidePictures::Picture render(const std::shared_ptr<Restaurants>& restaurants, int64_t rid,
                                       platform::CIContext& context);
  static void blur(std::shared_ptr<const platform::CGImage> source,
                   std::shared_ptr<platform::CIContext> context, int64_t rid,
                   std::shared_ptr<platform::UIImageView> target, UIImageCache& cache,
                   platform::NSOperationQueue& workQueue);

  const std::shared_ptr<Restaurants> restaurants_;
  UIImageCache& cache_;
  platform::NSOperationQueue& workQueue_;
};
