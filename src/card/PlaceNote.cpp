#include "card/PlaceNote.h"

#include "card/LugarTexts.h"

namespace place_note {

Saved save(platform::NSUserDefaults& defaults, int64_t rid, const std::string& text,
           size_t length) {
  if (length > kMaxNoteLength) return Saved::tooLong;
  const std::string key = lugar_texts::noteKey(rid);
  defaults.setString(key, text);
  // The store refuses a value that would make its file too large: what it holds tells.
  const std::optional<platform::PlistValue> stored = defaults.objectForKey(key);
  return stored && stored->isString() && stored->asString() == text ? Saved::saved : Saved::noRoom;
}

}  // namespace place_note
