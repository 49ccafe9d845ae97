#include "platform/uikit/ImageKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace platform {
namespace {

constexpr int kLanczosLobes = 3;

int clampIndex(int i, int size) {
  return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The four components of one pixel as one vector (GCC and Clang vector extension): the kernels
// below work a pixel at a time with vector arithmetic.
typedef float Pixel __attribute__((vector_size(16)));

Pixel load(const float* p) {
  Pixel v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void store(float* p, Pixel v) {
  std::memcpy(p, &v, sizeof v);
}

// out[0 … n) += weight * in[0 … n).
void addScaled(float* __restrict out, const float* __restrict in, float weight, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] += weight * in[i];
}

// out[i] = the sum over the taps k of kernel[k] * in[k][i], for i in [0, n), added up in the
// taps' order (a multiple of 4 components, one pixel a vector; four pixels at a time, so that
// their sums do not wait on one another).
void convolve(float* out, const float* const* in, const std::vector<float>& kernel, size_t n) {
  const size_t taps = kernel.size();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Pixel s0 = load(in[0] + i) * kernel[0], s1 = load(in[0] + i + 4) * kernel[0];
    Pixel s2 = load(in[0] + i + 8) * kernel[0], s3 = load(in[0] + i + 12) * kernel[0];
    for (size_t k = 1; k < taps; ++k) {
      const float* from = in[k] + i;
      s0 += load(from) * kernel[k];
      s1 += load(from + 4) * kernel[k];
      s2 += load(from + 8) * kernel[k];
      s3 += load(from + 12) * kernel[k];
    }
    store(out + i, s0);
    store(out + i + 4, s1);
    store(out + i + 8, s2);
    store(out + i + 12, s3);
  }
  for (; i < n; i += 4) {
    Pixel sum = load(in[0] + i) * kernel[0];
    for (size_t k = 1; k < taps; ++k) sum += load(in[k] + i) * kernel[k];
    store(out + i, sum);
  }
}

// The kernel along the rows; the result is `grow` pixels wider on each side.
FloatPixels blurRows(const FloatPixels& source, const std::vector<float>& kernel, int grow,
                     bool clamped) {
  const int radius = int(kernel.size() / 2);
  FloatPixels out;
  out.width = source.width + 2 * grow;
  out.height = source.height;
  out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0.0f);
  if (source.width == 0) return out;
  const int padded = out.width + 2 * radius;
  std::vector<float> row(size_t(padded) * 4);
  std::vector<const float*> taps(kernel.size());
  for (size_t k = 0; k < kernel.size(); ++k) taps[k] = row.data() + k * 4;
  for (int y = 0; y < source.height; ++y) {
    const float* in = source.rgba.data() + size_t(y) * size_t(source.width) * 4;
    for (int p = 0; p < padded; ++p) {
      int x = p - radius - grow;
      const bool inside = x >= 0 && x < source.width;
      if (!inside && !clamped) {
        std::fill_n(row.data() + size_t(p) * 4, 4, 0.0f);
        continue;
      }
      x = clampIndex(x, source.width);
      std::copy_n(in + size_t(x) * 4, 4, row.data() + size_t(p) * 4);
    }
    convolve(out.rgba.data() + size_t(y) * size_t(out.width) * 4, taps.data(), kernel,
             size_t(out.width) * 4);
  }
  return out;
}

// The kernel along the columns; the result is `grow` pixels taller at the top and the bottom.
FloatPixels blurColumns(const FloatPixels& source, const std::vector<float>& kernel, int grow,
                        bool clamped) {
  const int radius = int(kernel.size() / 2);
  FloatPixels out;
  out.width = source.width;
  out.height = source.height + 2 * grow;
  out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0.0f);
  if (source.height == 0) return out;
  const size_t rowLength = size_t(source.width) * 4;
  std::vector<const float*> rows(kernel.size());
  const std::vector<float> zeros(rowLength, 0.0f);
  for (int y = 0; y < out.height; ++y) {
    // The source rows under the kernel (a row of zeros beyond transparent edges).
    for (size_t k = 0; k < kernel.size(); ++k) {
      int from = y - grow + int(k) - radius;
      if (from < 0 || from >= source.height) {
        if (!clamped) {
          rows[k] = zeros.data();
          continue;
        }
        from = clampIndex(from, source.height);
      }
      rows[k] = source.rgba.data() + size_t(from) * rowLength;
    }
    convolve(out.rgba.data() + size_t(y) * rowLength, rows.data(), kernel, rowLength);
  }
  return out;
}

