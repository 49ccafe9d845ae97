/*
 * Records drawing calls as CGDrawOperation values instead of producing pixels, and keeps a
 * per-thread stack of current contexts. A view's drawing reaches a context through
 * UIGraphicsGetCurrentContext, which reads the top of that stack. renderView pushes a fresh
 * context, forces the view to display, pops the context and hands back what it recorded. Fill
 * colour is the only graphics state: saveGState pushes it and restoreGState pops it. Gradients are
 * built once by CGGradient::create and shared by every operation that draws them.
 */
#include "platform/uikit/CGContext.h"


#include "platform/foundation/NumberText.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIView.h"

namespace platform {

namespace {

// The pointers here do not own their contexts, so a pushed context must be popped before it is
// destroyed; renderView pops on both its normal and its exception path.
thread_local std::vector<CGContext*> contextStack;

// Bit 1 adds " before" and bit 2 adds " after", so both bits give " before after" and no bits give
// an empty string.
std::string optionsText(CGGradientDrawingOptions o) {
  const unsigned raw = static_cast<unsigned>(o);
  std::string out;
  if (raw & 1u) out += " before";
  if (raw & 2u) out += " after";
  return out;
}

}  // namespace

std::shared_ptr<const CGColorSpace> CGColorSpaceCreateDeviceRGB() {
  return std::make_shared<const CGColorSpace>();
}

CGColorSpaceModel CGColorSpaceModelOfColor(const UIColor& colour) {
  switch (colour.model()) {
    case UIColor::Model::rgb:
      return CGColorSpaceModel::rgb;
    case UIColor::Model::grey:
      return CGColorSpaceModel::monochrome;
    case UIColor::Model::pattern:
      return CGColorSpaceModel::pattern;
  }
  // Reached only for a model value outside the three cases above.
  return CGColorSpaceModel::rgb;
}

std::shared_ptr<const CGGradient> CGGradient::create(
    const CGColorSpace& space, std::vector<UIColor> colours,
    std::optional<std::vector<CGFloat>> locations) {
  (void)space;
  if (locations && locations->size() != colours.size()) {
    raiseException(kNSInvalidArgumentException,
                   "CGGradientCreateWithColors: " + std::to_string(locations->size()) +
                       " locations for " + std::to_string(colours.size()) + " colours");
  }
  auto g = std::make_shared<CGGradient>();
  g->hadLocations_ = locations.has_value();
  // The colour space is not recorded. Without locations the stops are spread evenly: three colours
  // give 0, 0.5 and 1, one colour gives 0, and no colours give no stops.
  if (locations) {
    g->locations_ = std::move(*locations);
  } else {
    const size_t n = colours.size();
    for (size_t i = 0; i < n; ++i)
      g->locations_.push_back(n == 1 ? 0 : CGFloat(i) / CGFloat(n - 1));
  }
  g->colours_ = std::move(colours);
  return g;
}

std::string CGGradient::toString() const {
  std::string out = "[";
  for (size_t i = 0; i < colours_.size(); ++i) {
    if (i) out += ", ";
    out += colours_[i].toString() + "@" + numberText(locations_[i]);
  }
  return out + "]";
}

std::string CGDrawOperation::toString() const {
  switch (kind) {
    case Kind::fillRect:
      return "fill " + rect.toString() + " " + fillColor.toString();
    case Kind::linearGradient:
      return "linear " + startPoint.toString() + " -> " + endPoint.toString() +
             optionsText(options) + " " + gradient->toString();
    case Kind::radialGradient:
      return "radial " + startPoint.toString() + " r" + numberText(startRadius) + " -> " +
             endPoint.toString() + " r" + numberText(endRadius) + optionsText(options) + " " +
             gradient->toString();
  }
  return "";
}

void CGContext::fillRect(CGRect rect) {
  CGDrawOperation op;
  op.kind = CGDrawOperation::Kind::fillRect;
  op.rect = rect;
  op.fillColor = fill_;
  operations_.push_back(std::move(op));
}

void CGContext::drawLinearGradient(const std::shared_ptr<const CGGradient>& gradient, CGPoint start,
                                   CGPoint end, CGGradientDrawingOptions options) {
  // A null gradient records nothing and raises no error.
  if (!gradient) return;
  CGDrawOperation op;
  op.kind = CGDrawOperation::Kind::linearGradient;
  op.gradient = gradient;
  op.startPoint = start;
  op.endPoint = end;
  op.options = options;
  operations_.push_back(std::move(op));
}

void CGContext::drawRadialGradient(const std::shared_ptr<const CGGradient>& gradient,
                                   CGPoint startCenter, CGFloat startRadius, CGPoint endCenter,
                                   CGFloat endRadius, CGGradientDrawingOptions options) {
  if (!gradient) return;
  CGDrawOperation op;
  op.kind = CGDrawOperation::Kind::radialGradient;
  op.gradient = gradient;
  op.startPoint = startCenter;
  op.startRadius = startRadius;
  op.endPoint = endCenter;
  op.endRadius = endRadius;
  op.options = options;
  operations_.push_back(std::move(op));
}

void CGContext::restoreGState() {
  // Restoring with nothing saved keeps the current fill colour.
  if (saved_.empty()) return;
  fill_ = saved_.back();
  saved_.pop_back();
}

std::string CGContext::toString() const {
  std::string out;
  for (auto& op : operations_) {
    if (!out.empty()) out += "\n";
    out += op.toString();
  }
  return out;
}

CGContext* UIGraphicsGetCurrentContext() {
  return contextStack.empty() ? nullptr : contextStack.back();
}

void UIGraphicsPushContext(CGContext& context) {
  contextStack.push_back(&context);
}

void UIGraphicsPopContext() {
  if (!contextStack.empty()) contextStack.pop_back();
}

CGContext renderView(UIView& view) {
  CGContext context;
  UIGraphicsPushContext(context);
  // setNeedsDisplay comes first so that displayIfNeeded draws even when the view was not marked.
  // On a throw the context is popped before rethrowing, so the stack never keeps a pointer to this
  // local once it is gone.
  try {
    view.setNeedsDisplay();
    view.displayIfNeeded();
  } catch (...) {
    UIGraphicsPopContext();
    throw;
  }
  UIGraphicsPopContext();
  return context;
}

}  // namespace platform
