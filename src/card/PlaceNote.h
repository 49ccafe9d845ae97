// Keeping a place's note: the text the card's note row holds, stored in the user defaults under
// "notes_" + the place's identifier (lugar_texts::noteKey) when editing ends.
//
// A note holds any text a person can type (the settings file holds any text as it is) and has
// no length a person meets: the bound, kMaxNoteLength UTF-16 units (the text view's count), lies
// far above any real note and is there for memory. All notes together take at most
// kMaxNotesBytes of the settings file (an equal text counted once, as the file holds it), well
// below the room of what a person keeps there (NSUserDefaults::kPersonRoomBytes), so notes never
// take the room of My places and the filters; the app's own keys have room of their own. Both
// bounds are checked before anything is written: a note that would pass them is refused (a note
// that makes the notes smaller is always taken, so a person can shorten notes of a file that an
// earlier version filled past the total). A refused note leaves what was stored before as it was; a
// note the file could not be written with is kept in memory only (NSUserDefaults.h). The card tells
// the person why, in words that fit whether the card is still there to act on (alertMessageKey).
// Thread contract: main thread (the user defaults are any-thread; the card's callers are not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

namespace place_note {

// A million: the texts that tell a person of the bound say "a million characters".
inline constexpr size_t kMaxNoteLength = 1'000'000;
// What all notes take together in the settings file, keys and texts: 12 MB. A note at the
// length bound takes at most 2 MB there (UTF-16), so any one note always fits.
inline constexpr size_t kMaxNotesBytes = 12 * 1024 * 1024;
// What the person's room of the settings file keeps for all but notes (lists of places,
// filters, choices).
inline constexpr size_t kRoomForOtherSettings = 7 * 1024 * 1024;
static_assert(kMaxNotesBytes + kRoomForOtherSettings <= platform::NSUserDefaults::kPersonRoomBytes);

enum class Saved {
  saved,
  tooLong,       // over kMaxNoteLength
  notesFull,     // the notes together would pass kMaxNotesBytes
  settingsFull,  // the settings file has no room (other settings, or an earlier version's notes)
  notText,       // not UTF-8: no text a person typed
  notWritten,    // kept in memory; the settings file could not be written
};

// Stores `text` (of `length` UTF-16 units) as the note of place `rid`, unless it is refused.
Saved save(platform::NSUserDefaults& defaults, int64_t rid, const std::string& text, size_t length);

// The localisation key of the alert's message for a note that was not saved (`saved` is not
// Saved::saved). `cardStays`: the card is on screen, so the person can shorten the note and end
// editing again; otherwise the card is gone, and the message says what happened to the note on
// the place named {RESTAURANT_NAME} and what was kept, nothing to do.
const char* alertMessageKey(Saved saved, bool cardStays);

}  // namespace place_note
