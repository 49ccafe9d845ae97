/*
 * Saves a place's note after checking, in order, its length, that it can be stored as
 * property-list text, and what all notes would take in the settings file. It then turns the
 * defaults' write result into a Saved value. The alert key for each refusal comes in a card-stays
 * or a card-gone wording.
 */
#include "card/PlaceNote.h"

#include "card/LugarTexts.h"
#include "platform/foundation/XmlPropertyList.h"

namespace place_note {

namespace {
constexpr const char* kNotePrefix = "notes_";
}

Saved save(platform::NSUserDefaults& defaults, int64_t rid, const std::string& text,
           size_t length) {
  using SetResult = platform::NSUserDefaults::SetResult;
  if (length > kMaxNoteLength) return Saved::tooLong;
  if (!platform::isPlistText(text)) return Saved::notText;
  const std::string key = lugar_texts::noteKey(rid);
  const size_t notes = defaults.storedBytesOfKeysWithPrefix(kNotePrefix);
  const size_t notesAfter =
      defaults.storedBytesOfKeysWithPrefixIf(kNotePrefix, key, platform::PlistValue(text));
  // A total over the bound is refused only when it grows: e.g. notes at 13 MB with a shorter note
  // giving 12.5 MB still pass.
  if (notesAfter > kMaxNotesBytes && notesAfter > notes) return Saved::notesFull;
  switch (defaults.setString(key, text)) {
    case SetResult::stored:
      return Saved::saved;
    case SetResult::notStorable:
      return Saved::notText;
    case SetResult::noRoom:
      return Saved::settingsFull;
    case SetResult::notWritten:
      return Saved::notWritten;
  }
  // Reached only for a result outside the four listed, which counts as not written.
  return Saved::notWritten;
}

const char* alertMessageKey(Saved saved, bool cardStays) {
  switch (saved) {
    case Saved::saved:
    case Saved::tooLong:
      return cardStays ? "lugar_note_too_long" : "lugar_note_closed_too_long";
    case Saved::notesFull:
      return cardStays ? "lugar_note_notes_full" : "lugar_note_closed_notes_full";
    case Saved::settingsFull:
      return cardStays ? "lugar_note_no_room" : "lugar_note_closed_no_room";
    case Saved::notText:
      return cardStays ? "lugar_note_not_text" : "lugar_note_closed_not_text";
    case Saved::notWritten:
      return cardStays ? "lugar_note_not_written" : "lugar_note_closed_not_written";
  }
  return "lugar_note_not_written";
}

}  // namespace place_note
