// What the picture gallery pages through: a number of pictures, each with a caption.
//
// Pages are numbered from 1. The gallery asks only for pages 1 to count(); a provider answers
// an empty picture and an empty caption for any other page.
// Thread contract: count and captionAt on the main thread; imageAt on any thread, one call at a
// time (the gallery makes its pages' pictures off the main thread).
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIImage.h"

class PagedPicturesProvider {
 public:
  virtual ~PagedPicturesProvider() = default;
  virtual int count() const = 0;
  // Never null: an empty picture (0 x 0) when there is none to show.
  virtual std::shared_ptr<const platform::UIImage> imageAt(int page) = 0;
  virtual std::string captionAt(int page) = 0;
};

// A picture of no pixels: what a page without a picture shows.
std::shared_ptr<const platform::UIImage> emptyPicture();
