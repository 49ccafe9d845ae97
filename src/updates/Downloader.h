// The download machinery of the guide: one per process, in the slot shared().
//
// This part holds the slot, the hand-over of an unpacked patch to the database object
// (applyPatch), the database object's patch reports (PatchDelegate), which it passes to its own
// delegate on the main queue, and the completion handler of background download events.
// Thread contract: applyPatch, the delegate and the completion handler on the main thread; the
// PatchDelegate calls arrive on the thread that applies the patch and only post to the main
// queue.
// Ownership: the slot keeps the downloader for the rest of the process; the downloader holds
// its delegate and the shared database object; the database object holds the downloader as its
// patch delegate.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/UpdateMachinery.h"
#include "database/PatchDelegate.h"
#include "updates/DownloaderDelegate.h"

class Restaurants;

class Downloader final : public PatchDelegate,
                         public BackgroundDownloads,
                         public std::enable_shared_from_this<Downloader> {
 public:
  // The shared downloader, created on first use.
  static std::shared_ptr<Downloader> shared();

  struct Private {};
  explicit Downloader(Private);
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // Stores the patch path under "patch-available", makes this downloader the database object's
  // patch delegate and queues a reload of the database object on the shared operation queue.
  void applyPatch(const std::string& path);

  // The screen that hears of the downloader's work.
  void setDelegate(std::shared_ptr<DownloaderDelegate> delegate);
  std::shared_ptr<DownloaderDelegate> delegate() const;

  // The platform's completion handler for background download events, replacing any earlier
  // one; called once a downloaded full guide has been installed.
  void setBackgroundDownloadCompletionHandler(std::function<void()> handler) override;
  std::function<void()> backgroundDownloadCompletionHandler() const;

  // PatchDelegate.
  void patchProgress(int64_t done, int64_t total) override;
  void patchSucceeded() override;
  void patchFailed(const std::string& message, PatchFailedAction action) override;

  // Starts the download of the whole guide from `address`, or from the user default
  // "full-db-url" when none is given.
  void downloadFullDB(const std::optional<std::string>& address = std::nullopt);

 private:
  // Runs fn with the delegate on the main queue, when a delegate is set by then.
  void toDelegate(std::function<void(DownloaderDelegate&)> fn);

  const std::shared_ptr<Restaurants> restaurants_;

  mutable std::mutex mutex_;
  std::shared_ptr<DownloaderDelegate> delegate_;       // guarded by mutex_
  std::function<void()> backgroundCompletionHandler_;  // guarded by mutex_
};