double lanczos(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= kLanczosLobes) return 0;
  const double px = std::numbers::pi * x;
  return kLanczosLobes * std::sin(px) * std::sin(px / kLanczosLobes) / (px * px);
}

// For each output position along one axis: the first source index and the weights from it on.
struct Taps {
  std::vector<int> first;
  std::vector<std::vector<float>> weights;
};

Taps lanczosTaps(int from, int to) {
  Taps taps;
  const double scale = double(to) / double(from);
  const double stretch = std::min(scale, 1.0);  // widen the filter when shrinking
  const double support = kLanczosLobes / stretch;
  for (int o = 0; o < to; ++o) {
    const double centre = (o + 0.5) / scale - 0.5;
    const int lo = int(std::floor(centre - support)) + 1;
    const int hi = int(std::floor(centre + support));
    std::vector<double> w;
    double sum = 0;
    for (int i = lo; i <= hi; ++i) {
      w.push_back(lanczos((centre - i) * stretch));
      sum += w.back();
    }
    std::vector<float> normalised;
    for (double v : w) normalised.push_back(float(sum != 0 ? v / sum : 0));
    taps.first.push_back(lo);
    taps.weights.push_back(std::move(normalised));
  }
  return taps;
}

}  // namespace

namespace {

const std::array<float, 256>& unitValues() {
  static const std::array<float, 256> unit = [] {
    std::array<float, 256> values{};
    for (int v = 0; v < 256; ++v) values[size_t(v)] = float(v) / 255.0f;
    return values;
  }();
  return unit;
}

// One pixel of 8-bit RGBA into premultiplied floats, and back (rounded to the nearest byte).
void premultiply(const uint8_t* in, float* out) {
  const auto& unit = unitValues();
  const float a = unit[in[3]];
  for (int c = 0; c < 3; ++c) out[c] = unit[in[c]] * a;
  out[3] = a;
}

void unpremultiply(const float* in, uint8_t* out) {
  // v in 0…255 rounded half up; v + 0.5 is exact in double, so this is std::lround(v).
  auto byte = [](float v) { return uint8_t(double(v) + 0.5); };
  const float a = std::clamp(in[3], 0.0f, 1.0f);
  if (a <= 0) {
    std::fill_n(out, 4, uint8_t(0));  // transparent black
    return;
  }
  for (int c = 0; c < 3; ++c) out[c] = byte(std::clamp(in[c] / a, 0.0f, 1.0f) * 255.0f);
  out[3] = byte(a * 255.0f);
}

}  // namespace

FloatPixels FloatPixels::fromRGBA(int width, int height, const std::vector<uint8_t>& rgba) {
  FloatPixels out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i + 3 < rgba.size() && i + 3 < out.rgba.size(); i += 4) {
    premultiply(rgba.data() + i, out.rgba.data() + i);
  }
  return out;
}

std::vector<uint8_t> FloatPixels::toRGBA() const {
  std::vector<uint8_t> out(rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) unpremultiply(rgba.data() + i, out.data() + i);
  return out;
}

std::vector<uint8_t> roundTripRGBA(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> out(rgba.size());
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    float pixel[4];
    premultiply(rgba.data() + i, pixel);
    unpremultiply(pixel, out.data() + i);
  }
  return out;
}

std::vector<float> gaussianKernel(double sigma) {
  if (!(sigma > 0)) return {1.0f};
  const int radius = int(std::ceil(3 * sigma));
  std::vector<double> w;
  double sum = 0;
  for (int k = -radius; k <= radius; ++k) {
    w.push_back(std::exp(-double(k) * k / (2 * sigma * sigma)));
    sum += w.back();
  }
  std::vector<float> kernel;
  for (double v : w) kernel.push_back(float(v / sum));
  return kernel;
}

