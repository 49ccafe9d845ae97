/*
 * A view holding an image and a highlighted image; both constructors turn off user interaction,
 * and setImage reports an image change to the animation recorder only while recording is on.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/uikit/UIKitInternal.h"

namespace platform {

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::shared_ptr<const UIImage> image)
    : UIView(image ? CGRect{{0, 0}, image->size()} : CGRect{}), image_(std::move(image)) {
  setUserInteractionEnabled(false);
}

void UIImageView::setImage(std::shared_ptr<const UIImage> image) {
  if (!uikit_internal::recordingAnimatableChanges()) {
    image_ = std::move(image);
    return;
  }
  const std::string from = image_ ? image_->toString() : "none";
  image_ = std::move(image);
  const std::string to = image_ ? image_->toString() : "none";
  // Images are compared by toString, so two images with the same name, size and scale count as no
  // change.
  if (from != to) noteAnimatableChange("image", from, to);
}

std::string UIImageView::debugDescription() const {
  return UIView::debugDescription() + (image_ ? " " + image_->toString() : " (no image)");
}

}  // namespace platform
