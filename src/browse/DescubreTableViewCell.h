// The rows of the discover list: a promoted place (its promotion picture under a dark gradient,
// the place's name, first cuisine and address, a badge) and a campaign (its picture and a badge).
//
// Laid out by the storyboard "Buscar" (prototypes "promo-cell" and "ad-cell"), which connects
// every outlet. The promotion row's picture is taller than the view that clips it; the
// constraint parallaxYConstraint places it vertically, from minus half the difference of their
// heights (relative position 0) to plus half (position 1).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/GradientView.h"

// Rounds the badge's view and shows the text in its label.
void showBadge(platform::UILabel* label, platform::UIView* view, const std::string& text);

class DescubreTableViewCell : public platform::UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  // The place shown; -1 until the list sets it.
  int64_t rid = -1;
  std::weak_ptr<platform::UILabel> badgeLabel;
  std::weak_ptr<platform::UIView> badgeView;
  std::weak_ptr<platform::UIView> parallaxView;
  std::weak_ptr<platform::UIImageView> pictureView;
  std::weak_ptr<GradientView> gradientView;
  std::weak_ptr<platform::UILabel> titleLabel;
  std::weak_ptr<platform::UILabel> subtitleLabel;
  std::weak_ptr<platform::NSLayoutConstraint> parallaxYConstraint;

  void setBadge(const std::string& text);
  // Places the picture for the relative position y (limited to 0…1; not a number counts as 0);
  // x is not used.
  void parallaxWithX(double x, double y);
  // Sets the picture's offset to `fraction` of its travel (from -0.5 to 0.5).
  void setParallaxOffset(double fraction);
};

class AdTableViewCell : public platform::UITableViewCell {
 public:
  using UITableViewCell::UITableViewCell;

  std::weak_ptr<platform::UIImageView> adImageView;
  std::weak_ptr<platform::UILabel> badgeLabel;
  std::weak_ptr<platform::UIView> badgeView;

  void setBadge(const std::string& text);
};
