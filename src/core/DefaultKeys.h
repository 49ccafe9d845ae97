// Names of the user defaults that several layers of the app share (update machinery, patch
// application, guide files, developer settings): each name is written here once, and the layers
// above read it from here. Keys that only one component uses live with it.
// Thread contract: compile-time constants; any thread.
#pragma once

struct DefaultKeys {
  DefaultKeys() = delete;

  // Date: version date of the newest guide the update checker has seen.
  static constexpr const char* newestDatabaseKnown = "newest-database-known";
  // Date of the last update check against the update server.
  static constexpr const char* lastInternetUpdateCheck = "last-internet-update-check";
  // Truth value: developer switch that keeps the info screen's update row enabled.
  static constexpr const char* devUpdateAlwaysEnabled = "dev-update-always-enabled";
  // Truth value: developer switch that keeps superseded guide files, and installs a downloaded
  // guide that is not newer than the one in use.
  static constexpr const char* keepOldDatabases = "dev-keep-old-dbs";
  // Text: the downloader's state name.
  static constexpr const char* downloaderState = "downloader-state";
  // Text: address of the full guide named by the last update-info file.
  static constexpr const char* fullDBURL = "full-db-url";
  // Text: path of an unpacked patch waiting to be applied; removed once the patch is handled.
  static constexpr const char* patchAvailable = "patch-available";
};
