// The search bar: the view with the search text field that takes the title's place in the
// navigation bar while the search screen's search mode is on. Laid out by the nib
// "SearchBarView" (its first top-level object), which connects textField.
// It asks for all the width the bar gives it.
// Ownership: textField is a weak reference into the view's own subviews.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"

class SearchBarView : public platform::UIView {
 public:
  // The layout-fitting expanded size: as large as the container allows.
  static constexpr platform::CGFloat kExpandedSize = 10000;

  using UIView::UIView;

  std::weak_ptr<platform::UITextField> textField;

  platform::CGSize intrinsicContentSize() const override { return {kExpandedSize, kExpandedSize}; }
};
