/*
 * Tests FileReplacement, which writes a new version of a file under a temporary name in the same
 * folder and moves it onto the real path only on commit. Each test starts a TempDir with an old
 * file, then drives the object through write and commit, checking folder contents by name. A step
 * hook records each write and move, so the order of disk operations can be checked. Other tests
 * cover a failed maker, a write never committed, files left by an interrupted earlier write, and a
 * relative path resolved against the working folder.
 */
#include "platform/foundation/FileReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/foundation/FileSteps.h"
#include "platform/foundation/PropertyList.h"
#include "support/TempDir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The stream converts to false if opening or writing failed, so a failed write makes the maker
// report failure.
bool writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// The names in the folder, in order.
std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found.push_back(entry.path().filename().string());
  }
  // directory_iterator yields entries in no fixed order, so sorting makes the result comparable
  // with the literal vectors in the tests.
  std::sort(found.begin(), found.end());
  return found;
}

TEST(FileReplacement, TheNewFileTakesThePathOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string path = dir.file("guide.db");
  ASSERT_TRUE(writeText(path, "old"));
  std::vector<std::string> steps;
  // Only file names are recorded, so the expected strings do not depend on where the TempDir
  // lives; the source part is added only for a move.
  setFileStepHook([&](std::string_view what, const std::string& at, const std::string& from) {
    steps.push_back(std::string(what) + " " + fs::path(at).filename().string() +
                    (from.empty() ? "" : " from " + fs::path(from).filename().string()));
  });
  {
    FileReplacement file(path);
    const std::string temporary = fs::path(file.temporaryPath()).filename().string();
    // The temporary name is built from the target's own name, so it sits beside the target and the
    // final move stays inside one folder.
    EXPECT_TRUE(temporary.starts_with("guide.db.tmp-")) << temporary;
    ASSERT_TRUE(file.write([](const std::string& at) { return writeText(at, "new"); }));
    EXPECT_EQ(test::fileContents(path), "old");  // not yet in place
    EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"guide.db", temporary}));
    ASSERT_TRUE(file.commit());
    // Exactly two steps are expected: a write to the temporary name, then one move onto guide.db
    // with nothing in between.
    EXPECT_EQ(steps,
              (std::vector<std::string>{"write " + temporary, "move guide.db from " + temporary}));
  }
  // The hook captures the local vector by reference, so it is cleared before the test ends and
  // later tests cannot write into a destroyed vector.
  setFileStepHook(nullptr);
  EXPECT_EQ(test::fileContents(path), "new");
  EXPECT_EQ(names(dir.path()), std::vector<std::string>{"guide.db"});
}

// A maker that fails, or a write never committed, leaves the old file and nothing beside it:
// neither the temporary file nor the files named after it (a journal, an archive library's own
// temporary file); another object's temporary file stays.
TEST(FileReplacement, AFailureOrNoCommitLeavesTheOldFileAndNothingBeside) {
  test::TempDir dir;
  const std::string path = dir.file("guide.db");
  ASSERT_TRUE(writeText(path, "old"));
  // A second live replacement of the same path: its temporary file is in the before snapshot and
  // must survive the other object's cleanup.
  FileReplacement other(path);
  ASSERT_TRUE(other.write([](const std::string& at) { return writeText(at, "other"); }));
  const std::vector<std::string> before = names(dir.path());

  // The first round fails the maker; the second succeeds but is never committed. Both must end
  // with the same folder contents.
  for (const bool makerFails : {true, false}) {
    {
      FileReplacement file(path);
      // The maker writes two extra files named from the temporary path, with a journal suffix and
      // a second suffix, to check that cleanup also removes files derived from that name.
      const bool written = file.write([&](const std::string& at) {
        return writeText(at, "half") && writeText(at + "-journal", "j") &&
               writeText(at + ".Xy12Ab", "z") && !makerFails;
      });
      EXPECT_EQ(written, !makerFails);
      // The && short-circuits, so commit runs only in the failing round and must return false
      // there; in the other round nothing is committed.
      EXPECT_FALSE(makerFails && file.commit());
    }
    EXPECT_EQ(test::fileContents(path), "old");
    EXPECT_EQ(names(dir.path()), before);
  }
  // other can still commit after both rounds, which shows that its temporary file was left alone.
  ASSERT_TRUE(other.commit());
  EXPECT_EQ(test::fileContents(path), "other");
}

// A process killed before its rename leaves its temporary file (and its journal) under the
// temporary name only; the next owner of the path removes them.
TEST(FileReplacement, WhatAKilledWriteLeftIsRemovedByTheNextOwner) {
  test::TempDir dir;
  const std::string path = dir.file("guide.db");
  ASSERT_TRUE(writeText(path, "old"));
  ASSERT_TRUE(writeText(path + ".tmp-999999999-1", "half"));
  ASSERT_TRUE(writeText(path + ".tmp-999999999-1-journal", "j"));
  // A leftover belonging to another target, so removal must be limited to temporary names built
  // from this path.
  ASSERT_TRUE(writeText(dir.file("other.db.tmp-999999999-1"), "not ours"));
  removeInterruptedWrites(path);
  EXPECT_EQ(names(dir.path()), (std::vector<std::string>{"guide.db", "other.db.tmp-999999999-1"}));
  EXPECT_EQ(test::fileContents(path), "old");
}

TEST(FileReplacement, ARelativePathIsReplacedInTheWorkingFolder) {
  test::TempDir dir;
  const fs::path working = fs::current_path();
  // The working folder is global to the process; the test uses only EXPECTs, so the restore at the
  // end always runs.
  fs::current_path(dir.path());
  {
    FileReplacement file("plain.txt");
    // The && false makes the maker fail after it has already written the file, so the folder must
    // be empty afterward.
    EXPECT_FALSE(file.write([](const std::string& at) { return writeText(at, "x") && false; }));
    EXPECT_EQ(names("."), std::vector<std::string>{});
    FileReplacement next("plain.txt");
    EXPECT_TRUE(next.write([](const std::string& at) { return writeText(at, "y"); }));
    EXPECT_TRUE(next.commit());
  }
  fs::current_path(working);
  EXPECT_EQ(test::fileContents(dir.file("plain.txt")), "y");
}

}  // namespace
}  // namespace platform
