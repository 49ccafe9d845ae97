// A scratch folder of the guide tool as a run that was killed leaves it (guide/ScratchFolder.h):
// made, with a file "half" in it, by a child process that then ends at once without removing
// it, so its lock is free and its lock file holds the tool's line. (Making it sweeps the ended
// runs' folders of `parent` first, as every scratch folder does: one such folder a parent.)
// Thread contract: any thread of a test; it forks, and the child only makes the folder and ends.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "guide/ScratchFolder.h"

namespace test {

// The folder's path; empty when it could not be made.
inline std::filesystem::path endedScratchFolder(const std::filesystem::path& parent,
                                                std::string_view prefix) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    const guide::ScratchFolder scratch(parent, prefix);
    const std::string path = scratch.path().string();
    if (!path.empty()) std::ofstream(scratch.path() / "half") << "half";
    const bool told = ::write(ends[1], path.data(), path.size()) == ssize_t(path.size());
    ::_exit(told ? 0 : 1);  // without removing the folder, as a kill ends a run
  }
  ::close(ends[1]);
  std::string path;
  char piece[4096];
  for (ssize_t got; (got = ::read(ends[0], piece, sizeof piece)) > 0;) path.append(piece, got);
  ::close(ends[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return path;
}

}  // namespace test
