/*
 * Holds the segments of a segmented control as title and enabled pairs, plus the selected index,
 * momentary mode and title attributes keyed by control state. Code can change the selection
 * without sending anything, while userSelectSegment is the path that sends value changed.
 * Momentary mode clears the selection right after the tap has been reported. Index checks differ
 * by method: lookups and setters ignore a bad index, and setSelectedSegmentIndex raises on one.
 */
#include "platform/uikit/UISegmentedControl.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace platform {

// The initial width is 80 points per title, with a minimum of one segment's width: three titles
// give 240 by 29, and no titles give 80 by 29.
UISegmentedControl::UISegmentedControl(std::vector<std::string> titles)
    : UIControl(CGRect::make(0, 0, 80.0 * double(std::max<size_t>(1, titles.size())), 29)) {
  for (auto& t : titles) segments_.push_back({std::move(t), true});
}

void UISegmentedControl::insertSegmentWithTitle(std::string title, int index, bool animated) {
  (void)animated;
  // The index is clamped into 0...count. With 3 segments, -5 inserts at 0 and 9 appends at 3.
  const size_t at = std::clamp<size_t>(size_t(std::max(0, index)), 0, segments_.size());
  segments_.insert(segments_.begin() + long(at), {std::move(title), true});
  // Moves the selection along with its segment. If segment 1 is selected and a segment is inserted
  // at 0, the selection becomes 2. A selection of -1 never matches, since at is at least 0.
  if (selected_ >= int(at)) ++selected_;
}

void UISegmentedControl::removeAllSegments() {
  segments_.clear();
  selected_ = UISegmentedControlNoSegment;
}

std::optional<std::string> UISegmentedControl::titleForSegmentAtIndex(int index) const {
  if (index < 0 || index >= numberOfSegments()) return std::nullopt;
  return segments_[size_t(index)].title;
}

void UISegmentedControl::setTitle(std::string title, int index) {
  if (index >= 0 && index < numberOfSegments()) segments_[size_t(index)].title = std::move(title);
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(int index) const {
  return index >= 0 && index < numberOfSegments() && segments_[size_t(index)].enabled;
}

void UISegmentedControl::setEnabled(bool enabled, int index) {
  if (index >= 0 && index < numberOfSegments()) segments_[size_t(index)].enabled = enabled;
}

void UISegmentedControl::setSelectedSegmentIndex(int index) {
  // -1 is accepted and means no selection. Anything below -1, or at or past the count, raises.
  if (index < UISegmentedControlNoSegment || index >= numberOfSegments()) {
    raiseException(kNSRangeException, "segment index " + std::to_string(index) + " out of range");
  }
  selected_ = index;
}

void UISegmentedControl::setTitleTextAttributes(std::optional<NSAttributes> attributes,
                                                UIControlState state) {
  if (attributes) {
    attributes_[static_cast<unsigned>(state)] = std::move(*attributes);
  } else {
    attributes_.erase(static_cast<unsigned>(state));
  }
}

std::optional<NSAttributes> UISegmentedControl::titleTextAttributesForState(
    UIControlState state) const {
  auto it = attributes_.find(static_cast<unsigned>(state));
  if (it == attributes_.end()) return std::nullopt;
  return it->second;
}

void UISegmentedControl::userSelectSegment(int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  // In momentary mode every tap counts as a change. Otherwise tapping the already selected segment
  // sends nothing.
  const bool changed = selected_ != index || momentary_;
  selected_ = index;
  if (changed) sendActionsForControlEvents(UIControlEvents::valueChanged);
  // The reset comes after sending, so action handlers still read the tapped index through
  // selectedSegmentIndex.
  if (momentary_) selected_ = UISegmentedControlNoSegment;
}

std::string UISegmentedControl::debugDescription() const {
  std::string d = UIView::debugDescription();
  // Appends each title as shown by debugForm and brackets the selected one. With titles A and B
  // and segment 1 selected, this adds " A [B]" after the view's own description.
  for (int i = 0; i < numberOfSegments(); ++i) {
    d += (i == selected_ ? " [" : " ") + debugForm(segments_[size_t(i)].title) +
         (i == selected_ ? "]" : "");
  }
  return d;
}

}  // namespace platform
