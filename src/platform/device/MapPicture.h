// A map as a person glances at it: a small grid of characters of the visible region with its
// pins, for the screen dump.
//
// The map view's bounds are cut into `columns` x `rows` cells; each pin within the bounds marks
// its cell: "o" one pin, "2" to "9" that many, "#" ten or more. The pin whose callout shows is
// "@", the user's position as the map draws it "*" (drawn over pins). The grid comes framed:
// "+----+" above and below, "|" on each side.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/SKMapView.h"

namespace platform {

inline constexpr int kMapPictureColumns = 32;
inline constexpr int kMapPictureRows = 14;
inline constexpr const char* kMapPictureLegend =
    "o a pin, 2-9 that many, # ten or more, @ the chosen pin, * you";

std::vector<std::string> mapPicture(const SKMapView& map, int columns = kMapPictureColumns,
                                    int rows = kMapPictureRows);
// How many pins lie within the map's bounds.
size_t pinsInView(const SKMapView& map);
// A point of the map (in its own coordinates) where a finger meets the map itself: the middle of
// the cell of the picture nearest the map's middle that holds no pin and no position, outside the
// callout; nothing when every cell is taken.
std::optional<CGPoint> bareSpot(SKMapView& map, int columns = kMapPictureColumns,
                                int rows = kMapPictureRows);

}  // namespace platform
