/*
 * Tests NSFileManager and the container folder functions: listing, existence and size, copy, move
 * and remove that refuse to overwrite, folder creation, contents, permissions, and a per-file
 * backup-exclusion mark. The mark is stored in a .backup-exclusions list in the home folder. Each
 * fixture test runs inside a ScopedContainer, and the path helper builds names under its home.
 * Failures fill an NSError, and outcome reduces it to its numeric code. The Container tests check
 * the standard subfolders and the generation counter that moves when the home changes.
 */
#include "platform/foundation/NSFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ScopedContainer.h"

namespace platform {
namespace {

void writeManagedFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Short form of an outcome: "ok" or "<code>".
std::string outcome(bool ok, const NSError& error) {
  return ok ? "ok" : std::to_string(error.code);
}

class NSFileManagerTest : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return container.home() + "/" + name; }

  test::ScopedContainer container;
  NSFileManager& fm = NSFileManager::defaultManager();
};

TEST_F(NSFileManagerTest, ListsExistsAndSizes) {
  writeManagedFile(path("b.db"), "12345");
  writeManagedFile(path("a.db"), "");
  std::filesystem::create_directory(path("Zdir"));
  // The listing is sorted bytewise, so the uppercase Zdir comes before a.db and b.db.
  EXPECT_EQ(fm.contentsOfDirectory(container.home()),
            (std::vector<std::string>{"Zdir", "a.db", "b.db"}));
  NSError error;
  // A missing folder gives an empty list and a filled error rather than an exception.
  EXPECT_TRUE(fm.contentsOfDirectory(path("nowhere"), &error).empty());
  EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
  EXPECT_EQ(error.code, kNSFileReadNoSuchFileError);

  // Started at true so that the false read afterward proves the call wrote it.
  bool isDirectory = true;
  EXPECT_TRUE(fm.fileExists(path("a.db"), &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_TRUE(fm.fileExists(path("Zdir"), &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_FALSE(fm.fileExists(path("c.db")));
  EXPECT_FALSE(fm.fileExists(""));
  EXPECT_EQ(fm.fileSize(path("b.db")), 5u);
  EXPECT_EQ(fm.fileSize(path("a.db")), 0u);
  // Size is only given for regular files; a folder and a missing path both yield nullopt.
  EXPECT_EQ(fm.fileSize(path("Zdir")), std::nullopt);
  EXPECT_EQ(fm.fileSize(path("c.db")), std::nullopt);
}

TEST_F(NSFileManagerTest, CopyMoveAndRemoveNeverReplace) {
  writeManagedFile(path("src"), "source");
  writeManagedFile(path("existing"), "keep me");
  struct Step {
    const char* name;
    std::function<bool(NSError*)> run;
    std::string expected;
  } steps[] = {
      {"copy onto existing",
       [&](NSError* e) { return fm.copyItem(path("src"), path("existing"), e); }, "516"},
      {"move onto existing",
       [&](NSError* e) { return fm.moveItem(path("src"), path("existing"), e); }, "516"},
      {"copy missing", [&](NSError* e) { return fm.copyItem(path("none"), path("x"), e); }, "260"},
      {"move missing", [&](NSError* e) { return fm.moveItem(path("none"), path("x"), e); }, "4"},
      {"remove missing", [&](NSError* e) { return fm.removeItem(path("none"), e); }, "4"},
      {"copy", [&](NSError* e) { return fm.copyItem(path("src"), path("copy"), e); }, "ok"},
      {"move", [&](NSError* e) { return fm.moveItem(path("copy"), path("moved"), e); }, "ok"},
      {"remove", [&](NSError* e) { return fm.removeItem(path("src"), e); }, "ok"},
  };
  // Steps run in order on shared files: copy creates "copy", move turns it into "moved", and
  // remove deletes src. Each failing kind carries its own expected code, because copy and move
  // report a missing source differently.
  for (const Step& step : steps) {
    NSError error;
    EXPECT_EQ(outcome(step.run(&error), error), step.expected) << step.name;
  }
  // The failed copy and move left the existing file untouched.
  EXPECT_EQ(readFile(path("existing")), "keep me");
  EXPECT_EQ(readFile(path("moved")), "source");
  EXPECT_FALSE(fm.fileExists(path("copy")));
  EXPECT_FALSE(fm.fileExists(path("src")));
}

TEST_F(NSFileManagerTest, FoldersAreCopiedMovedAndRemovedWhole) {
  // With true, missing parents are created and an existing folder is accepted; with false, an
  // existing folder is an error.
  ASSERT_TRUE(fm.createDirectory(path("tree/sub"), true));
  writeManagedFile(path("tree/sub/f"), "deep");
  EXPECT_TRUE(fm.createDirectory(path("tree/sub"), true));  // already there: fine
  NSError error;
  EXPECT_FALSE(fm.createDirectory(path("tree"), false, &error));
  EXPECT_EQ(error.code, kNSFileWriteFileExistsError);
  EXPECT_TRUE(fm.copyItem(path("tree"), path("tree2")));
  EXPECT_EQ(readFile(path("tree2/sub/f")), "deep");
  EXPECT_TRUE(fm.moveItem(path("tree2"), path("tree3")));
  EXPECT_EQ(readFile(path("tree3/sub/f")), "deep");
  EXPECT_TRUE(fm.removeItem(path("tree3")));
  EXPECT_FALSE(fm.fileExists(path("tree3")));
}

TEST_F(NSFileManagerTest, ContentsAndPermissions) {
  // The contents hold a zero byte, so the round-trip shows that data is handled as three raw
  // bytes, not as a C string.
  EXPECT_TRUE(fm.createFile(path("f"), std::string("a\0b", 3)));
  EXPECT_EQ(fm.contentsAtPath(path("f")), std::string("a\0b", 3));
  EXPECT_EQ(fm.contentsAtPath(path("none")), std::nullopt);
  // 0644 is octal: owner read and write, everyone else read.
  EXPECT_TRUE(fm.setPosixPermissions(path("f"), 0644));
  EXPECT_EQ(fm.posixPermissions(path("f")), 0644u);
  NSError error;
  EXPECT_FALSE(fm.setPosixPermissions(path("none"), 0644, &error));
  // The error text is laid out as domain, code, then message after a colon.
  EXPECT_EQ(error.toString(), "NSCocoaErrorDomain 4: cannot set permissions of " + path("none"));
}

TEST_F(NSFileManagerTest, BackupExclusionBelongsToTheFile) {
  writeManagedFile(path("guide.db"), "db");
  writeManagedFile(path("other.db"), "db");
  EXPECT_FALSE(fm.isExcludedFromBackup(path("guide.db")));
  EXPECT_TRUE(fm.setExcludedFromBackup(path("guide.db"), true));
  EXPECT_TRUE(fm.isExcludedFromBackup(path("guide.db")));
  EXPECT_FALSE(fm.isExcludedFromBackup(path("other.db")));

  // A rename keeps the mark; a copy carries it; a new file at the old path does not inherit it.
  ASSERT_TRUE(fm.moveItem(path("guide.db"), path("renamed.db")));
  EXPECT_TRUE(fm.isExcludedFromBackup(path("renamed.db")));
  ASSERT_TRUE(fm.copyItem(path("renamed.db"), path("copied.db")));
  EXPECT_TRUE(fm.isExcludedFromBackup(path("copied.db")));
  ASSERT_TRUE(fm.createFile(path("renamed.db"), "replaced"));
  EXPECT_FALSE(fm.isExcludedFromBackup(path("renamed.db")));

  EXPECT_TRUE(fm.setExcludedFromBackup(path("copied.db"), false));
  EXPECT_FALSE(fm.isExcludedFromBackup(path("copied.db")));

  NSError error;
  // A missing file cannot be marked, and the failed attempt leaves no mark behind.
  EXPECT_FALSE(fm.setExcludedFromBackup(path("missing.db"), true, &error));
  EXPECT_EQ(error.code, kNSFileNoSuchFileError);
  EXPECT_FALSE(fm.isExcludedFromBackup(path("missing.db")));
}

TEST_F(NSFileManagerTest, BackupExclusionIsKeptOnDiskAndDroppedWithTheFile) {
  writeManagedFile(path("a.db"), "a");
  ASSERT_TRUE(fm.setExcludedFromBackup(path("a.db"), true));
  std::string list = readFile(path(".backup-exclusions"));
  // Only the fragment of a space, the path and a newline is checked, so whatever precedes the
  // space on that line is left open.
  EXPECT_NE(list.find(" " + path("a.db") + "\n"), std::string::npos) << list;
  // Nothing is cached in memory: what is on disk is the answer (as after a restart).
  ASSERT_TRUE(fm.removeItem(path("a.db")));
  // Removing the file also removes its line, which leaves the list empty here.
  EXPECT_EQ(readFile(path(".backup-exclusions")), "");
}

TEST(Container, FoldersAreCreatedOnDemandUnderTheHome) {
  test::ScopedContainer container;
  EXPECT_EQ(containerHome(), container.home());
  // The home starts empty; the loop below shows that each path call creates its folder.
  EXPECT_TRUE(NSFileManager::defaultManager().contentsOfDirectory(container.home()).empty());
  struct Case {
    std::string (*path)();
    std::string relative;
  } cases[] = {
      {documentsPath, "Documents"},
      {libraryPath, "Library"},
      {cachesPath, "Library/Caches"},
      {applicationSupportPath, "Library/Application Support"},
      {preferencesPath, "Library/Preferences"},
      {temporaryPath, "tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path(), container.home() + "/" + c.relative);
    EXPECT_TRUE(std::filesystem::is_directory(c.path())) << c.relative;
  }
}

TEST(Container, HomeChangesAreCountedAndTheDefaultIsTheXdgDataFolder) {
  // A ScopedContainer sets the home (+1). Setting the same folder with a trailing slash does not
  // count. Restoring the home at scope end adds one more, for before + 2.
  uint64_t before = containerGeneration();
  {
    test::ScopedContainer container;
    EXPECT_EQ(containerGeneration(), before + 1);
    setContainerHome(container.home() + "/");  // the same folder
    EXPECT_EQ(containerGeneration(), before + 1);
  }
  EXPECT_EQ(containerGeneration(), before + 2);
  std::string home = containerHome();
  // Once restored, the home is the default, a named folder under the XDG data folder.
  EXPECT_TRUE(home.ends_with("/zarbuto")) << home;
}

}  // namespace
}  // namespace platform
