// What a failed patch asks the downloader to do.
// Thread contract: a value; any thread.
#pragma once

enum class PatchFailedAction {
  doNothing,       // report the failure and keep the current guide
  downloadFullDB,  // fetch the whole guide database instead
};
