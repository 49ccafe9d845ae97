// The steps of file work that the stand-in takes, announced one by one before each is taken.
//
// Every change the stand-in makes to a file of the data container announces itself first:
// creating, writing, copying, moving, removing a file or a folder, setting its permissions or
// its backup flag, writing a file atomically (the temporary file, then the rename), a database
// opened for writing and each transaction it commits. A step names the path it changes and, for
// a move or a copy, the path it takes the file from. A test installs a hook to count the steps
// of a piece of work, or to end the process at one of them (a kill at a step boundary).
// Without a hook a step costs one atomic load.
// Thread contract: any thread. The hook is installed before the work starts and stays until it
// has ended; it is called on the thread taking the step.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// `from` is empty for steps other than a move or a copy.
using FileStepHook =
    std::function<void(std::string_view what, const std::string& path, const std::string& from)>;

// Installs the hook (nullptr removes it). Test-only.
void setFileStepHook(FileStepHook hook);

// Announces the step `what` ("move", "remove", "write", "commit", …) on `path`; a move or a copy
// names its source as `from`.
void fileStep(std::string_view what, const std::string& path, const std::string& from = {});

}  // namespace platform
