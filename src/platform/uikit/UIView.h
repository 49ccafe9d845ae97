// A view: a rectangle in a tree of views, with the state the app sets and tests read back.
//
// Models the platform's UIView as state and events, not pixels: frame, bounds and centre (the
// frame ignores the transform; converting points and rectangles between views honours it),
// hidden, alpha, background and tint colour with tint adjustment
// (dimming), tag and viewWithTag, subviews in order, superview and window, the layer
// (CALayer.h), constraints the view owns (no solving), gesture recognisers, the layout pass
// (layoutSubviews runs in layoutIfNeeded after setNeedsLayout or a size change), autoresizing of
// subviews when the size changes, the needs-display flag and drawRect (drawn into a recording
// context by renderView in CGContext.h), and the animation entry points (UIView animate…;
// recording and completion timing in UIViewAnimation.h).
// Ownership: views are owned by shared_ptr. A superview owns its subviews; a subview points
// back at its superview without owning it (the pointer is cleared when the superview goes). A
// controller owns its root view; the view points back at it without owning it. A view owns its
// layer, constraints and gesture recognisers.
// Not modelled: pixels, hit-testing by coordinates beyond what UserInput.h needs, Auto Layout
// solving, safe areas, trait collections, accessibility, the transform's effect on the frame.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIResponder.h"

namespace platform {

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

enum class UIViewContentMode : int {
  scaleToFill = 0,
  scaleAspectFit = 1,
  scaleAspectFill = 2,
  redraw = 3,
  center = 4,
  top = 5,
  bottom = 6,
  left = 7,
  right = 8,
  topLeft = 9,
  topRight = 10,
  bottomLeft = 11,
  bottomRight = 12,
};

enum class UIViewAutoresizing : unsigned {
  none = 0,
  flexibleLeftMargin = 1 << 0,
  flexibleWidth = 1 << 1,
  flexibleRightMargin = 1 << 2,
  flexibleTopMargin = 1 << 3,
  flexibleHeight = 1 << 4,
  flexibleBottomMargin = 1 << 5,
};
template <>
struct EnableBitmask<UIViewAutoresizing> : std::true_type {};

enum class UIViewTintAdjustmentMode : int { automatic = 0, normal = 1, dimmed = 2 };

enum class UIViewAnimationOptions : unsigned {
  none = 0,
  layoutSubviews = 1 << 0,
  allowUserInteraction = 1 << 1,
  beginFromCurrentState = 1 << 2,
  repeat = 1 << 3,
  autoreverse = 1 << 4,
  overrideInheritedDuration = 1 << 5,
  overrideInheritedCurve = 1 << 6,
  allowAnimatedContent = 1 << 7,
  showHideTransitionViews = 1 << 8,
  overrideInheritedOptions = 1 << 9,
  curveEaseInOut = 0 << 16,
  curveEaseIn = 1 << 16,
  curveEaseOut = 2 << 16,
  curveLinear = 3 << 16,
  transitionNone = 0 << 20,
  transitionFlipFromLeft = 1 << 20,
  transitionFlipFromRight = 2 << 20,
  transitionCurlUp = 3 << 20,
  transitionCurlDown = 4 << 20,
  transitionCrossDissolve = 5 << 20,
  transitionFlipFromTop = 6 << 20,
  transitionFlipFromBottom = 7 << 20,
};
template <>
struct EnableBitmask<UIViewAnimationOptions> : std::true_type {};

enum class UIViewAnimationCurve : int { easeInOut = 0, easeIn = 1, easeOut = 2, linear = 3 };

class UIView : public UIResponder {
 public:
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;

  explicit UIView(CGRect frame = {});
  ~UIView() override;

