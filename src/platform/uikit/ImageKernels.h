// The pixel work behind Core Image's filters (CoreImage.h): a Gaussian blur and a Lanczos
// resampling, over premultiplied floating-point RGBA.
//
// FloatPixels is a grid of premultiplied RGBA components in 0…1 (rows from the top). All
// filters are separable: one pass along the rows, one along the columns, so a blur of radius r
// costs about 4r + 2 multiply-adds per component instead of (2r + 1)² for a two-dimensional
// kernel. What lies beyond the grid's edge is either the nearest edge pixel (clamped) or
// transparent black.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct FloatPixels {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;  // width * height * 4, premultiplied

  // From 8-bit RGBA that is not premultiplied, and back (rounded, clamped to 0…255).
  static FloatPixels fromRGBA(int width, int height, const std::vector<uint8_t>& rgba);
  std::vector<uint8_t> toRGBA() const;
};

// The normalised weights of a Gaussian of standard deviation `sigma`, cut off at
// ceil(3 sigma) on each side: 2 * ceil(3 sigma) + 1 weights. One weight (1) when sigma <= 0.
std::vector<float> gaussianKernel(double sigma);

// Blurs with the kernel. Clamped edges keep the size; transparent edges grow the grid by the
// kernel's radius on every side (the blur spreads out into the transparent surroundings).
FloatPixels gaussianBlur(const FloatPixels& source, double sigma, bool clampedEdges);

// 8-bit RGBA (not premultiplied) as premultiplied components give it back: what fromRGBA and
// then toRGBA give (transparent pixels become transparent black), a pixel at a time.
std::vector<uint8_t> roundTripRGBA(const std::vector<uint8_t>& rgba);

// The blur of an 8-bit RGBA picture (not premultiplied) with clamped edges, straight into 8-bit
// RGBA of the same size: the same result as converting, blurring and converting back, but
// working down the picture a row at a time, with a few rows of floating-point pixels in flight
// instead of whole pictures. REQUIRES: rgba holds width * height * 4 bytes.
std::vector<uint8_t> gaussianBlurClampedRGBA(int width, int height,
                                             const std::vector<uint8_t>& rgba, double sigma);

// Resamples to width x height with a Lanczos filter of three lobes (widened when shrinking, so
// that it also smooths), sampling the edge pixels beyond the grid.
FloatPixels lanczosResample(const FloatPixels& source, int width, int height);

}  // namespace platform
