/*
 * Shows a place's header pictures. A cache hit puts the cached profile and blur pictures straight
 * into the views. A miss hands GuidePictures a load keyed on a header view: the render runs off
 * the main thread, and the completion on the main thread caches and shows the profile picture,
 * then queues the blur. The blur works on the work queue, then hops to the main queue to cache and
 * fade in its result. One Core Image context is made per show() and shared by the render and the
 * blur.
 */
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
  // Recovers the owning shared_ptr so the closures below can hold or weakly watch the view; a null
  // pointer gives null, which show() treats as an absent view.
  return view ? std::static_pointer_cast<UIImageView>(view->sharedFromThis()) : nullptr;
}

}  // namespace

HeaderPictures::HeaderPictures(std::shared_ptr<Restaurants> restaurants)
    : HeaderPictures(std::move(restaurants), imageCache(), sharedOperationQueue()) {}

HeaderPictures::HeaderPictures(std::shared_ptr<Restaurants> restaurants, UIImageCache& cache,
                               platform::NSOperationQueue& workQueue)
    : restaurants_(std::move(restaurants)), cache_(cache), workQueue_(workQueue) {}

void HeaderPictures::show(int64_t rid, UIImageView* profileView, UIImageView* backgroundView,
                          GuidePictures& pictures) {
  std::shared_ptr<UIImageView> profile = shared(profileView);
  std::shared_ptr<UIImageView> background = shared(backgroundView);
  // Only the profile key decides the hit; the background takes the blur lookup as it comes, even
  // when it holds nothing.
  if (auto cached = cache_.get(profileKey(rid))) {
    // Loads on their way for these views are superseded.
    if (profile) GuidePictures::setInto(profile, cached);
    if (background) GuidePictures::setInto(background, cache_.get(blurKey(rid)));
    return;
  }
  // The load is keyed on the profile view when there is one, else on the background; with neither
  // view nothing is loaded at all.
  const std::shared_ptr<const platform::UIView> shown =
      profile ? std::shared_ptr<const platform::UIView>(profile) : background;
  if (!shown) return;
  const std::shared_ptr<const void> target = shown;
  auto context = ContextMaker::makeMeAContext();
  UIImageCache* cache = &cache_;
  platform::NSOperationQueue* workQueue = &workQueue_;
  // Weak, so a completion arriving after the profile view has gone does nothing to it, while the
  // background is captured strongly and kept alive through the blur.
  std::weak_ptr<UIImageView> weakProfile = profile;
  pictures.load(
      target,
      [restaurants = restaurants_, rid, context] { return render(restaurants, rid, *context); },
      [rid, weakProfile, background, context, cache, workQueue](GuidePictures::Picture picture) {
        // A failed render leaves both views as they are and starts no blur.
        if (!picture) return;
        cache->set(picture, profileKey(rid));
        if (auto view = weakProfile.lock()) view->setImage(picture);
        blur(picture->CGImage(), context, rid, background, *cache, *workQueue);
      },
      GuidePictures::inWindow(shown));
}

GuidePictures::Picture HeaderPictures::render(const std::shared_ptr<Restaurants>& restaurants,
                                              int64_t rid, CIContext& context) {
  std::optional<CIImage> source;
  // A missing database object, unreadable data or a failed decode all fall through to the bundle
  // picture.
  if (restaurants) source = CIImage::imageWithData(restaurants->profileImage(rid));
  if (!source) source = CIImage::imageWithImage(UIImage::imageNamed(kNoImage));
  if (!source) return nullptr;
  auto rendered = context.createCGImage(
      source->imageByApplyingFilter("CILanczosScaleTransform", {}), source->extent());
  if (!rendered) return nullptr;
  return UIImage::imageWithCGImage(rendered, kProfileScale, platform::UIImageOrientation::up);
}

void HeaderPictures::blurHeaderImage(std::shared_ptr<const platform::CGImage> source,
                                     std::shared_ptr<CIContext> context, int64_t rid,
                                     std::shared_ptr<UIImageView> target) {
  blur(std::move(source), std::move(context), rid, std::move(target), cache_, workQueue_);
}

void HeaderPictures::blur(std::shared_ptr<const platform::CGImage> source,
                          std::shared_ptr<CIContext> context, int64_t rid,
                          std::shared_ptr<UIImageView> target, UIImageCache& cache,
                          platform::NSOperationQueue& workQueue) {
  workQueue.addOperation([source, context, rid, target, cache = &cache] {
    auto image = CIImage::imageWithCGImage(source);
    if (!image) return;
    // Clamping repeats the edge pixels outward so the blur does not fade the borders; rendering
    // over the original extent crops the result back to the picture's size.
    auto blurred = image->imageByClampingToExtent().imageByApplyingFilter(
        "CIGaussianBlur", {{"inputRadius", kBlurRadius}});
    auto picture = UIImage::imageWithCGImage(context->createCGImage(blurred, image->extent()));
    if (!picture) return;
    platform::NSOperationQueue::mainQueue().addOperation([picture, rid, target, cache] {
      // Cached before the target check, so the blur is kept even when no background view was
      // given.
      cache->set(picture, blurKey(rid));
      if (!target) return;
      target->setAlpha(0);
      target->setImage(picture);
      platform::UIView::animateWithDuration(kFadeDuration, [target] { target->setAlpha(1); });
    });
  });
}
