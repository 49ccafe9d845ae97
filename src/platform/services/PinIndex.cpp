#include "platform/services/PinIndex.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Pins a leaf holds, and parts a node has, at most.
constexpr uint32_t kLeafPins = 8;
constexpr uint32_t kFanOut = 8;

// Cells a side of the coarse grid that rebuildFlat orders the pins by.
constexpr uint32_t kCoarseCells = 128;

// The 16 bits of v in the even places.
uint32_t spread(uint32_t v) {
  v = (v | (v << 8)) & 0x00ff00ffu;
  v = (v | (v << 4)) & 0x0f0f0f0fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// The point's place along the Z-order curve of a 65,536 x 65,536 grid over the world: the bits
// of its column and row interleaved. Points near one another on the map mostly lie near one
// another on the curve, so runs of the curve make small boxes. (Only the order of the pins
// depends on it: boxes are made of the points themselves.)
uint32_t zOrder(MapPoint p) {
  const auto cell = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 65535.0); };
  return spread(cell(p.x)) | (spread(cell(p.y)) << 1);
}

// The same along the curve of a kCoarseCells x kCoarseCells grid over `box`.
uint32_t coarseOrder(MapPoint p, const PinIndex::Box& box) {
  const auto cell = [](double v, double low, double high) {
    if (!(high > low)) return 0u;
    return std::min(kCoarseCells - 1, uint32_t((v - low) / (high - low) * kCoarseCells));
  };
  return spread(cell(p.x, box.min.x, box.max.x)) | (spread(cell(p.y, box.min.y, box.max.y)) << 1);
}

PinIndex::Box boxAround(PinIndex::Box a, const PinIndex::Box& b) {
  a.min.x = std::min(a.min.x, b.min.x);
  a.min.y = std::min(a.min.y, b.min.y);
  a.max.x = std::max(a.max.x, b.max.x);
  a.max.y = std::max(a.max.y, b.max.y);
  return a;
}

}  // namespace

void PinIndex::take(const std::function<void(std::vector<Pin>&)>& fill) {
  pins_.clear();
  nowhere_.clear();
  nodes_.clear();
  fill(pins_);
  const auto unplaced = std::partition(pins_.begin(), pins_.end(), [](const Pin& pin) {
    return std::isfinite(pin.point.x) && std::isfinite(pin.point.y);
  });
  nowhere_.assign(unplaced, pins_.end());
  pins_.erase(unplaced, pins_.end());
}

void PinIndex::rebuildFlat(const std::function<void(std::vector<Pin>&)>& fill) {
  take(fill);
  if (pins_.empty()) return;
  Box box{pins_.front().point, pins_.front().point};
  for (const Pin& pin : pins_) box = boxAround(box, {pin.point, pin.point});
  // In the order of the coarse grid's curve by counting, not sorting: the pins of each cell
  // together, in the order given within it. The counts and the second array are kept for the
  // next time (a map makes this index again at each look while its pins change): fresh memory
  // of a whole guide's pins costs more than the pass itself.
  std::vector<uint32_t>& starts = coarseStarts_;
  starts.assign(size_t(kCoarseCells) * kCoarseCells + 1, 0);
  for (Pin& pin : pins_) {
    pin.order = coarseOrder(pin.point, box);
    ++starts[pin.order + 1];
  }
  for (size_t cell = 1; cell < starts.size(); ++cell) starts[cell] += starts[cell - 1];
  coarsePins_.resize(pins_.size());
  for (const Pin& pin : pins_) coarsePins_[starts[pin.order]++] = pin;
  pins_.swap(coarsePins_);
  makeTree();
}

void PinIndex::rebuild(const std::function<void(std::vector<Pin>&)>& fill) {
  take(fill);
  if (pins_.empty()) return;
  // In place: a map's index is made again in the memory of the one before.
  for (Pin& pin : pins_) pin.order = zOrder(pin.point);
  std::sort(pins_.begin(), pins_.end(),
            [](const Pin& a, const Pin& b) { return a.order < b.order; });
  makeTree();
}

void PinIndex::makeTree() {
  // Leaves over runs of the curve, then each level over runs of the one below, up to the root,
  // which comes last.
  const uint32_t count = uint32_t(pins_.size());
  for (uint32_t begin = 0; begin < count; begin += kLeafPins) {
    const uint32_t end = std::min(count, begin + kLeafPins);
    Box box{pins_[begin].point, pins_[begin].point};
    for (uint32_t i = begin + 1; i < end; ++i)
      box = boxAround(box, {pins_[i].point, pins_[i].point});
    nodes_.push_back({box, begin, end, 0, 0});
  }
  for (uint32_t first = 0, end = uint32_t(nodes_.size()); end - first > 1;) {
    for (uint32_t part = first; part < end; part += kFanOut) {
      const uint32_t last = std::min(end, part + kFanOut);
      Node node{nodes_[part].box, nodes_[part].begin, nodes_[last - 1].end, part, last};
      for (uint32_t i = part + 1; i < last; ++i) node.box = boxAround(node.box, nodes_[i].box);
      nodes_.push_back(node);
    }
    first = end;
    end = uint32_t(nodes_.size());
  }
}

void PinIndex::visit(const Visitor& look) const {
  if (!nodes_.empty()) visit(uint32_t(nodes_.size() - 1), look);
}

void PinIndex::visit(uint32_t index, const Visitor& look) const {
  const Node& node = nodes_[index];
  const std::span<const Pin> pins(pins_.data() + node.begin, node.end - node.begin);
  if (look(node.box, pins) != Look::open) return;
  if (node.firstPart != node.endPart) {
    for (uint32_t part = node.firstPart; part < node.endPart; ++part) visit(part, look);
    return;
  }
  if (pins.size() == 1) return;  // shown alone already
  for (const Pin& pin : pins) look(Box{pin.point, pin.point}, std::span<const Pin>(&pin, 1));
}

}  // namespace platform
