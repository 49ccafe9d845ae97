// How a screen (the walkthrough's download page, the info screen) hears of the downloader's
// work: failures, download progress, completion and the patch events.
// Thread contract: every call arrives on the main thread.
// Ownership: the downloader holds its delegate strongly; screens replace it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSError.h"

class DownloaderDelegate {
 public:
  virtual ~DownloaderDelegate() = default;

  virtual void downloadDidFinishWithError(const platform::NSError& error) = 0;
  // Bytes written so far and bytes expected (-1 when the server sends no length).
  virtual void downloadProgress(int64_t written, int64_t total) = 0;
  virtual void downloadDidComplete() = 0;
  virtual void downloadingPatch() = 0;
  virtual void patchStarted() = 0;
  virtual void patchProgress(int64_t done, int64_t total) = 0;
  virtual void patchSuceeded() = 0;  // (sic) the downloader's own name for the event
  virtual void patchFailed(const std::string& message) = 0;
};
