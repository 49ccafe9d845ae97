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

// The kernel along the rows; the result is `grow` pixels wider on each side. The kernel is
// symmetric, so each pair of taps at the same distance shares one multiplication.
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
    float* target = out.rgba.data() + size_t(y) * size_t(out.width) * 4;
    for (int x = 0; x < out.width; ++x) {
      const float* centre = row.data() + size_t(x + radius) * 4;
      Pixel sum = load(centre) * kernel[size_t(radius)];
      for (int k = 1; k <= radius; ++k) {
        sum += (load(centre - k * 4) + load(centre + k * 4)) * kernel[size_t(radius + k)];
      }
      store(target + size_t(x) * 4, sum);
    }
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
    float* target = out.rgba.data() + size_t(y) * rowLength;
    for (size_t i = 0; i < rowLength; i += 4) {
      Pixel sum = load(rows[size_t(radius)] + i) * kernel[size_t(radius)];
      for (int k = 1; k <= radius; ++k) {
        sum += (load(rows[size_t(radius - k)] + i) + load(rows[size_t(radius + k)] + i)) *
               kernel[size_t(radius + k)];
      }
      store(target + i, sum);
    }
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
  auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); };
  const float a = std::clamp(in[3], 0.0f, 1.0f);
  if (a <= 0) {
    std::fill_n(out, 4, uint8_t(0));  // transparent black
    return;
  }
  const float scale = 255.0f / a;
  for (int c = 0; c < 3; ++c) out[c] = byte(in[c] * scale);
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
  auto slot = [&](int row) {
    return ring.data() + size_t((row + radius) % int(kernel.size())) * rowLength;
  };
  auto blurRow = [&](int row) {
    const uint8_t* in = rgba.data() + size_t(clampIndex(row, height)) * rowLength;
    for (int p = 0; p < width + 2 * radius; ++p) {
      premultiply(in + size_t(clampIndex(p - radius, width)) * 4, padded.data() + size_t(p) * 4);
    }
    float* target = slot(row);
    for (int x = 0; x < width; ++x) {
      const float* centre = padded.data() + size_t(x + radius) * 4;
      Pixel sum = load(centre) * kernel[size_t(radius)];
      for (int k = 1; k <= radius; ++k) {
        sum += (load(centre - k * 4) + load(centre + k * 4)) * kernel[size_t(radius + k)];
      }
      store(target + size_t(x) * 4, sum);
    }
  };
  for (int row = -radius; row < radius; ++row) blurRow(row);
  std::vector<const float*> rows(kernel.size());
  for (int y = 0; y < height; ++y) {
    blurRow(y + radius);
    for (int k = -radius; k <= radius; ++k) rows[size_t(k + radius)] = slot(y + k);
    uint8_t* target = out.data() + size_t(y) * rowLength;
    for (size_t i = 0; i < rowLength; i += 4) {
      Pixel sum = load(rows[size_t(radius)] + i) * kernel[size_t(radius)];
      for (int k = 1; k <= radius; ++k) {
        sum += (load(rows[size_t(radius - k)] + i) + load(rows[size_t(radius + k)] + i)) *
               kernel[size_t(radius + k)];
      }
      float pixel[4];
      store(pixel, sum);
      unpremultiply(pixel, target + i);
    }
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
