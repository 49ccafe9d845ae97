// How the device's commands find what a person names on the screen.
//
// A name matches a text shown on the screen at four stages, tried in order, the first stage
// that finds anything winning: the text exactly as shown, then a text that contains it, then
// the same two once case and accents are set aside on both sides ("places" finds "Places",
// "Cafe Obispo" finds "Café Obispo 52", "Starters" finds "STARTERS"). Setting aside means the
// canonical decomposition without its combining marks, then full case folding (ICU).
// Thread contract: a plain value; any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

enum class MatchStage { exact, containing, foldedExact, foldedContaining };

inline constexpr std::array<MatchStage, 4> kMatchStages = {
    MatchStage::exact, MatchStage::containing, MatchStage::foldedExact,
    MatchStage::foldedContaining};

// The text without case and accents, as the folded stages compare it; the second form into
// `out` (emptied first), so that many texts are set aside in one buffer.
std::string foldedForMatching(std::string_view text);
void foldForMatching(std::string_view text, std::string& out);

class TextMatcher {
 public:
  explicit TextMatcher(std::string wanted);

  // Whether `shown` matches the wanted text at the stage.
  bool matches(std::string_view shown, MatchStage stage) const;
  // The same at a stage that sets case and accents aside (foldedExact or foldedContaining), for
  // a text set aside already (foldedForMatching(shown)): to look at many texts at both stages
  // and set each aside once.
  bool matchesFolded(std::string_view foldedShown, MatchStage stage) const;
  const std::string& wanted() const { return wanted_; }
  // The wanted text set aside for case and accents (foldedForMatching).
  const std::string& folded() const { return folded_; }

 private:
  std::string wanted_;
  std::string folded_;
};

}  // namespace platform
