// How the walkthrough tells the app that a guide database has been obtained and opened.
//
// Thread contract: databaseReady is called on the main thread.
#pragma once

class DatabaseReadyDelegate {
 public:
  virtual ~DatabaseReadyDelegate() = default;
  virtual void databaseReady() = 0;
};
