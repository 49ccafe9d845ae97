// How the database object reports the application of a patch.
//
// Declared here, beside the database object that calls it; the downloader of the update machinery
// (a later layer) implements it. The database object calls it on the thread that applies the
// patch (normally the shared operation queue) while it holds its own exclusion, so an
// implementation must never wait for the main thread or call back into the database object
// synchronously: it hands its own work to the main queue asynchronously.
// Ownership: the database object holds its delegate strongly (see Restaurants::setPatchDelegate).
#pragma once

#include <cstdint>
#include <string>

#include "database/PatchFailedAction.h"

class PatchDelegate {
 public:
  virtual ~PatchDelegate() = default;

  // done of total statements have been applied (reported at most every 0.05 seconds, and once
  // more at the end).
  virtual void patchProgress(int64_t done, int64_t total) = 0;
  // The patched guide has been installed; a reload that opens it is queued on the main queue.
  virtual void patchSucceeded() = 0;
  // The patch could not be applied; the current guide stays in use.
  virtual void patchFailed(const std::string& message, PatchFailedAction action) = 0;
};
