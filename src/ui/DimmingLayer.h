// The fade of a presentation's dimming layer, shared by the dimmed presentations.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

// Gives `dimming` the container's bounds and alpha `start` and inserts it into the container at
// index 0 (when there is a container); then takes its alpha to `end` alongside the transition
// of `presented` (at once when that has no transition coordinator).
void fadeDimmingLayer(platform::UIView& dimming, platform::UIView* container,
                      platform::UIViewController* presented, platform::CGFloat start,
                      platform::CGFloat end);

// Takes the recognisers off the views that hold them. Presentation controllers call it when they
// go, since the recognisers' actions point at them and their dimming view may outlive them.
void detachRecognizers(
    const std::vector<std::weak_ptr<platform::UIGestureRecognizer>>& recognizers);
