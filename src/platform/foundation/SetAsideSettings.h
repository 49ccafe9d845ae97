// The set-aside files of the user defaults: where an unreadable settings file goes, and which
// set-aside files are looked at when the store may take one back (NSUserDefaults.h says when).
//
// A file is set aside under "<file>.corrupt-<yyyyMMdd>" of the day it was found, numbered from 2
// when that name is taken ("<file>.corrupt-20270115-2"; never an existing name). Earlier versions
// used the same names, and before them "<file>.corrupt" and "<file>.corrupt-2".
// The files looked at are those of the settings file's folder under exactly those names (the
// rest after ".corrupt" empty, or a dash and digits and dashes), regular files (no link, no
// folder) of at most `maxBytes`, newest first by their modification time (then by name, the
// later first), at most `limit` of them: bounded in number and size however many the folder
// holds.
// Thread contract: pure functions of the folder; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The name an unreadable `path` is set aside under today (the current clock's day).
std::string setAsideName(const std::string& path);

// The set-aside files of `path` that may be taken back, newest first: at most `limit`, each of
// at most `maxBytes`, other than `except` (a full path: the file just set aside).
std::vector<std::string> setAsideCandidates(const std::string& path, size_t maxBytes, size_t limit,
                                            const std::string& except);

}  // namespace platform
