// A name from one of the guide's lookup tables (a cuisine, a price rank, …) in one language,
// shared: the table holds each name once, and the values that show it (a place's brief) refer to
// that one text instead of copying it, so what they hold grows with their number, not with the
// length of the names.
// Thread contract: a value whose text never changes; copies share it, on any thread.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class LookupName final {
 public:
  // "".
  LookupName() = default;
  explicit LookupName(std::string text)
      : text_(std::make_shared<const std::string>(std::move(text))) {}

  const std::string& str() const {
    static const std::string kEmpty;
    return text_ ? *text_ : kEmpty;
  }
  // Whether both refer to one text (neither is a copy of the other's).
  bool sharesTextWith(const LookupName& other) const { return text_ && text_ == other.text_; }

  bool operator==(const LookupName& other) const { return str() == other.str(); }
  bool operator==(std::string_view text) const { return str() == text; }
  friend std::ostream& operator<<(std::ostream& out, const LookupName& name) {
    return out << '"' << name.str() << '"';
  }

 private:
  std::shared_ptr<const std::string> text_;
};

// The texts of the names, in their order.
inline std::vector<std::string> texts(const std::vector<LookupName>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const LookupName& name : names) out.push_back(name.str());
  return out;
}
