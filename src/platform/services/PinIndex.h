// Where a map's pins lie, kept so that a question about one region of the map (which pins lie in
// it, how many, which cells of a grid over it hold some) costs what lies in the region and along
// its edges, not the whole set of pins.
//
// The pins are points of the web map's plane (MapPoint: the Mercator projection in fractions of
// the world, x eastwards from the antimeridian, y southwards from the north edge). The index is a
// tree of boxes over one array of the pins: each node holds a run of the array, knows the
// smallest box around its pins and so how many pins a box holds; a node of more than a few pins
// is split at the middle of its longer side's pins. Built at once from its pins (n log n), then
// read only; a map makes a new one after its pins changed. A coarser one is made in linear time
// (rebuildFlat).
// Points that are not finite lie nowhere on the world: they stay out of the tree (nowhere()).
// Thread contract: a value; const members from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace platform {

struct MapPoint {
  double x = 0;
  double y = 0;
  bool operator==(const MapPoint&) const = default;
};

class PinIndex final {
 public:
  struct Pin {
    MapPoint point;
    int32_t identifier = 0;
    uint32_t order = 0;  // the index's own: where the point lies along its curve
  };
  // The smallest box around some pins: every pin's x within [min.x, max.x], its y within
  // [min.y, max.y].
  struct Box {
    MapPoint min;
    MapPoint max;
  };
  // What a visit does with a node: leaves it, is done with it (its pins used as a whole), or
  // goes into its parts.
  enum class Look { skip, take, open };
  using Visitor = std::function<Look(const Box& box, std::span<const Pin> pins)>;

  // No pins.
  PinIndex() = default;
  // Made again over the pins that `fill` appends to the (empty) vector it is given, in place of
  // the pins before and in their memory.
  void rebuild(const std::function<void(std::vector<Pin>&)>& fill);
  // The same in time linear in the pins (no sort), with looser boxes: the pins put in the order
  // of a coarse grid over the box around them by counting, then the same tree over them. For
  // the answers of a map whose index is still being made, made again at each look while its
  // pins change, so that a look does not go over every pin one by one.
  void rebuildFlat(const std::function<void(std::vector<Pin>&)>& fill);

  // The pins in the tree, and those left out of it.
  size_t size() const { return pins_.size(); }
  const std::vector<Pin>& nowhere() const { return nowhere_; }

  // Goes down the tree from its root: `look` sees each node it reaches (its box and its pins)
  // and says what to do. Opening a node of a few pins shows each pin alone (a box of its point,
  // a span of one); what `look` answers for a single pin makes no difference.
  void visit(const Visitor& look) const;

 private:
  struct Node {
    Box box;
    uint32_t begin = 0, end = 0;          // its run of pins_
    uint32_t firstPart = 0, endPart = 0;  // its parts in nodes_; none for a leaf
  };

  void visit(uint32_t node, const Visitor& look) const;
  // The leaves over runs of pins_ in its order, and the levels above them.
  void makeTree();
  // Empties the index and takes the pins `fill` gives, those that lie nowhere set apart.
  void take(const std::function<void(std::vector<Pin>&)>& fill);

  std::vector<Pin> pins_;
  std::vector<Node> nodes_;  // the leaves first, each level after the one below, the root last
  std::vector<Pin> nowhere_;
  // rebuildFlat's working memory, kept between its runs.
  std::vector<Pin> coarsePins_;
  std::vector<uint32_t> coarseStarts_;
};

}  // namespace platform
