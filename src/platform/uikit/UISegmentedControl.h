// A segmented control: a row of segments, one selected.
//
// Models the platform's UISegmentedControl: segment titles, the selected index (-1 for none),
// enabled segments, title text attributes per control state and momentary mode. Setting the
// selected index sends nothing; a user's tap on a segment (UserInput::tapSegment) selects it
// and sends value changed when the selection changed.
// Thread contract: main thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"

namespace platform {

inline constexpr int UISegmentedControlNoSegment = -1;

class UISegmentedControl : public UIControl {
 public:
  explicit UISegmentedControl(std::vector<std::string> titles = {});

  int numberOfSegments() const { return int(segments_.size()); }
  void insertSegmentWithTitle(std::string title, int index, bool animated = false);
  void removeAllSegments();
  std::optional<std::string> titleForSegmentAtIndex(int index) const;
  void setTitle(std::string title, int index);
  bool isEnabledForSegmentAtIndex(int index) const;
  void setEnabled(bool enabled, int index);
  using UIControl::setEnabled;

  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }

  void setTitleTextAttributes(std::optional<NSAttributes> attributes, UIControlState state);
  std::optional<NSAttributes> titleTextAttributesForState(UIControlState state) const;

  // A user's tap on a segment (UserInput checks it can be tapped first).
  void userSelectSegment(int index);

  std::string debugDescription() const override;

 private:
  struct Segment {
    std::string title;
    bool enabled = true;
  };
  std::vector<Segment> segments_;
  int selected_ = UISegmentedControlNoSegment;
  bool momentary_ = false;
  std::map<unsigned, NSAttributes> attributes_;
};

}  // namespace platform