  // --- Geometry. frame = centre ± half the bounds' size; bounds' origin is the scroll offset.
  CGRect frame() const;
  virtual void setFrame(CGRect frame);
  CGRect bounds() const { return bounds_; }
  virtual void setBounds(CGRect bounds);
  CGPoint center() const { return center_; }
  void setCenter(CGPoint center);
  const CGAffineTransform& transform() const { return transform_; }
  void setTransform(const CGAffineTransform& transform);
  UIViewAutoresizing autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(UIViewAutoresizing mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool value) { autoresizesSubviews_ = value; }
  // Converts a point or rectangle of this view's coordinate space into `view`'s (nullptr: the
  // window's), through every transform on the way (a rectangle becomes the bounding box of its
  // converted corners). REQUIRES: both views share a root.
  CGPoint convertPoint(CGPoint point, const UIView* view) const;
  CGRect convertRect(CGRect rect, const UIView* view) const;
  // Converts a point of `view`'s coordinate space (nullptr: the window's) into this view's.
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  // Whether the view's size and position come from its autoresizing mask (true) or from
  // constraints the scene sets up (false). State only: no constraints are solved.
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool value) { translatesMask_ = value; }

  // --- Appearance.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  CGFloat alpha() const { return alpha_; }
  virtual void setAlpha(CGFloat alpha);
  // Overridable, as views that fix their colour need.
  virtual std::optional<UIColor> backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(std::optional<UIColor> colour);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  bool clipsToBounds() const { return layer_.masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
  // The own tint colour, else the superview's, else the platform's default blue.
  UIColor tintColor() const;
  void setTintColor(std::optional<UIColor> colour);
  // The own mode, or (automatic) the superview's effective mode; normal at the root.
  UIViewTintAdjustmentMode tintAdjustmentMode() const;
  void setTintAdjustmentMode(UIViewTintAdjustmentMode mode);
  // Called when the effective tint colour or tint adjustment mode changes (also on descendants
  // that inherit it).
  virtual void tintColorDidChange() {}
  CALayer& layer() { return layer_; }
  const CALayer& layer() const { return layer_; }

  // --- Interaction.
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

  // --- Hierarchy.
  UIView* superview() const { return superview_; }
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  // Adds on top; a view that has another superview is moved.
  void addSubview(std::shared_ptr<UIView> view);
  // index is clamped to the number of subviews.
  void insertSubviewAtIndex(std::shared_ptr<UIView> view, size_t index);
  void insertSubviewBelowSubview(std::shared_ptr<UIView> view, const UIView* sibling);
  void insertSubviewAboveSubview(std::shared_ptr<UIView> view, const UIView* sibling);
  void bringSubviewToFront(const UIView* view);
  void sendSubviewToBack(const UIView* view);
  void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;
  // The window at the root of this view's tree, if any.
  UIWindow* window() const;
  // This view or the first descendant (depth first, subviews in order) with the tag.
  std::shared_ptr<UIView> viewWithTag(int tag);
  template <typename T>
  std::shared_ptr<T> viewWithTagAs(int tag) {
    return std::dynamic_pointer_cast<T>(viewWithTag(tag));
  }
  std::shared_ptr<UIView> sharedFromThis() {
    return std::static_pointer_cast<UIView>(shared_from_this());
  }

  // --- Hooks, in the platform's order.
  virtual void willMoveToSuperview(UIView* newSuperview) { (void)newSuperview; }
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(UIWindow* newWindow) { (void)newWindow; }
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(UIView* subview) { (void)subview; }
  virtual void willRemoveSubview(UIView* subview) { (void)subview; }
  // Called once after a nib or storyboard scene built this view and connected its outlets.
  virtual void awakeFromNib() {}

  // --- Layout and display.
  void setNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }
  // Runs layoutSubviews when needed, then on the subviews.
  void layoutIfNeeded();
  virtual void layoutSubviews() {}
  virtual CGSize intrinsicContentSize() const { return {-1, -1}; }
  virtual CGSize sizeThatFits(CGSize size) const {
    return bounds_.size == CGSize{} ? size : bounds_.size;
  }
  void sizeToFit();
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  // Draws into the current graphics context (CGContext.h). The default draws nothing.
  virtual void drawRect(CGRect rect) { (void)rect; }
  // Draws the view when it needs display (test and screen-dump helper); clears the flag.
  void displayIfNeeded();

