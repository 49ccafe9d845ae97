// The first page of the walkthrough that obtains a guide database.
//
// This is the first stage of the page: it holds the delegate told, on the main thread, once a
// guide has been obtained and the database object has opened it. Downloading and copying in
// come with the walkthrough itself.
// Thread contract: main thread only.
// Ownership: the delegate is held weakly: it (the app delegate) outlives the page, which its
// window owns.
#pragma once

#include <memory>

#include "app/UpdateMachinery.h"
#include "platform/uikit/UIViewController.h"

class WTPage1ViewController : public platform::UIViewController, public DatabaseReadySource {
 public:
  std::shared_ptr<DatabaseReadyDelegate> databaseReadyDelegate() const { return delegate_.lock(); }
  void setDatabaseReadyDelegate(const std::shared_ptr<DatabaseReadyDelegate>& delegate) override {
    delegate_ = delegate;
  }

  // The walkthrough has a guide and the database object opened it: tells the delegate, if any.
  void databaseObtained() {
    if (auto delegate = delegate_.lock()) delegate->databaseReady();
  }

 private:
  std::weak_ptr<DatabaseReadyDelegate> delegate_;
};
