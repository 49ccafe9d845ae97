#include "platform/device/MapPicture.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/services/SKCalloutView.h"

namespace platform {
namespace {

// The column (or row) of a coordinate of a point within the bounds' extent (0 to `size`).
int cellAlong(double at, double size, int cells) {
  return std::min(cells - 1, int(at / size * cells));
}

// The cell of a point within the bounds, or nothing outside them.
std::optional<std::pair<int, int>> cellOf(const SKMapView& map, CGPoint p, int columns, int rows) {
  const CGRect b = map.bounds();
  if (b.size.width <= 0 || b.size.height <= 0) return std::nullopt;
  if (p.x < 0 || p.y < 0 || p.x > b.size.width || p.y > b.size.height) return std::nullopt;
  return std::pair{cellAlong(p.x, b.size.width, columns), cellAlong(p.y, b.size.height, rows)};
}

std::optional<std::pair<int, int>> cellOf(const SKMapView& map, CLLocationCoordinate2D where,
                                          int columns, int rows) {
  return cellOf(map, map.pointForCoordinate(where), columns, rows);
}

// How many pins each cell of the grid over the bounds holds, counting up to `enough` (a cell
// that has that many is full). Whole boxes of pins within one cell are counted at once, and a
// box whose cells are all full is passed over: the cost is that of the cells, not of the pins.
std::vector<std::vector<int>> pinsByCell(const SKMapView& map, int columns, int rows, int enough) {
  std::vector<std::vector<int>> counts(size_t(rows), std::vector<int>(size_t(columns), 0));
  const CGRect b = map.bounds();
  if (b.size.width <= 0 || b.size.height <= 0) return counts;
  if (!map.pinIndexCurrent()) {
    // The pins still change (they are coming): one pass over their points, no index made.
    map.askForCurrentIndex();
    const SKMapView::ViewProjection view = map.viewProjection();
    for (const PinIndex::Pin& pin : map.pinPoints()) {
      if (!view.inView(pin.point)) continue;
      const CGPoint p = view.point(pin.point);
      int& n = counts[size_t(cellAlong(p.y, b.size.height, rows))]
                     [size_t(cellAlong(p.x, b.size.width, columns))];
      n = std::min(enough, n + 1);
    }
    return counts;
  }
  map.pinIndex().visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> pins) {
    if (map.overlapWithView(box) == SKMapView::Overlap::none) return PinIndex::Look::skip;
    // A cell's points grow with the plane's (MapPicture and SKMapView both are monotonic), so
    // the pins of the box within the bounds lie in the cells between those of its corners
    // (brought within the bounds).
    const CGPoint low = map.pointForMapPoint(box.min);
    const CGPoint high = map.pointForMapPoint(box.max);
    const int c0 = cellAlong(std::max(low.x, 0.0), b.size.width, columns);
    const int c1 = cellAlong(std::min(high.x, b.size.width), b.size.width, columns);
    const int r0 = cellAlong(std::max(low.y, 0.0), b.size.height, rows);
    const int r1 = cellAlong(std::min(high.y, b.size.height), b.size.height, rows);
    if (c0 == c1 && r0 == r1 && map.overlapWithView(box) == SKMapView::Overlap::all) {
      int& n = counts[size_t(r0)][size_t(c0)];
      n = int(std::min<size_t>(size_t(enough), size_t(n) + pins.size()));
      return PinIndex::Look::take;
    }
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        if (counts[size_t(r)][size_t(c)] < enough) return PinIndex::Look::open;
      }
    }
    return PinIndex::Look::skip;  // every cell it could add to is full
  });
  return counts;
}

}  // namespace

std::vector<std::string> mapPicture(const SKMapView& map, int columns, int rows) {
  // Ten pins make a cell "#": no cell needs counting further.
  const std::vector<std::vector<int>> counts = pinsByCell(map, columns, rows, 10);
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
  const std::vector<std::vector<int>> pins = pinsByCell(map, columns, rows, 1);
  std::vector<std::vector<bool>> taken(size_t(rows), std::vector<bool>(size_t(columns), false));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) taken[size_t(r)][size_t(c)] = pins[size_t(r)][size_t(c)] > 0;
  }
  if (auto you = map.currentPosition()) {
    if (auto cell = cellOf(map, *you, columns, rows))
      taken[size_t(cell->second)][size_t(cell->first)] = true;
  }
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
  return map.annotationCountInView();
}

}  // namespace platform
