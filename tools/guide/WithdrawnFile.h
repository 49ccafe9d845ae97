// A file that a publish takes away from a site (an archive that led to a guide the site no
// longer serves under its date), so that it can be put back until the run ends.
//
// withdraw() moves what is at the path (a regular file, or a link: the name phones reach) into a
// scratch folder of the run beside it (ScratchFolder.h), in one rename that never replaces
// anything; rollBack() moves it back. It is removed with the scratch folder when the object goes
// away; so it is on SIGINT, SIGTERM and SIGHUP, and after a kill by the next run that writes into
// that folder. Anything else at the path (a folder, a device) is not the tool's and is left.
// Steps announced (platform/foundation/FileSteps.h): "move" from the path into the scratch
// folder, and back, before each is taken.
// Thread contract: one thread at a time for one object; objects for distinct paths on any threads.
#pragma once

#include <memory>
#include <string>

namespace guide {

class ScratchFolder;

class WithdrawnFile final {
 public:
  explicit WithdrawnFile(std::string path);
  ~WithdrawnFile();
  WithdrawnFile(const WithdrawnFile&) = delete;
  WithdrawnFile& operator=(const WithdrawnFile&) = delete;

  const std::string& path() const { return path_; }
  // Takes the file away: false, with the reason in error(), when it cannot (nothing changed).
  // True when nothing is there any more.
  bool withdraw();
  // Puts a file taken away back: false, with the reason in error(), when it cannot.
  bool rollBack();
  // "cannot remove PATH: REASON", or "cannot put back the former PATH: REASON".
  const std::string& error() const { return error_; }

 private:
  const std::string path_;
  std::unique_ptr<ScratchFolder> scratch_;
  std::string moved_;  // where the file is while it is withdrawn
  std::string error_;
  bool withdrawn_ = false;
};

}  // namespace guide
