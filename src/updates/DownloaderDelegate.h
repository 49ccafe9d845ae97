// How a screen (the walkthrough's download page, the info screen) hears of the downloader's
// work: failures, download progress, completion and the patch events.
//
// Every update the downloader starts ends with exactly one final report: downloadDidComplete
// (a whole guide is installed), patchSuceeded, patchFailed, downloadUpToDate (the servers
// offer nothing newer; nothing was downloaded) or downloadDidFinishWithError. Before it come,
// in this order, any of downloadProgress (repeated), patchStarted, downloadingPatch and
// patchProgress (repeated), or downloadInstalling. A patch that cannot be used turns into a whole
// download without a final report of its own. A source that cannot deliver its guide is said by
// downloadSourceFailed, and the update goes on with the next source by date (whose reports
// follow, from progress on) or ends with its final report.
// Thread contract: every call arrives on the main thread.
// Ownership: the downloader holds its delegate strongly; screens replace it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSError.h"
#include "updates/UpdateSourceFailure.h"

class DownloaderDelegate {
 public:
  virtual ~DownloaderDelegate() = default;

  // Final: the error of the domain "Zarbuto" with the downloader's code and message.
  virtual void downloadDidFinishWithError(const platform::NSError& error) = 0;
  // Bytes written so far and bytes expected (-1 when the server sends no length).
  virtual void downloadProgress(int64_t written, int64_t total) = 0;
  // A whole guide has been verified and is being installed: from now on the update can no
  // longer be cancelled (Downloader::cancel refuses) until its final report. A screen that
  // offers a cancel stops offering it. Only a screen with a cancel listens.
  virtual void downloadInstalling() {}
  // Final: a whole guide was installed in Documents (the screen has the database object open
  // or reload it).
  virtual void downloadDidComplete() = 0;
  // The patch archive is unpacked; the patch goes to the database object.
  virtual void downloadingPatch() = 0;
  // The patch archive has arrived.
  virtual void patchStarted() = 0;
  virtual void patchProgress(int64_t done, int64_t total) = 0;
  // Final: the patched guide is installed.
  virtual void patchSuceeded() = 0;  // (sic) the downloader's own name for the event
  // Final: the patch could not be applied and the guide in use stays.
  virtual void patchFailed(const std::string& message) = 0;
  // Final: the newest guide offered is not newer than the one in use.
  virtual void downloadUpToDate() = 0;
  // Not final: the source the update was taking its guide from could not deliver it; the update
  // goes on with `failure.next` when there is one. Only the info screen listens.
  virtual void downloadSourceFailed(const UpdateSourceFailure&) {}
};