  // --- Constraints the view owns.
  void addConstraint(std::shared_ptr<NSLayoutConstraint> constraint);
  void removeConstraint(const NSLayoutConstraint* constraint);
  const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const {
    return constraints_;
  }
  // The first owned constraint with the identifier, or nullptr.
  NSLayoutConstraint* constraintWithIdentifier(const std::string& identifier) const;

  // --- Gesture recognisers the view owns.
  void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
  void removeGestureRecognizer(const UIGestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // --- Responder chain.
  UIResponder* nextResponder() const override;
  UIWindow* responderWindow() const override { return window(); }
  // The controller whose root view this is, if any (set by UIViewController).
  UIViewController* owningViewController() const { return owningViewController_; }
  void setOwningViewController(UIViewController* controller) { owningViewController_ = controller; }

  // --- Test inspection.
  // Whether a user could see this view: in a visible window, and neither it nor an ancestor
  // hidden or (nearly) transparent.
  bool isVisibleOnScreen() const;
  // Why a user could not see this view ("" when isVisibleOnScreen()).
  std::string whyNotVisible() const;
  // A short description for messages and screen dumps, e.g. "UILabel tag 2 \"Hello\"".
  virtual std::string debugDescription() const;
  // The dynamic class name without namespaces, e.g. "UILabel".
  std::string className() const;

  // --- Animations (UIViewAnimation.cpp). The animation block's changes apply to the model at
  // once and are recorded with the duration and options; the completion runs on the main queue
  // with finished = true once the clock has passed delay + duration, or with false when the
  // view leaves its window or its layer's animations are removed first. Never synchronously.
  static void animateWithDuration(double duration, double delay, UIViewAnimationOptions options,
                                  const Animations& animations, Completion completion);
  static void animateWithDuration(double duration, const Animations& animations,
                                  Completion completion);
  static void animateWithDuration(double duration, const Animations& animations);
  // The spring variant.
  static void animateWithDuration(double duration, double delay, CGFloat dampingRatio,
                                  CGFloat velocity, UIViewAnimationOptions options,
                                  const Animations& animations, Completion completion);
  static void transitionWithView(UIView& view, double duration, UIViewAnimationOptions options,
                                 const Animations& animations, Completion completion);
  static void performWithoutAnimation(const Animations& actions);
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();
  // The older block-less form: changes between begin and commit form one named animation.
  static void beginAnimations(const std::string& name);
  static void setAnimationDuration(double duration);
  static void setAnimationDelay(double delay);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationDidStop(Completion completion);
  static void commitAnimations();

  // For subclasses recording their own animatable properties.
  void noteAnimatableChange(const char* property, const std::string& from, const std::string& to);

 private:
  void moveSubviewToIndex(std::shared_ptr<UIView> view, size_t index);
  void detachSubview(UIView* view, UIWindow* newWindow);
  void resizeSubviews(CGSize oldSize);
  // Tells this view and the descendants that inherit the property (colour or mode).
  void notifyTintChange(bool colour);

  // Geometry.
  CGPoint center_;
  CGRect bounds_;
  CGAffineTransform transform_;
  UIViewAutoresizing autoresizingMask_ = UIViewAutoresizing::none;
  bool autoresizesSubviews_ = true;
  bool translatesMask_ = true;
  // Appearance.
  bool hidden_ = false;
  CGFloat alpha_ = 1;
  std::optional<UIColor> backgroundColor_;
  bool opaque_ = true;
  UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
  std::optional<UIColor> tintColor_;
  UIViewTintAdjustmentMode tintAdjustmentMode_ = UIViewTintAdjustmentMode::automatic;
  CALayer layer_{*this};
  // Interaction.
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  // Hierarchy: owned subviews, non-owning back pointers.
  UIView* superview_ = nullptr;
  std::vector<std::shared_ptr<UIView>> subviews_;
  UIViewController* owningViewController_ = nullptr;
  // Layout and display.
  bool needsLayout_ = true;
  bool needsDisplay_ = true;
  // Owned attachments.
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
};

}  // namespace platform
