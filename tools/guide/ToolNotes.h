// What the guide tool says about files beyond the outputs it names: a scratch folder of an ended
// run that it removed, an owner it could not give back to a file it replaced.
//
// The program prints each note (prepareToolProcess installs the printer): a removal on standard
// output ("removed PATH: …"), a warning on standard error ("zarbuto-guide: warning: …"). Without
// a printer (the library in tests) notes go nowhere unless a test installs one.
// Thread contract: any thread; the printer is called under a lock, one note at a time.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace guide {

enum class NoteKind { removed, warning };

using NotePrinter = std::function<void(NoteKind kind, const std::string& text)>;

// Installs the printer (nullptr: notes go nowhere).
void setNotePrinter(NotePrinter printer);

// Says the note.
void note(NoteKind kind, const std::string& text);

// The name of a user or group for a note ("www-data"), or its number when it has none.
std::string userName(uid_t uid);
std::string groupName(gid_t gid);

}  // namespace guide
