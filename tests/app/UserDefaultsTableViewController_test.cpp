/*
 * Drives a UserDefaultsTableViewController shown in a window through its table view. It checks the
 * rows the controller lists from the standard user defaults and what a user's delete does to those
 * rows and to the defaults. show() builds the controller, registers a cell factory and reloads the
 * table. rows() reads each row back as "key=value". The tests set their defaults before calling
 * show().
 */
#include "app/UserDefaultsTableViewController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/UIKitTesting.h"

namespace {

using platform::NSIndexPath;
using platform::NSUserDefaults;

class ViewerTest : public test::AppShellTest {
 protected:
  void show() {
    viewer_ = std::make_shared<UserDefaultsTableViewController>();
    window_ = testing_support::showInWindow(viewer_);
    // The factory is registered before reloadData so the reload can make cells for
    // "user-default-cell". Tag 1 holds the key and tag 2 the value, which is how rows() reads them
    // back.
    viewer_->tableView().registerCellFactory("user-default-cell", [] {
      auto cell = std::make_shared<platform::UITableViewCell>(
          platform::UITableViewCellStyle::defaultStyle, "user-default-cell");
      for (int tag : {1, 2}) {
        auto label = std::make_shared<platform::UILabel>();
        label->setTag(tag);
        cell->contentView().addSubview(label);
      }
      return cell;
    });
    viewer_->tableView().reloadData();
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    auto& table = viewer_->tableView();
    // Only section 0 is read; the listing uses a single section.
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
      out.push_back(cell->viewWithTagAs<platform::UILabel>(1)->text() + "=" +
                    cell->viewWithTagAs<platform::UILabel>(2)->text());
    }
    return out;
  }

  std::shared_ptr<UserDefaultsTableViewController> viewer_;
  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(ViewerTest, ListsEveryKeyAndDeletesWithTheRegisteredDefaultComingBack) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.registerDefaults({{"Province", 1}});
  defaults.setObject("Province", 2);
  defaults.setObject("favoritos", platform::PlistArray{7});
  show();
  EXPECT_EQ(viewer_->navigationItem().rightBarButtonItem(), viewer_->editButtonItem());
  // Province shows once, with the set value 2 over the registered 1. The array's value text is
  // plist-style, with a newline and a four-space indent around its element.
  EXPECT_EQ(rows(), (std::vector<std::string>{"Province=2", "favoritos=(\n    7\n)"}));
  EXPECT_TRUE(
      viewer_->canEditRowAtIndexPath(viewer_->tableView(), NSIndexPath::indexPathForRow(0, 0)));

  // Clears earlier updates so that updatesText() holds only what this delete records.
  viewer_->tableView().clearRecordedUpdates();
  viewer_->tableView().userCommitDelete(NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Province=1", "favoritos=(\n    7\n)"}));
  // A key with a registered default loses its row and gets it back at the same index in one batch,
  // now showing the registered value 1.
  EXPECT_EQ(viewer_->tableView().updatesText(),
            "deleteRows [0,0] animation 0 (batch)\ninsertRows [0,0] animation 0 (batch)");

  // favoritos has no registered default, so its row simply goes and the key is removed from the
  // defaults.
  viewer_->tableView().userCommitDelete(NSIndexPath::indexPathForRow(1, 0));
  EXPECT_EQ(rows(), (std::vector<std::string>{"Province=1"}));
  EXPECT_FALSE(defaults.objectForKey("favoritos"));
}

// A deletion the settings file cannot be written with is kept while the app runs, and said.
TEST_F(ViewerTest, ADeletionTheSettingsCannotBeWrittenWithIsSaid) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  defaults.setObject("favoritos", platform::PlistArray{7});
  show();
  const std::string path = defaults.filePath();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/in-the-way");  // the rename onto it fails
  viewer_->tableView().userCommitDelete(NSIndexPath::indexPathForRow(0, 0));
  // The row is gone even though the settings could not be written.
  EXPECT_TRUE(rows().empty());
  auto alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(viewer_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "The change was not saved");
  // Lets the alert finish rising before its first action is tapped; the next advance lets the
  // dismissal finish.
  platform::advance(1);  // the alert has risen
  platform::UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
  platform::advance(1);
  EXPECT_EQ(viewer_->presentedViewController(), nullptr);
  // Removes the directory left at the settings path.
  std::filesystem::remove_all(path);
}

}  // namespace
