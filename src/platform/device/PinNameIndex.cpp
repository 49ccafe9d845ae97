#include "platform/device/PinNameIndex.h"

#include <algorithm>
#include <cstring>

namespace platform {

std::shared_ptr<const PinNameIndex> PinNameIndex::make(
    std::vector<std::pair<int32_t, std::string_view>> named) {
  std::erase_if(named, [](const auto& entry) { return entry.second.empty(); });
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t bytes = 0;
  for (const auto& [pin, name] : named) bytes += name.size();
  Builder builder(named.size(), bytes);
  for (const auto& [pin, name] : named) builder.add(pin, name);
  return std::move(builder).finish();
}

PinNameIndex::Builder::Builder(size_t names, size_t bytes)
    : index_(std::make_shared<PinNameIndex>(Private{})) {
  index_->pins_.reserve(names);
  for (Names* form : {&index_->written_, &index_->folded_}) {
    form->text.reserve(bytes + names);
    form->ends.reserve(names);
  }
}

void PinNameIndex::Builder::add(int32_t pin, std::string_view name) {
  if (name.empty() || (!index_->pins_.empty() && pin <= index_->pins_.back())) return;
  index_->pins_.push_back(pin);
  index_->written_.add(name);
  foldForMatching(name, folded_);
  index_->folded_.add(folded_);
}

std::shared_ptr<const PinNameIndex> PinNameIndex::Builder::finish() && {
  // Set aside, the names may have taken more room than announced: what is left over goes.
  std::string& folded = index_->folded_.text;
  if (folded.capacity() > folded.size() + folded.size() / 8) folded.shrink_to_fit();
  return std::move(index_);
}

void PinNameIndex::Names::add(std::string_view name) {
  text.append(name);
  ends.push_back(text.size());
  text.push_back('\0');
}

void PinNameIndex::Names::eachEqual(std::string_view wanted,
                                    const std::function<bool(size_t)>& take) const {
  for (size_t i = 0; i < ends.size(); ++i) {
    const size_t from = begin(i);
    if (ends[i] - from == wanted.size() &&
        std::memcmp(text.data() + from, wanted.data(), wanted.size()) == 0 && take(i)) {
      return;
    }
  }
}

void PinNameIndex::Names::eachHolding(std::string_view wanted,
                                      const std::function<bool(size_t)>& take) const {
  // One search through the whole text from where the last name ended: a match found lies in the
  // name whose end comes first at or after it, and counts when it ends within that name. One that
  // runs past the name's end leaves no later match in that name either, so the search goes on
  // from the next name. (memmem is linear in the text it searches and the wanted text.)
  size_t from = 0;
  while (from <= text.size()) {
    const void* found =
        memmem(text.data() + from, text.size() - from, wanted.data(), wanted.size());
    if (found == nullptr) return;
    const size_t at = size_t(static_cast<const char*>(found) - text.data());
    const size_t i = size_t(std::lower_bound(ends.begin(), ends.end(), at) - ends.begin());
    if (i == ends.size()) return;  // in the last name's NUL: no name holds it
    if (at + wanted.size() <= ends[i] && take(i)) return;
    from = ends[i] + 1;
  }
}

void PinNameIndex::eachNamed(const TextMatcher& matcher, MatchStage stage,
                             const std::function<bool(size_t)>& take) const {
  switch (stage) {
    case MatchStage::exact:
      written_.eachEqual(matcher.wanted(), take);
      return;
    case MatchStage::containing:
      written_.eachHolding(matcher.wanted(), take);
      return;
    case MatchStage::foldedExact:
      folded_.eachEqual(matcher.folded(), take);
      return;
    case MatchStage::foldedContaining:
      folded_.eachHolding(matcher.folded(), take);
      return;
  }
}

}  // namespace platform
