// Keeping a place's note: the text the card's note row holds, stored in the user defaults under
// "notes_" + the place's identifier (lugar_texts::noteKey) when editing ends.
//
// A note has no length a person meets: the bound, kMaxNoteLength UTF-16 units (the text view's
// count), lies far above any real note and is there for memory. It is checked before anything
// is written: a longer note is refused, and so is one that the user defaults refuse because
// their file would grow past its bound (NSUserDefaults.h). A refused note leaves what was stored
// before as it was, so nothing stored is lost; the card tells the person why.
// Thread contract: main thread (the user defaults are any-thread; the card's callers are not).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

namespace place_note {

// A million: the texts that tell a person of the bound say "a million characters".
inline constexpr size_t kMaxNoteLength = 1'000'000;

enum class Saved { saved, tooLong, noRoom };

// Stores `text` (of `length` UTF-16 units) as the note of place `rid`, unless it is refused.
Saved save(platform::NSUserDefaults& defaults, int64_t rid, const std::string& text, size_t length);

}  // namespace place_note
