/*
 * Tests the map's location-button state machine: each LocationTransitions function takes a
 * LocationState and one event (a tap, a reported position, the map moving away) and returns the
 * next state with the effects to carry out. The table test renders every result through outcome
 * and compares it with the expected text. The second test covers the edge of the (0, 0) rule.
 */
#include "map/LocationState.h"

#include <gtest/gtest.h>

namespace {

using platform::CLLocation;

// "next | effects".
std::string outcome(const LocationTransition& t) {
  // With no effects the text still ends in " | ", as in "waiting | ".
  return std::string(toString(t.next)) + " | " + t.effects.toString();
}

TEST(LocationTransitionsTest, TheButtonsTableOfStatesAndEvents) {
  // known feeds the taps, which take an optional position; havana and nowhere feed
  // positionReported, which takes a plain one.
  const auto known = std::optional<CLLocation>(CLLocation::at(23.1, -82.4));
  const std::optional<CLLocation> unknown;
  const CLLocation havana = CLLocation::at(23.1, -82.4), nowhere = CLLocation::at(0, 0);
  using S = LocationState;
  struct Case {
    LocationTransition transition;
    const char* expected;
  };
  // A tap from off depends on the known position: with one it centres at once (coordinates printed
  // to six decimals, 23.1 as 23.100000); without one it starts waiting.
  const Case cases[] = {
      // Taps.
      {LocationTransitions::tap(S::off, known),
       "onAndCentered | show; centre 23.100000,-82.400000; refresh"},
      {LocationTransitions::tap(S::off, unknown), "waiting | start; refresh"},
      {LocationTransitions::tap(S::waiting, known), "off | cancel; hide; refresh"},
      {LocationTransitions::tap(S::onAndCentered, unknown), "off | cancel; hide; refresh"},
      {LocationTransitions::tap(S::onButNotCentered, known),
       "onAndCentered | centre on position; refresh"},
      // Positions: only waiting listens, and (0, 0) is no position.
      {LocationTransitions::positionReported(S::waiting, havana),
       "onAndCentered | show; centre 23.100000,-82.400000; refresh"},
      {LocationTransitions::positionReported(S::waiting, nowhere), "waiting | "},
      {LocationTransitions::positionReported(S::off, havana), "off | "},
      {LocationTransitions::positionReported(S::onAndCentered, havana), "onAndCentered | "},
      {LocationTransitions::positionReported(S::onButNotCentered, havana), "onButNotCentered | "},
      // The map moved away (the user's move, a callout opening).
      {LocationTransitions::mapMovedAway(S::onAndCentered), "onButNotCentered | refresh"},
      {LocationTransitions::mapMovedAway(S::onButNotCentered), "onButNotCentered | "},
      {LocationTransitions::mapMovedAway(S::waiting), "waiting | "},
      {LocationTransitions::mapMovedAway(S::off), "off | "},
  };
  // The whole string is compared, so the order of the effects matters too.
  for (const Case& c : cases) EXPECT_EQ(outcome(c.transition), c.expected);
}

TEST(LocationTransitionsTest, OnlyExactlyZeroZeroIsIgnored) {
  // A position on the equator or the prime meridian is a position.
  EXPECT_EQ(
      LocationTransitions::positionReported(LocationState::waiting, CLLocation::at(0, 1e-9)).next,
      LocationState::onAndCentered);
  // -0.0 equals 0.0 in a floating-point comparison, so a negative zero still counts as (0, 0) and
  // is ignored.
  EXPECT_EQ(
      LocationTransitions::positionReported(LocationState::waiting, CLLocation::at(-0.0, 0)).next,
      LocationState::waiting);
}

}  // namespace
