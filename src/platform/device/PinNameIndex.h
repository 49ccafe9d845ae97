// The names of a map's pins as the device matches a person's text against them (TextMatch.h), kept
// so that `pin TEXT` looks through them without asking the program for a name or setting one
// aside: every named pin once, by ascending identifier, its name as written and set aside for
// case and accents, each form in one text that holds all the names one after the other.
//
// The program makes it from the names of its places, off the main thread (a whole guide's names
// are set aside in tens of milliseconds), and hands it to the device with the pins' names
// (MapPinNames.h). A look at one stage goes once through the names' text (a search for the wanted
// text, or a comparison of lengths for the whole text), in time linear in that text and the
// wanted text, and allocates nothing.
// Thread contract: immutable once made; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/TextMatch.h"

namespace platform {

class PinNameIndex final {
 public:
  // `named`: pins and the names of their places, in any order. A pin without a name (empty) is
  // left out; a pin given twice keeps its first name.
  static std::shared_ptr<const PinNameIndex> make(
      std::vector<std::pair<int32_t, std::string_view>> named);

  // Makes one pin by pin, ascending, without gathering them first (a guide's names are copied
  // once, into room for as many as were announced).
  class Builder final {
   public:
    // `names` and `bytes`: how many names are to come and their length in all (room is made
    // for them; more may come).
    Builder(size_t names, size_t bytes);
    // A pin without a name, or not above the last one added, is left out.
    void add(int32_t pin, std::string_view name);
    std::shared_ptr<const PinNameIndex> finish() &&;

   private:
    std::shared_ptr<PinNameIndex> index_;
    std::string folded_;  // one name set aside, reused
  };

  // The named pins, ascending: the pin at a position and its name as written.
  size_t size() const { return pins_.size(); }
  int32_t pin(size_t position) const { return pins_[position]; }
  std::string_view name(size_t position) const { return written_.name(position); }

  // Calls `take` with the position of each pin whose name the matcher's text names at `stage`,
  // ascending, until it returns true.
  void eachNamed(const TextMatcher& matcher, MatchStage stage,
                 const std::function<bool(size_t position)>& take) const;

  struct Private {};
  explicit PinNameIndex(Private) {}

 private:
  // Names one after the other, each followed by a NUL (which a name may hold too: a match is
  // only one that lies within a name).
  struct Names {
    std::string text;
    std::vector<size_t> ends;  // where each name ends in `text` (its NUL)

    void add(std::string_view name);
    size_t begin(size_t position) const { return position == 0 ? 0 : ends[position - 1] + 1; }
    std::string_view name(size_t position) const {
      return std::string_view(text).substr(begin(position), ends[position] - begin(position));
    }
    // The names equal to `wanted`, or holding it.
    void eachEqual(std::string_view wanted, const std::function<bool(size_t)>& take) const;
    void eachHolding(std::string_view wanted, const std::function<bool(size_t)>& take) const;
  };

  std::vector<int32_t> pins_;
  Names written_;
  Names folded_;
};

}  // namespace platform
