// What the app shell needs of the guide's update machinery, which a later layer builds.
//
// The app delegate makes the browser of local update servers and the update checker before
// launching finishes and keeps them for the life of the process, starts the checker's monitoring
// as a launch step, hands the platform's completion handler for background download events to
// the shared downloader, and tells the walkthrough's first page whom to tell once a guide is
// ready. It sees those objects only through the small faces below; the update machinery
// implements them and installs its factories (installUpdateMachinery, beside the machinery)
// before the app launches: the process entry does, and so do the test fixtures of the app.
// Without an installation the app delegate makes none of them and prints one console line.
// Thread contract: main thread only.
// Ownership: the browser and the checker are owned by whoever asked the factory (the app
// delegate); the downloader is shared with the machinery's own slot.
#pragma once

#include <functional>
#include <memory>

#include "app/DatabaseReadyDelegate.h"

// The browser of local update servers: browsing starts when it is made.
class UpdateServerBrowser {
 public:
  virtual ~UpdateServerBrowser() = default;
};

// The update checker, as launch starts it.
class UpdateMonitor {
 public:
  virtual ~UpdateMonitor() = default;
  // Starts watching whether the update server can be reached.
  virtual void startMonitoring() = 0;
};

// The downloader, as background download events reach it.
class BackgroundDownloads {
 public:
  virtual ~BackgroundDownloads() = default;
  // The platform's completion handler for background download events, replacing any earlier one.
  virtual void setBackgroundDownloadCompletionHandler(std::function<void()> handler) = 0;
};

// A screen that obtains a guide (the walkthrough's first page) and tells its delegate once the
// database object has opened it.
class DatabaseReadySource {
 public:
  virtual ~DatabaseReadySource() = default;
  virtual void setDatabaseReadyDelegate(const std::shared_ptr<DatabaseReadyDelegate>& delegate) = 0;
};

struct UpdateMachinery {
  std::function<std::shared_ptr<UpdateServerBrowser>()> makeServiceCenter;
  std::function<std::shared_ptr<UpdateMonitor>()> makeUpdateChecker;
  // The shared downloader, made on first use.
  std::function<std::shared_ptr<BackgroundDownloads>()> downloader;
  // Removes what an earlier run of the machinery, cut short, left behind; launch runs it first.
  std::function<void()> removeLeftovers;

  bool installed() const { return makeServiceCenter && makeUpdateChecker && downloader; }
};

// The installed machinery (empty until one is installed; a test reset empties it again).
const UpdateMachinery& updateMachinery();
void setUpdateMachinery(UpdateMachinery machinery);
