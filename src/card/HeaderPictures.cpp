#include "card/HeaderPictures.h"

#include "card/ContextMaker.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"

using platform::CIContext;
using platform::CIImage;
using platform::UIImage;
using platform::UIImageView;

namespace {

// The view behind a raw pointer, shared (views are owned by shared_ptr).
std::shared_ptr<UIImageView> shared(UIImageView* view) {
  return view ? std::static_pointer_cast<UIImageView>(view->sharedFromThis()) : nullptr;
}

}  // namespace

HeaderPictures::HeaderPictures(std::shared_ptr<Restaurants> restaurants)
    : HeaderPictures(std::move(restaurants), imageCache(), sharedOperationQueue()) {}

HeaderPictures::HeaderPictures(std::shared_ptr<Restaurants> restaurants, UIImageCache& cache,
                               platform::NSOperationQueue& workQueue)
    : restaurants_(std::move(restaurants)), cache_(cache), workQueue_(workQueue) {}

void HeaderPictures::show(int64_t rid, UIImageView* profileView, UIImageView* backgroundView) {
  if (auto cached = cache_.get(profileKey(rid))) {
    if (profileView) profileView->setImage(cached);
    if (backgroundView) backgroundView->setImage(cache_.get(blurKey(rid)));
    return;
  }
  std::optional<CIImage> source;
  if (restaurants_) source = CIImage::imageWithData(restaurants_->profileImage(rid));
  if (!source) source = CIImage::imageWithImage(UIImage::imageNamed(kNoImage));
  if (!source) return;
  auto context = ContextMaker::makeMeAContext();
  auto rendered = context->createCGImage(
      source->imageByApplyingFilter("CILanczosScaleTransform", {}), source->extent());
  if (!rendered) return;
  auto profile =
      UIImage::imageWithCGImage(rendered, kProfileScale, platform::UIImageOrientation::up);
  cache_.set(profile, profileKey(rid));
  if (profileView) profileView->setImage(profile);
  blurHeaderImage(rendered, context, rid, shared(backgroundView));
}

void HeaderPictures::blurHeaderImage(std::shared_ptr<const platform::CGImage> source,
                                     std::shared_ptr<CIContext> context, int64_t rid,
                                     std::shared_ptr<UIImageView> target) {
  UIImageCache* cache = &cache_;
  workQueue_.addOperation([source, context, rid, target, cache] {
    auto image = CIImage::imageWithCGImage(source);
    if (!image) return;
    auto blurred = image->imageByClampingToExtent().imageByApplyingFilter(
        "CIGaussianBlur", {{"inputRadius", kBlurRadius}});
    auto picture = UIImage::imageWithCGImage(context->createCGImage(blurred, image->extent()));
    if (!picture) return;
    platform::NSOperationQueue::mainQueue().addOperation([picture, rid, target, cache] {
      cache->set(picture, blurKey(rid));
      if (!target) return;
      target->setAlpha(0);
      target->setImage(picture);
      platform::UIView::animateWithDuration(kFadeDuration, [target] { target->setAlpha(1); });
    });
  });
}
