/*
 * Keeps a view's geometry as a centre and bounds, derives the frame from them, and maps points and
 * rectangles between views by composing each view's transform up to the root. Changes to
 * animatable properties are reported through uikit_internal while recording is on. Hierarchy edits
 * run the superview and window will/did hooks around each change in a fixed order, and a first
 * responder that leaves its window is resigned. Tint colour and adjustment mode are inherited up
 * the superview chain, and layout, display, constraints, gesture recognizers and visibility checks
 * are all driven through the same tree.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>

#include "platform/foundation/NumberText.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIKitInternal.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {

// Text used in change records; an absent colour reads "none".
std::string colourText(const std::optional<UIColor>& c) {
  return c ? c->toString() : "none";
}

// Applies `f` to the view and all its descendants, parents first.
template <typename F>
void forEachInTree(UIView& view, const F& f) {
  // Pre-order: a view is visited before its subviews, and the subviews are visited in subviews
  // order.
  f(view);
  // Copy: hooks may change the tree.
  auto subviews = view.subviews();
  for (auto& sub : subviews) forEachInTree(*sub, f);
}

}  // namespace

UIView::UIView(CGRect frame) {
  requireMainThread("UIView");
  // Example: frame (10, 20, 100, 50) is stored as centre (60, 45) and bounds (0, 0, 100, 50).
  center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  bounds_ = CGRect{{0, 0}, frame.size};
}

UIView::~UIView() {
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  for (auto& g : gestureRecognizers_) g->setView(nullptr);
}

CGRect UIView::frame() const {
  // The transform is not applied: the frame is the untransformed box around the centre.
  return CGRect::make(center_.x - bounds_.size.width / 2, center_.y - bounds_.size.height / 2,
                      bounds_.size.width, bounds_.size.height);
}

void UIView::setFrame(CGRect frame) {
  const CGRect old = this->frame();
  const CGSize oldSize = bounds_.size;
  center_ = {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  bounds_.size = frame.size;
  if (old != frame && uikit_internal::recordingAnimatableChanges())
    noteAnimatableChange("frame", old.toString(), frame.toString());
  // Only a size change resizes subviews and requests layout; a pure move does neither.
  if (oldSize != frame.size) {
    resizeSubviews(oldSize);
    setNeedsLayout();
  }
}

void UIView::setBounds(CGRect bounds) {
  const CGRect old = bounds_;
  bounds_ = bounds;
  if (old != bounds && uikit_internal::recordingAnimatableChanges())
    noteAnimatableChange("bounds", old.toString(), bounds.toString());
  // A change to the bounds origin alone shifts this view's coordinates (see toSuperview), but it
  // neither resizes subviews nor requests layout.
  if (old.size != bounds.size) {
    resizeSubviews(old.size);
    setNeedsLayout();
  }
}

void UIView::setCenter(CGPoint center) {
  const CGPoint old = center_;
  center_ = center;
  if (old != center && uikit_internal::recordingAnimatableChanges())
    noteAnimatableChange("center", old.toString(), center.toString());
}

void UIView::setTransform(const CGAffineTransform& transform) {
  const CGAffineTransform old = transform_;
  transform_ = transform;
  if (old != transform && uikit_internal::recordingAnimatableChanges())
    noteAnimatableChange("transform", old.toString(), transform.toString());
}

void UIView::resizeSubviews(CGSize oldSize) {
  // Subviews with no autoresizing flags keep their frames.
  if (!autoresizesSubviews_) return;
  const CGFloat dw = bounds_.size.width - oldSize.width;
  const CGFloat dh = bounds_.size.height - oldSize.height;
  for (auto& sub : subviews_) {
    const UIViewAutoresizing m = sub->autoresizingMask_;
    if (m == UIViewAutoresizing::none) continue;
    CGRect f = sub->frame();
    // Shares a change of the parent's extent among the flexible parts, in proportion to their
    // current sizes (equally when all are zero).
    auto share = [](CGFloat delta, bool flexLead, CGFloat lead, bool flexSize, CGFloat size,
                    bool flexTrail, CGFloat trail, CGFloat* outLead, CGFloat* outSize) {
      // Only the leading margin and the size are written back; the trailing margin takes the rest
      // implicitly. Example: parent width goes from 100 to 190 (delta 90), and a subview at x 10
      // with width 40 has flexible width and right margin. Its right margin is 50 and the total is
      // 90, so the width grows by 40, the margin by 50, and x stays 10.
      const CGFloat total = (flexLead ? lead : 0) + (flexSize ? size : 0) + (flexTrail ? trail : 0);
      const int count = int(flexLead) + int(flexSize) + int(flexTrail);
      // With nothing flexible on an axis, the subview keeps its position and size on that axis.
      if (count == 0) return;
      auto part = [&](bool flex, CGFloat v) {
        if (!flex) return 0.0;
        // When every flexible part is zero the change is split equally; for example, 30 over two
        // flexible parts gives 15 each.
        return total > 0 ? delta * v / total : delta / count;
      };
      *outLead += part(flexLead, lead);
      *outSize += part(flexSize, size);
    };
    CGFloat x = f.origin.x, w = f.size.width;
    share(dw, hasAny(m, UIViewAutoresizing::flexibleLeftMargin), f.origin.x,
          hasAny(m, UIViewAutoresizing::flexibleWidth), f.size.width,
          hasAny(m, UIViewAutoresizing::flexibleRightMargin), oldSize.width - f.maxX(), &x, &w);
    CGFloat y = f.origin.y, h = f.size.height;
    share(dh, hasAny(m, UIViewAutoresizing::flexibleTopMargin), f.origin.y,
          hasAny(m, UIViewAutoresizing::flexibleHeight), f.size.height,
          hasAny(m, UIViewAutoresizing::flexibleBottomMargin), oldSize.height - f.maxY(), &y, &h);
    // setFrame may in turn resize this subview's own subviews when its size changed.
    sub->setFrame(CGRect::make(x, y, w, h));
  }
}

namespace {

// The affine map from a view's coordinates to its superview's: the bounds' centre goes to the
// view's centre through the transform. For the root, window coordinates start at its bounds.
CGAffineTransform toSuperview(const UIView& v) {
  const CGRect b = v.bounds();
  // For the root only the bounds origin shifts coordinates; the root's centre and transform are
  // not used.
  if (!v.superview()) return CGAffineTransform::makeTranslation(-b.origin.x, -b.origin.y);
  const CGPoint c = v.center();
  // Example: bounds (0, 0, 100, 50), centre (60, 45) and the identity transform. The local point
  // (0, 0) first goes to (-50, -25) and then to (10, 20) in the superview, which is the frame's
  // origin.
  return CGAffineTransform::makeTranslation(-(b.origin.x + b.size.width / 2),
                                            -(b.origin.y + b.size.height / 2))
      .concat(v.transform())
      .concat(CGAffineTransform::makeTranslation(c.x, c.y));
}

CGAffineTransform toRoot(const UIView* v) {
  CGAffineTransform m;
  // Composed from the view outwards, so each view's own map is applied before its ancestors' maps.
  for (; v; v = v->superview()) m = m.concat(toSuperview(*v));
  return m;
}

// From this view's coordinates into `view`'s (nullptr: the window's).
CGAffineTransform between(const UIView* from, const UIView* to) {
  const CGAffineTransform up = toRoot(from);
  // Goes up to the root, then back down into `to` through the inverse of that view's root map.
  return to ? up.concat(toRoot(to).invert()) : up;
}

}  // namespace

CGPoint UIView::convertPoint(CGPoint point, const UIView* view) const {
  return between(this, view).apply(point);
}

CGRect UIView::convertRect(CGRect rect, const UIView* view) const {
  const CGAffineTransform m = between(this, view);
  // Without scaling or rotation the rectangle keeps its size exactly.
  if (m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1) return CGRect{m.apply(rect.origin), rect.size};
  return m.applyToRect(rect);
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  // With no view, the point is taken as window coordinates and mapped down through the inverse of
  // this view's root map.
  return view ? view->convertPoint(point, this) : toRoot(this).invert().apply(point);
}

void UIView::setHidden(bool hidden) {
  // Setting the same value records nothing.
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  noteAnimatableChange("hidden", hidden ? "false" : "true", hidden ? "true" : "false");
}

void UIView::setAlpha(CGFloat alpha) {
  const CGFloat old = alpha_;
  alpha_ = alpha;
  if (old != alpha && uikit_internal::recordingAnimatableChanges())
    noteAnimatableChange("alpha", numberText(old), numberText(alpha));
}

void UIView::setBackgroundColor(std::optional<UIColor> colour) {
  // An equal colour records nothing and requests no redraw.
  if (backgroundColor_ == colour) return;
  if (!uikit_internal::recordingAnimatableChanges()) {
    backgroundColor_ = std::move(colour);
    return;
  }
  const std::string from = colourText(backgroundColor_);
  backgroundColor_ = std::move(colour);
  noteAnimatableChange("backgroundColor", from, colourText(backgroundColor_));
  setNeedsDisplay();
}

UIColor UIView::tintColor() const {
  // Walks up to the nearest view that has its own tint; when no view in the chain has one, a fixed
  // default colour is returned.
  for (const UIView* v = this; v; v = v->superview_) {
    if (v->tintColor_) return *v->tintColor_;
  }
  return UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
}

void UIView::setTintColor(std::optional<UIColor> colour) {
  tintColor_ = std::move(colour);
  notifyTintChange(true);
}

UIViewTintAdjustmentMode UIView::tintAdjustmentMode() const {
  for (const UIView* v = this; v; v = v->superview_) {
    // automatic means inherit: the first view up the chain with another mode decides, and normal
    // is used when every view is automatic.
    if (v->tintAdjustmentMode_ != UIViewTintAdjustmentMode::automatic) {
      return v->tintAdjustmentMode_;
    }
  }
  return UIViewTintAdjustmentMode::normal;
}

void UIView::setTintAdjustmentMode(UIViewTintAdjustmentMode mode) {
  const UIViewTintAdjustmentMode old = tintAdjustmentMode();
  tintAdjustmentMode_ = mode;
  // Compares effective modes, so switching to automatic under a parent that already has the same
  // mode notifies nobody.
  if (old != tintAdjustmentMode()) notifyTintChange(false);
}

void UIView::notifyTintChange(bool colour) {
  tintColorDidChange();
  // Copied because tintColorDidChange hooks may change subviews_.
  auto subviews = subviews_;
  for (auto& sub : subviews) {
    // A subview with its own colour, or its own mode for a mode change, is skipped together with
    // its whole subtree.
    const bool inherits =
        colour ? !sub->tintColor_ : sub->tintAdjustmentMode_ == UIViewTintAdjustmentMode::automatic;
    if (inherits) sub->notifyTintChange(colour);
  }
}

// --- Hierarchy.

void UIView::addSubview(std::shared_ptr<UIView> view) {
  // Appending puts the new subview in front of its siblings.
  insertSubviewAtIndex(std::move(view), subviews_.size());
}

void UIView::insertSubviewAtIndex(std::shared_ptr<UIView> view, size_t index) {
  requireMainThread("UIView::insertSubview");
  if (!view) raiseException(kNSInvalidArgumentException, "cannot add a null subview");
  // Refuses to add this view itself, or any of its ancestors, as a subview, since either would
  // make a cycle.
  if (view.get() == this || isDescendantOfView(view.get())) {
    raiseException(kNSInvalidArgumentException, "Can't add self as subview");
  }
  // Already a subview here: only the order changes, and no hooks run.
  if (view->superview_ == this) {
    moveSubviewToIndex(std::move(view), index);
    return;
  }
  UIWindow* oldWindow = view->window();
  UIWindow* newWindow = window();
  // Passing the new window lets detachSubview skip the window hooks when the view stays in the
  // same window.
  if (view->superview_) view->superview_->detachSubview(view.get(), newWindow);
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) {
    forEachInTree(*view, [&](UIView& v) { v.willMoveToWindow(newWindow); });
  }
  // index is clamped, so an index that is too large appends.
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
  view->superview_ = this;
  if (oldWindow != newWindow) {
    forEachInTree(*view, [&](UIView& v) {
      // viewLeftWindow is called only when the view ends up in no window, not when it moves
      // between windows.
      if (!newWindow) uikit_internal::viewLeftWindow(v);
      v.didMoveToWindow();
      if (v.owningViewController_) {
        uikit_internal::rootViewMovedWindow(*v.owningViewController_, newWindow != nullptr);
      }
    });
  }
  // Superview hooks come after the window hooks, followed by the parent's didAddSubview and a
  // layout request.
  view->didMoveToSuperview();
  didAddSubview(view.get());
  setNeedsLayout();
}

void UIView::moveSubviewToIndex(std::shared_ptr<UIView> view, size_t index) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  // The view is removed first, so index counts positions among the other subviews.
  subviews_.erase(it);
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), std::move(view));
}

void UIView::insertSubviewBelowSubview(std::shared_ptr<UIView> view, const UIView* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  // A sibling not found here puts the view at the bottom, index 0.
  size_t index = it == subviews_.end() ? 0 : size_t(it - subviews_.begin());
  if (view && view->superview_ == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    // If the view already sits before the sibling, removing it shifts the sibling down by one, so
    // the index follows. Example: in [A, V, B], placing V below B turns index 2 into 1, and after
    // V is removed from [A, B] it goes back between A and B.
    if (self < it) --index;
  }
  insertSubviewAtIndex(std::move(view), index);
}

void UIView::insertSubviewAboveSubview(std::shared_ptr<UIView> view, const UIView* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == sibling; });
  // A sibling not found here puts the view on top.
  size_t index = it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1;
  if (view && view->superview_ == this) {
    auto self = std::find(subviews_.begin(), subviews_.end(), view);
    if (self < it) --index;
  }
  insertSubviewAtIndex(std::move(view), index);
}

void UIView::bringSubviewToFront(const UIView* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  // The last subview is the front-most; a view that is not a subview here is ignored.
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(std::move(keep));
}

void UIView::sendSubviewToBack(const UIView* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), std::move(keep));
}

void UIView::removeFromSuperview() {
  requireMainThread("UIView::removeFromSuperview");
  if (!superview_) return;
  // Holds a reference so the view outlives its parent dropping the shared pointer during the
  // detach.
  auto keepAlive = weak_from_this().lock();
  superview_->detachSubview(this, nullptr);
}

void UIView::detachSubview(UIView* view, UIWindow* newWindow) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(),
                         [&](const auto& s) { return s.get() == view; });
  // keep holds the subview alive through the hooks below.
  if (it == subviews_.end()) return;
  auto keep = *it;
  UIWindow* oldWindow = window();
  const bool windowChanges = oldWindow != newWindow;
  willRemoveSubview(view);
  view->willMoveToSuperview(nullptr);
  if (windowChanges) forEachInTree(*view, [&](UIView& v) { v.willMoveToWindow(newWindow); });
  if (windowChanges && oldWindow) {
    // A first responder inside the leaving subtree is asked to resign; if it declines, the
    // window's first responder is cleared anyway.
    if (auto* first = dynamic_cast<UIView*>(oldWindow->firstResponder());
        first && first->isDescendantOfView(view)) {
      first->resignFirstResponder();
      if (oldWindow->firstResponder() == first) oldWindow->setFirstResponder(nullptr);
    }
  }
  // Searched again because the hooks above may have reordered or removed subviews.
  it = std::find(subviews_.begin(), subviews_.end(), keep);
  if (it != subviews_.end()) subviews_.erase(it);
  // The window hooks below run after the parent link is cut, so they see the view already out of
  // this tree.
  view->superview_ = nullptr;
  if (windowChanges) {
    forEachInTree(*view, [&](UIView& v) {
      uikit_internal::viewLeftWindow(v);
      v.didMoveToWindow();
      if (v.owningViewController_)
        uikit_internal::rootViewMovedWindow(*v.owningViewController_, false);
    });
  }
  view->didMoveToSuperview();
}

bool UIView::isDescendantOfView(const UIView* view) const {
  // Includes the view itself: a view counts as its own descendant here.
  for (const UIView* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

UIWindow* UIView::window() const {
  const UIView* root = this;
  while (root->superview_) root = root->superview_;
  // A tree whose root is not a UIWindow has no window.
  return dynamic_cast<UIWindow*>(const_cast<UIView*>(root));
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag) {
  // Depth first, with this view before its subviews. The first match wins, so with duplicate tags
  // the earliest view in that order is returned.
  if (tag_ == tag) return sharedFromThis();
  for (auto& sub : subviews_) {
    if (auto found = sub->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// --- Layout and display.

void UIView::layoutIfNeeded() {
  if (needsLayout_) {
    // The flag is cleared before layoutSubviews, so a setNeedsLayout made during layout stays
    // pending for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews are laid out even when this view was not. The loop runs over a copy because layout
  // may change the list.
  auto subviews = subviews_;
  for (auto& sub : subviews) sub->layoutIfNeeded();
}

void UIView::sizeToFit() {
  // The frame keeps its origin, so the centre moves: a frame at (10, 20) resized from 100×50 to
  // 80×40 gets centre (50, 40).
  const CGSize size = sizeThatFits(bounds_.size);
  CGRect f = frame();
  f.size = size;
  setFrame(f);
}

void UIView::displayIfNeeded() {
  if (!needsDisplay_) return;
  needsDisplay_ = false;
  // Redraws the whole bounds, not a dirty region.
  drawRect(bounds_);
}

// --- Attachments.

void UIView::addConstraint(std::shared_ptr<NSLayoutConstraint> constraint) {
  // Null constraints are ignored.
  if (constraint) constraints_.push_back(std::move(constraint));
}

void UIView::removeConstraint(const NSLayoutConstraint* constraint) {
  // Removes every entry holding that pointer.
  std::erase_if(constraints_, [&](const auto& c) { return c.get() == constraint; });
}

NSLayoutConstraint* UIView::constraintWithIdentifier(const std::string& identifier) const {
  for (auto& c : constraints_) {
    // Returns the first match, or null when no constraint has the identifier.
    if (c->identifier() == identifier) return c.get();
  }
  return nullptr;
}

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
  if (!recognizer) return;
  // A recognizer attached to another view is moved here; adding one that is already here changes
  // nothing.
  if (UIView* old = recognizer->view(); old && old != this)
    old->removeGestureRecognizer(recognizer.get());
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) !=
      gestureRecognizers_.end()) {
    return;
  }
  recognizer->setView(this);
  gestureRecognizers_.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
  for (auto& g : gestureRecognizers_) {
    // The recognizer is detached from this view before it is dropped from the list.
    if (g.get() == recognizer) g->setView(nullptr);
  }
  std::erase_if(gestureRecognizers_, [&](const auto& g) { return g.get() == recognizer; });
}

// --- Responder chain.

UIResponder* UIView::nextResponder() const {
  // An owning view controller, when set, comes before the superview in the responder chain.
  if (owningViewController_) return owningViewController_;
  return superview_;
}

// --- Inspection.

std::string UIView::whyNotVisible() const {
  const UIWindow* w = window();
  // Only window membership, hidden and alpha are checked, from this view upwards; size, position
  // and clipping are not considered.
  if (!w) return debugDescription() + " is not in a window";
  for (const UIView* v = this; v; v = v->superview_) {
    const std::string who = v == this ? "it" : "its ancestor " + v->debugDescription();
    if (v->hidden_) return debugDescription() + " is hidden (" + who + " is hidden)";
    // An alpha below 0.01 counts as invisible, and the nearest hidden or transparent view up the
    // chain is the one reported.
    if (v->alpha_ < 0.01)
      return debugDescription() + " is transparent (" + who + " has alpha " +
             numberText(v->alpha_) + ")";
  }
  // Empty text means visible; isVisibleOnScreen relies on this.
  return "";
}

bool UIView::isVisibleOnScreen() const {
  return whyNotVisible().empty();
}

std::string UIView::className() const {
  return classNameOf(typeid(*this));
}

std::string UIView::debugDescription() const {
  std::string d = className();
  // A tag of 0 is left out of the description.
  if (tag_ != 0) d += " tag " + std::to_string(tag_);
  return d;
}

void UIView::noteAnimatableChange(const char* property, const std::string& from,
                                  const std::string& to) {
  uikit_internal::noteAnimatableChange(*this, property, from, to);
}

}  // namespace platform
