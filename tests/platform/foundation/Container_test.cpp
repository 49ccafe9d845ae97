// The data container's paths are absolute whatever the working folder is when they are used.
#include "platform/foundation/Container.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Puts the working folder back when the test ends.
class WorkingFolderKept final {
 public:
  // The folder is captured at construction, and the destructor restores it even when a failed
  // assertion ends the test early.
  WorkingFolderKept() : before_(fs::current_path()) {}
  ~WorkingFolderKept() { fs::current_path(before_); }

 private:
  fs::path before_;
};

// Puts an environment variable back when the test ends.
class VariableKept final {
 public:
  explicit VariableKept(const char* name) : name_(name) {
    // An unset variable stays empty in before_, so the destructor unsets it instead of setting it
    // to an empty text.
    if (const char* value = std::getenv(name)) before_ = value;
  }
  ~VariableKept() {
    if (before_) {
      setenv(name_, before_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> before_;
};

TEST(ContainerTest, ARelativeHomeIsResolvedOnceWhenItIsSet) {
  WorkingFolderKept kept;
  test::TempDir first;
  test::TempDir second;
  fs::current_path(first.path());
  // The relative home is resolved against first at this call. Changing folder afterwards must not
  // move it, and the trailing slash is dropped.
  setContainerHome("phone/home/");
  fs::current_path(second.path());
  EXPECT_EQ(containerHome(), first.path() + "/phone/home");
  EXPECT_EQ(documentsPath(), first.path() + "/phone/home/Documents");
  EXPECT_TRUE(fs::is_directory(first.path() + "/phone/home/Documents"));
  EXPECT_TRUE(fs::is_empty(second.path()));
  // An empty home is set back so later tests start from the default home.
  setContainerHome("");
}

TEST(ContainerTest, TheDefaultHomeIsNeverRelative) {
  WorkingFolderKept kept;
  VariableKept xdg("XDG_DATA_HOME");
  VariableKept home("HOME");
  test::TempDir working;
  fs::current_path(working.path());
  setenv("XDG_DATA_HOME", "relative-data", 1);
  setenv("HOME", "/home/someone", 1);
  // A relative XDG_DATA_HOME is passed over for HOME/.local/share. With HOME relative too, the
  // home falls back to /tmp. An absolute XDG_DATA_HOME is used as given.
  EXPECT_EQ(containerHome(), "/home/someone/.local/share/zarbuto");
  setenv("HOME", "relative-home", 1);
  EXPECT_EQ(containerHome(), "/tmp/zarbuto");
  setenv("XDG_DATA_HOME", (working.path() + "/data").c_str(), 1);
  EXPECT_EQ(containerHome(), working.path() + "/data/zarbuto");
  // Nothing was created in the working folder, so no relative path was used.
  EXPECT_TRUE(fs::is_empty(working.path()));
}

}  // namespace
}  // namespace platform
