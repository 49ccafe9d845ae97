// The forms of the zarbuto-guide program (build, synthetic, patch, apply, archive, publish) as
// one call, so that the program and the tests that interrupt it run the same code.
//
// runTool reads the command line, prints what it wrote on standard output and what it refuses
// on standard error ("zarbuto-guide: …"), and answers the exit status: 0 when every file was
// written, 1 when the form was refused (an input or a check) or a file could not be written
// (nothing is written then), 2 when the arguments make no form (an unknown form or option, a
// wrong number of arguments, a number, date or address out of its range).
// Thread contract: one call at a time (it prints); the process should have called
// prepareToolProcess() first.
#pragma once

#include <string_view>

namespace guide {

// What the program prints for --help.
std::string_view toolUsage();

// Sets up the process for runTool: the scratch folders of the run are removed on SIGINT,
// SIGTERM and SIGHUP (ScratchFolder.h), a file-size limit or a pipe without a reader makes
// writes fail (reported as such) instead of ending the process with SIGXFSZ or SIGPIPE, notes
// are printed (ToolNotes.h), the database engine opens its files without waiting (a FIFO put in
// place of a checked input never blocks it), and what killed runs left in the system's temporary
// folder is removed. Call it first in main.
void prepareToolProcess();

// Runs the form argv[1] with its arguments; the exit status.
int runTool(int argc, char** argv);

}  // namespace guide
