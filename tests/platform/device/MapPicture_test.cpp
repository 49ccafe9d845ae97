// The map's picture in the screen dump, its count of pins in view and the bare spot a finger
// takes, against the same computed pin by pin.
#include "platform/device/MapPicture.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace platform {
namespace {

SKAnnotation pin(int32_t id, double latitude, double longitude) {
  SKAnnotation a;
  a.setIdentifier(id);
  a.setLocation({latitude, longitude});
  return a;
}

// Each pin's cell, as the picture's legend says: how many pins a cell holds, "#" from ten.
std::vector<std::string> pictureOnePinAtATime(const SKMapView& map, int columns, int rows) {
  std::vector<std::vector<int>> counts(size_t(rows), std::vector<int>(size_t(columns), 0));
  const CGRect b = map.bounds();
  for (const SKAnnotation& a : map.annotations()) {
    const CGPoint p = map.pointForCoordinate(a.location());
    if (!map.isCoordinateVisible(a.location())) continue;
    ++counts[size_t(std::min(rows - 1, int(p.y / b.size.height * rows)))]
            [size_t(std::min(columns - 1, int(p.x / b.size.width * columns)))];
  }
  std::vector<std::string> out{"+" + std::string(size_t(columns), '-') + "+"};
  for (const auto& row : counts) {
    std::string line = "|";
    for (int n : row) line += n == 0 ? ' ' : n == 1 ? 'o' : n < 10 ? char('0' + n) : '#';
    out.push_back(line + "|");
  }
  out.push_back(out.front());
  return out;
}

TEST(MapPicture, ThePictureAndTheCountAreThoseOfEachPinInView) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  map->settings().showCurrentPosition = false;
  std::mt19937_64 draw(5);
  // A country of many pins, a dense town, and single pins here and there.
  std::uniform_real_distribution<double> latitude(19.8, 23.2), longitude(-84.9, -74.2);
  std::normal_distribution<double> town(0, 0.02);
  int32_t id = 1;
  for (int i = 0; i < 20'000; ++i)
    map->addAnnotation(pin(id++, latitude(draw), longitude(draw)), {});
  for (int i = 0; i < 3'000; ++i)
    map->addAnnotation(pin(id++, 23.1 + town(draw), -82.4 + town(draw)), {});
  const SKCoordinateRegion regions[] = {{{21.35, -79.37}, 5.1f}, {{23.1, -82.4}, 9},
                                        {{23.1, -82.4}, 12},     {{23.1, -82.4}, 15},
                                        {{22.0, -84.0}, 7},      {{23.1, -82.4}, 19}};
  for (const SKCoordinateRegion& region : regions) {
    SCOPED_TRACE(region.toString());
    map->setVisibleRegion(region);
    EXPECT_EQ(mapPicture(*map), pictureOnePinAtATime(*map, kMapPictureColumns, kMapPictureRows));
    EXPECT_EQ(mapPicture(*map, 7, 3), pictureOnePinAtATime(*map, 7, 3));
    size_t inView = 0;
    for (const SKAnnotation& a : map->annotations())
      inView += map->isCoordinateVisible(a.location());
    EXPECT_EQ(pinsInView(*map), inView);
    // The bare spot: the middle of the cell without pins nearest the map's middle.
    const auto picture = pictureOnePinAtATime(*map, kMapPictureColumns, kMapPictureRows);
    std::optional<CGPoint> bare;
    double nearest = 0;
    for (int r = 0; r < kMapPictureRows; ++r) {
      for (int c = 0; c < kMapPictureColumns; ++c) {
        if (picture[size_t(r + 1)][size_t(c + 1)] != ' ') continue;
        const CGPoint p{(c + 0.5) * 320 / kMapPictureColumns, (r + 0.5) * 504 / kMapPictureRows};
        const double d = (p.x - 160) * (p.x - 160) + (p.y - 252) * (p.y - 252);
        if (!bare || d < nearest) {
          bare = p;
          nearest = d;
        }
      }
    }
    EXPECT_EQ(bareSpot(*map), bare);
  }
}

}  // namespace
}  // namespace platform
