#include "platform/device/MapPicture.h"

#include <optional>

#include "platform/services/SKCalloutView.h"

namespace platform {
namespace {

// The cell of a point within the bounds, or nothing outside them.
std::optional<std::pair<int, int>> cellOf(const SKMapView& map, CLLocationCoordinate2D where,
                                          int columns, int rows) {
  const CGRect b = map.bounds();
  if (b.size.width <= 0 || b.size.height <= 0) return std::nullopt;
  const CGPoint p = map.pointForCoordinate(where);
  if (p.x < 0 || p.y < 0 || p.x > b.size.width || p.y > b.size.height) return std::nullopt;
  const int column = std::min(columns - 1, int(p.x / b.size.width * columns));
  const int row = std::min(rows - 1, int(p.y / b.size.height * rows));
  return std::pair{column, row};
}

}  // namespace

std::vector<std::string> mapPicture(const SKMapView& map, int columns, int rows) {
  std::vector<std::vector<int>> counts(size_t(rows), std::vector<int>(size_t(columns), 0));
  for (const SKAnnotation& pin : map.annotations()) {
    if (auto cell = cellOf(map, pin.location(), columns, rows)) {
      ++counts[size_t(cell->second)][size_t(cell->first)];
    }
  }
  std::vector<std::string> grid(size_t(rows), std::string(size_t(columns), ' '));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const int n = counts[size_t(r)][size_t(c)];
      if (n == 0) continue;
      grid[size_t(r)][size_t(c)] = n == 1 ? 'o' : (n < 10 ? char('0' + n) : '#');
    }
  }
  if (const auto& chosen = map.calloutAnnotation()) {
    if (auto cell = cellOf(map, chosen->location(), columns, rows)) {
      grid[size_t(cell->second)][size_t(cell->first)] = '@';
    }
  }
  if (auto you = map.currentPosition()) {
    if (auto cell = cellOf(map, *you, columns, rows)) {
      grid[size_t(cell->second)][size_t(cell->first)] = '*';
    }
  }
  const std::string edge = "+" + std::string(size_t(columns), '-') + "+";
  std::vector<std::string> out{edge};
  for (const std::string& line : grid) out.push_back("|" + line + "|");
  out.push_back(edge);
  return out;
}

std::optional<CGPoint> bareSpot(SKMapView& map, int columns, int rows) {
  std::vector<std::vector<bool>> taken(size_t(rows), std::vector<bool>(size_t(columns), false));
  auto take = [&](CLLocationCoordinate2D where) {
    if (auto cell = cellOf(map, where, columns, rows))
      taken[size_t(cell->second)][size_t(cell->first)] = true;
  };
  for (const SKAnnotation& pin : map.annotations()) take(pin.location());
  if (auto you = map.currentPosition()) take(*you);
  const CGRect b = map.bounds();
  const SKCalloutView& callout = map.calloutView();
  const bool calloutShows = !callout.isHidden() && callout.alpha() >= 0.01;
  const CGRect calloutFrame = callout.frame();
  std::optional<CGPoint> best;
  double bestDistance = 0;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (taken[size_t(r)][size_t(c)]) continue;
      const CGPoint p{(c + 0.5) * b.size.width / columns, (r + 0.5) * b.size.height / rows};
      if (calloutShows && calloutFrame.containsPoint(p)) continue;
      const double dx = p.x - b.size.width / 2, dy = p.y - b.size.height / 2;
      const double distance = dx * dx + dy * dy;
      if (!best || distance < bestDistance) {
        best = p;
        bestDistance = distance;
      }
    }
  }
  return best;
}

size_t pinsInView(const SKMapView& map) {
  size_t n = 0;
  for (const SKAnnotation& pin : map.annotations()) {
    if (map.isCoordinateVisible(pin.location())) ++n;
  }
  return n;
}

}  // namespace platform