FloatPixels gaussianBlur(const FloatPixels& source, double sigma, bool clampedEdges) {
  const std::vector<float> kernel = gaussianKernel(sigma);
  const int grow = clampedEdges ? 0 : int(kernel.size() / 2);
  return blurColumns(blurRows(source, kernel, grow, clampedEdges), kernel, grow, clampedEdges);
}

std::vector<uint8_t> gaussianBlurClampedRGBA(int width, int height,
                                             const std::vector<uint8_t>& rgba, double sigma) {
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
  if (width <= 0 || height <= 0) return out;
  const std::vector<float> kernel = gaussianKernel(sigma);
  const int radius = int(kernel.size() / 2);
  const size_t rowLength = size_t(width) * 4;
  // The rows blurred along their length, for the kernel's rows around the output row: row L
  // (from −radius to height − 1 + radius, beyond the edges the edge row) in slot (L + radius) %
  // kernel size.
  std::vector<float> ring(kernel.size() * rowLength);
  std::vector<float> padded((size_t(width) + 2 * size_t(radius)) * 4);
  std::vector<const float*> taps(kernel.size());
  for (size_t k = 0; k < kernel.size(); ++k) taps[k] = padded.data() + k * 4;
  auto slot = [&](int row) {
    return ring.data() + size_t((row + radius) % int(kernel.size())) * rowLength;
  };
  auto blurRow = [&](int row) {
    const uint8_t* in = rgba.data() + size_t(clampIndex(row, height)) * rowLength;
    for (int p = 0; p < width + 2 * radius; ++p) {
      premultiply(in + size_t(clampIndex(p - radius, width)) * 4, padded.data() + size_t(p) * 4);
    }
    convolve(slot(row), taps.data(), kernel, rowLength);
  };
  for (int row = -radius; row < radius; ++row) blurRow(row);
  std::vector<const float*> rows(kernel.size());
  std::vector<float> blurred(rowLength);
  for (int y = 0; y < height; ++y) {
    blurRow(y + radius);
    for (int k = -radius; k <= radius; ++k) rows[size_t(k + radius)] = slot(y + k);
    convolve(blurred.data(), rows.data(), kernel, rowLength);
    uint8_t* target = out.data() + size_t(y) * rowLength;
    for (size_t i = 0; i < rowLength; i += 4) unpremultiply(blurred.data() + i, target + i);
  }
  return out;
}

FloatPixels lanczosResample(const FloatPixels& source, int width, int height) {
  FloatPixels out;
  out.width = std::max(width, 0);
  out.height = std::max(height, 0);
  out.rgba.assign(size_t(out.width) * size_t(out.height) * 4, 0.0f);
  if (source.width == 0 || source.height == 0 || out.rgba.empty()) return out;
  // Along the rows first, into a grid of the new width and the old height.
  FloatPixels rows;
  rows.width = out.width;
  rows.height = source.height;
  rows.rgba.assign(size_t(rows.width) * size_t(rows.height) * 4, 0.0f);
  const Taps across = lanczosTaps(source.width, out.width);
  for (int y = 0; y < source.height; ++y) {
    const float* in = source.rgba.data() + size_t(y) * size_t(source.width) * 4;
    float* target = rows.rgba.data() + size_t(y) * size_t(rows.width) * 4;
    for (int x = 0; x < rows.width; ++x) {
      const auto& w = across.weights[size_t(x)];
      for (size_t t = 0; t < w.size(); ++t) {
        const float* pixel =
            in + size_t(clampIndex(across.first[size_t(x)] + int(t), source.width)) * 4;
        for (int c = 0; c < 4; ++c) target[x * 4 + c] += w[t] * pixel[c];
      }
    }
  }
  const Taps down = lanczosTaps(source.height, out.height);
  const size_t rowLength = size_t(out.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    const auto& w = down.weights[size_t(y)];
    for (size_t t = 0; t < w.size(); ++t) {
      const int from = clampIndex(down.first[size_t(y)] + int(t), rows.height);
      addScaled(out.rgba.data() + size_t(y) * rowLength,
                rows.rgba.data() + size_t(from) * rowLength, w[t], rowLength);
    }
  }
  return out;
}

}  // namespace platform
