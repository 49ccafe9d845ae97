#include "platform/services/PinIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace platform {
namespace {

using Look = PinIndex::Look;

std::vector<PinIndex::Pin> scattered(size_t count, uint64_t seed) {
  std::mt19937_64 draw(seed);
  std::uniform_real_distribution<double> x(0.26, 0.30), y(0.43, 0.45);
  std::vector<PinIndex::Pin> pins;
  for (size_t i = 0; i < count; ++i) pins.push_back({{x(draw), y(draw)}, int32_t(i + 1000)});
  return pins;
}

// How an index is made: sorted along the fine curve, or at once along a coarse grid's.
enum class Made { sorted, atOnce };
constexpr Made kMade[] = {Made::sorted, Made::atOnce};

PinIndex indexOf(const std::vector<PinIndex::Pin>& pins, Made made = Made::sorted) {
  PinIndex index;
  const auto fill = [&](std::vector<PinIndex::Pin>& out) { out = pins; };
  if (made == Made::sorted) {
    index.rebuild(fill);
  } else {
    index.rebuildFlat(fill);
  }
  return index;
}

std::vector<int32_t> sorted(std::vector<int32_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int32_t> identifiers(const std::vector<PinIndex::Pin>& pins) {
  std::vector<int32_t> ids;
  for (const PinIndex::Pin& pin : pins) ids.push_back(pin.identifier);
  return sorted(ids);
}

bool inside(const PinIndex::Box& box, MapPoint p) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y;
}

TEST(PinIndex, EveryNodeHoldsItsPinsInItsBoxAndItsPartsShareThemOut) {
  for (const Made made : kMade)
    for (const size_t count : {size_t(0), size_t(1), size_t(8), size_t(9), size_t(1000)}) {
      SCOPED_TRACE(std::to_string(count) + (made == Made::sorted ? " sorted" : " at once"));
      const std::vector<PinIndex::Pin> pins = scattered(count, count);
      const PinIndex index = indexOf(pins, made);
      EXPECT_EQ(index.size(), count);
      // Taken at the first node: every pin, once. Opened everywhere: every pin alone, once, in a
      // box of its point; each node's pins within its box.
      std::vector<int32_t> whole, alone;
      index.visit([&](const PinIndex::Box&, std::span<const PinIndex::Pin> some) {
        for (const PinIndex::Pin& pin : some) whole.push_back(pin.identifier);
        return Look::take;
      });
      size_t nodes = 0;
      index.visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> some) {
        ++nodes;
        for (const PinIndex::Pin& pin : some) EXPECT_TRUE(inside(box, pin.point));
        if (some.size() == 1) {
          alone.push_back(some[0].identifier);
          EXPECT_EQ(box.min, some[0].point);
          EXPECT_EQ(box.max, some[0].point);
        }
        return Look::open;
      });
      EXPECT_EQ(sorted(whole), identifiers(pins));
      EXPECT_EQ(sorted(alone), identifiers(pins));
      EXPECT_EQ(nodes == 0, count == 0);
    }
}

TEST(PinIndex, AQuestionAboutARegionLooksAtWhatLiesThereAndAtItsEdges) {
  const std::vector<PinIndex::Pin> pins = scattered(100'000, 7);
  // The index made at once (the answers of a map whose pins are still coming) too: its boxes
  // are looser, and a question still looks at a small share of the pins.
  for (const Made made : kMade) {
    SCOPED_TRACE(made == Made::sorted ? "sorted" : "at once");
    const PinIndex index = indexOf(pins, made);
    // A small box near the middle: the pins in it, found by opening only what meets the box.
    const PinIndex::Box region{{0.279, 0.4395}, {0.281, 0.4405}};
    std::vector<int32_t> found;
    size_t looked = 0;
    index.visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> some) {
      ++looked;
      const bool meets = box.max.x >= region.min.x && box.min.x <= region.max.x &&
                         box.max.y >= region.min.y && box.min.y <= region.max.y;
      if (!meets) return Look::skip;
      if (inside(region, box.min) && inside(region, box.max)) {
        for (const PinIndex::Pin& pin : some) found.push_back(pin.identifier);
        return Look::take;
      }
      return Look::open;
    });
    std::vector<int32_t> expected;
    for (const PinIndex::Pin& pin : pins) {
      if (inside(region, pin.point)) expected.push_back(pin.identifier);
    }
    EXPECT_EQ(sorted(found), sorted(expected));
    EXPECT_GT(expected.size(), 10u);
    // A small share of the 100,000 pins and their nodes.
    EXPECT_LT(looked, 5'000u);
  }
}

TEST(PinIndex, PointsOffTheWorldStayOutAndARebuildForgetsTheOldPins) {
  std::vector<PinIndex::Pin> pins = scattered(20, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  pins.push_back({{nan, 0.4}, 1});
  pins.push_back({{0.3, inf}, 2});
  PinIndex index = indexOf(pins);
  EXPECT_EQ(index.size(), 20u);
  EXPECT_EQ(identifiers(index.nowhere()), (std::vector<int32_t>{1, 2}));
  // Made again over other pins in the same index: only they are in it.
  index.rebuild([](std::vector<PinIndex::Pin>& out) {
    EXPECT_TRUE(out.empty());
    out.push_back({{0.5, 0.5}, 9});
    out.push_back({{0.5, 0.5}, 8});  // at the same point
  });
  EXPECT_EQ(index.size(), 2u);
  EXPECT_TRUE(index.nowhere().empty());
  std::vector<int32_t> all;
  index.visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> some) {
    EXPECT_EQ(box.min, box.max);
    for (const PinIndex::Pin& pin : some) all.push_back(pin.identifier);
    return Look::take;
  });
  EXPECT_EQ(sorted(all), (std::vector<int32_t>{8, 9}));
}

}  // namespace
}  // namespace platform
