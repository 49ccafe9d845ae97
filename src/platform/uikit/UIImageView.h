// An image view: a view that shows an image (and a highlighted image).
//
// Models the platform's UIImageView as state: image, highlighted image and flag, content mode
// (UIView). A new image view does not take part in user interaction, as on the platform.
// Not modelled: animation images, drawing.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform {

class UIImageView : public UIView {
 public:
  explicit UIImageView(CGRect frame = {});
  // Sized to the image.
  explicit UIImageView(std::shared_ptr<const UIImage> image);

  const std::shared_ptr<const UIImage>& image() const { return image_; }
  virtual void setImage(std::shared_ptr<const UIImage> image);
  const std::shared_ptr<const UIImage>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::shared_ptr<const UIImage> image) {
    highlightedImage_ = std::move(image);
  }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  std::string debugDescription() const override;

 private:
  std::shared_ptr<const UIImage> image_;
  std::shared_ptr<const UIImage> highlightedImage_;
  bool highlighted_ = false;
};

}  // namespace platform
