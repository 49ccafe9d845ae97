#include "browse/ListLoading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the events of a case, one a word, and describes the state after each: "-" idle,
// "w" waiting, "L" showing the loading state; a "+N" marks a wait that begins (its number), a
// "!" a loading state that ends.
//   coming, gone   the embedder's entries are on their way, or not
//   rN, sN         request N made, shown
//   dN             the delay of wait N passed
std::string run(const std::string& events) {
  ListLoading loading;
  std::string out;
  size_t at = 0;
  while (at < events.size()) {
    size_t end = events.find(' ', at);
    if (end == std::string::npos) end = events.size();
    const std::string event = events.substr(at, end - at);
    at = end + 1;
    std::optional<uint64_t> began;
    bool ended = false;
    if (event == "coming") {
      began = loading.setComing(true);
    } else if (event == "gone") {
      began = loading.setComing(false);
    } else {
      const uint64_t n = std::stoull(event.substr(1));
      if (event[0] == 'r') began = loading.requested(n);
      if (event[0] == 's') loading.shown(n);
      if (event[0] == 'd') loading.delayPassed(n);
    }
    if (event != "coming") ended = loading.endIfDone();
    if (!out.empty()) out += " ";
    out += loading.showing() ? "L" : loading.waiting() ? "w" : "-";
    if (began) out += "+" + std::to_string(*began);
    if (ended) out += "!";
  }
  return out;
}

TEST(ListLoadingTest, ShowsItsLoadingStateOnlyAfterWaitingItsDelay) {
  const std::pair<const char*, const char*> cases[] = {
      // Rows that come before the delay never show a loading state.
      {"r1 s1 d1", "w+1 - -"},
      // Rows later than the delay: the loading state from the delay until they come.
      {"r1 d1 s1", "w+1 L -!"},
      // A newer request before the rows: the older one's rows end nothing (a superseded build is
      // never shown, the newest is).
      {"r1 r2 d1 s2", "w+1 w L -!"},
      // The embedder's entries on their way (a search): waiting until they come and are shown,
      // whatever requests come meanwhile.
      {"coming r1 s1 d1 r2 gone s2", "w+1 w w L L L -!"},
      {"coming d1 gone", "w+1 L -!"},
      // A delay from an earlier wait shows nothing in a later one.
      {"r1 s1 r2 d1 d2 s2", "w+1 - w+2 w L -!"},
  };
  for (const auto& [events, states] : cases) EXPECT_EQ(run(events), states) << events;
}

}  // namespace
