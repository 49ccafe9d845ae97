// How the walkthrough's child screens (select, copy-in, download) report the person's choices
// and a ready guide to the walkthrough's first page, which swaps the child shown.
// Thread contract: every call on the main thread.
#pragma once

class WalkthroughDelegate {
 public:
  virtual ~WalkthroughDelegate() = default;
  virtual void didSelectDownload() = 0;
  virtual void didSelectiTunes() = 0;
  virtual void iTunesCanceled() = 0;
  virtual void downloadCanceled() = 0;
  // A guide is open: the page passes it on to the app delegate.
  virtual void databaseReady() = 0;
};
