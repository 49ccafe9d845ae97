// The guide tool's outputs and scratch folders on their own: only regular files are written (a
// link to one is written through), a failure leaves nothing and says the system's reason, and a
// scratch folder is removed by another run only once the run that made it has ended.
#include "guide/OutputFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "guide/ScratchFolder.h"
#include "guide/ToolNotes.h"
#include "support/EndedScratch.h"
#include "support/TempDir.h"

namespace guide {
namespace {

namespace fs = std::filesystem;

// The names in a folder, hidden ones too, in order.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool writeText(OutputFile& file, const std::string& text) {
  return file.write([&](const std::string& path, std::string&) {
    std::ofstream(path, std::ios::binary) << text;
    return true;
  });
}

TEST(OutputFileTest, OnlyARegularFileOrALinkToOneMayBeWritten) {
  const test::TempDir dir;
  std::ofstream(dir.file("file")) << "file";
  fs::create_directory(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  fs::create_symlink(dir.file("file"), dir.file("to-file"));
  fs::create_symlink(dir.file("fifo"), dir.file("to-fifo"));
  fs::create_symlink(dir.file("folder"), dir.file("to-folder"));
  fs::create_symlink(dir.file("none"), dir.file("to-none"));
  const std::string nothing = ": nothing is written";
  struct Case {
    std::string name;
    std::optional<std::string> fault;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt},
      {"file", std::nullopt},
      {"to-file", std::nullopt},
      {"missing/file", std::nullopt},  // the write says why
      {"folder", "is a folder, not a regular file" + nothing},
      {"fifo", "is a FIFO, not a regular file" + nothing},
      {"to-fifo", "is a link to " + dir.file("fifo") + ", a FIFO, not a regular file" + nothing},
      {"to-folder",
       "is a link to " + dir.file("folder") + ", a folder, not a regular file" + nothing},
      {"to-none", "is a link to nothing (" + dir.file("none") + ")" + nothing},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> fault = outputFault(dir.file(c.name));
    EXPECT_EQ(fault, c.fault ? std::optional("the output " + dir.file(c.name) + " " + *c.fault)
                             : std::nullopt)
        << c.name;
  }
  EXPECT_EQ(outputFault("/dev/null"),
            "the output /dev/null is a character device, not a regular file" + nothing);
}

TEST(OutputFileTest, ALinkToARegularFileIsWrittenThrough) {
  const test::TempDir dir;
  const test::TempDir elsewhere;
  std::ofstream(elsewhere.file("target")) << "old";
  fs::create_symlink(elsewhere.file("target"), dir.file("link"));
  {
    OutputFile file(dir.file("link"));
    ASSERT_TRUE(writeText(file, "new")) << file.error();
    // Made beside the file it replaces, in a scratch folder of its own.
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"link"});
    EXPECT_EQ(namesIn(elsewhere.path()).size(), 3u);  // the file, the scratch folder, its lock
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_TRUE(fs::is_symlink(dir.file("link")));
    EXPECT_EQ(test::fileContents(elsewhere.file("target")), "new");
  }
  // The file replaced, kept for a roll-back, goes with the object.
  EXPECT_EQ(namesIn(elsewhere.path()), std::vector<std::string>{"target"});
}

// A failure names the path as given with the system's reason, and leaves the old file and
// nothing beside it; so does a path that has become a FIFO before the rename.
TEST(OutputFileTest, AFailureSaysWhyAndLeavesNothing) {
  const test::TempDir dir;
  {
    OutputFile missing(dir.file("missing/out"));
    EXPECT_FALSE(writeText(missing, "x"));
    EXPECT_EQ(missing.error(),
              "cannot write " + dir.file("missing/out") + ": No such file or directory");
  }
  std::ofstream(dir.file("out")) << "old";
  {
    OutputFile failing(dir.file("out"));
    EXPECT_FALSE(failing.write([](const std::string& path, std::string& reason) {
      std::ofstream(path) << "half";
      std::ofstream(path + "-journal") << "half";
      reason = "No space left on device";
      return false;
    }));
    EXPECT_EQ(failing.error(), "cannot write " + dir.file("out") + ": No space left on device");
    EXPECT_FALSE(failing.commit());
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
  {
    OutputFile replaced(dir.file("out"));
    ASSERT_TRUE(writeText(replaced, "new"));
    fs::remove(dir.file("out"));
    ASSERT_EQ(::mkfifo(dir.file("out").c_str(), 0644), 0);
    EXPECT_FALSE(replaced.commit());
    EXPECT_EQ(replaced.error(), "the output " + dir.file("out") +
                                    " is a FIFO, not a regular file: nothing is written");
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out"});
  EXPECT_TRUE(fs::is_fifo(dir.file("out")));

  std::string reason;
  EXPECT_FALSE(copyFile(dir.file("absent"), dir.file("copy"), reason));
  EXPECT_EQ(reason, "No such file or directory");
  std::ofstream(dir.file("source")) << "bytes";
  EXPECT_FALSE(copyFile(dir.file("source"), dir.file("source"), reason));
  EXPECT_EQ(reason, "File exists");
  ASSERT_TRUE(copyFile(dir.file("source"), dir.file("copy"), reason)) << reason;
  EXPECT_EQ(test::fileContents(dir.file("copy")), "bytes");
}

// The pages of a file that the page cache holds.
size_t pagesCached(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const auto size = size_t(fs::file_size(path));
  void* mapped = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (mapped == MAP_FAILED) return 0;
  const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> held((size + page - 1) / page);
  ::mincore(mapped, size, held.data());
  ::munmap(mapped, size);
  return size_t(std::count_if(held.begin(), held.end(), [](unsigned char p) { return p & 1; }));
}

// A copy gives the same bytes whatever its size, written through the page cache or past it; one
// past it leaves at most its last piece in the cache (where the folder's file system takes such
// writes), and where the file system takes none it is written through the cache.
TEST(OutputFileTest, ACopyPastTheCacheGivesTheSameBytes) {
  const test::TempDir dir;
  const int probe = ::open(dir.file("probe").c_str(), O_WRONLY | O_CREAT | O_DIRECT, 0644);
  const bool direct = probe >= 0;
  if (probe >= 0) ::close(probe);
  std::string pattern;
  for (int i = 0; pattern.size() < (size_t{9} << 20); ++i) pattern += std::to_string(i) + ",";
  for (const size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{4097},
                            size_t{8} << 20, (size_t{8} << 20) + 1024}) {
    SCOPED_TRACE(size);
    const std::string source = dir.file("source-" + std::to_string(size));
    std::ofstream(source, std::ios::binary) << pattern.substr(0, size);
    for (const CopyWrites writes : {CopyWrites::cached, CopyWrites::past}) {
      const std::string copy = dir.file("copy");
      fs::remove(copy);
      std::string reason;
      ASSERT_TRUE(copyFile(source, copy, reason, writes)) << reason;
      if (writes == CopyWrites::past && direct) {
        EXPECT_LE(pagesCached(copy), 1u);
      }
      if (writes == CopyWrites::cached && size > 0) {
        EXPECT_GT(pagesCached(copy), 0u);
      }
      EXPECT_EQ(test::fileContents(copy), pattern.substr(0, size));
    }
  }
  // A file system that takes no writes past its cache (tmpfs, where there is one).
  if (fs::is_directory("/dev/shm")) {
    const std::string shared = "/dev/shm/zarbuto-copy-test-" + std::to_string(::getpid());
    std::string reason;
    ASSERT_TRUE(copyFile(dir.file("source-4097"), shared, reason, CopyWrites::past)) << reason;
    EXPECT_EQ(test::fileContents(shared), pattern.substr(0, 4097));
    fs::remove(shared);
  }
}

// The scratch folder of an ended run (its lock free, its lock file holding the tool's line) is
// removed, and said; a live one (its lock held, here by this process) is not, nor anything that
// is not surely the tool's: a folder of the tool's form without a lock file (what a new folder
// was in its first instant, before its run locked it, or a publisher's), a lock file without the
// tool's line, a file, a folder of another prefix.
TEST(OutputFileTest, OnlyAnEndedRunsScratchFolderIsRemoved) {
  const test::TempDir dir;
  const std::string prefix(kOutputScratchPrefix);
  const fs::path ended = test::endedScratchFolder(dir.path(), kOutputScratchPrefix);
  ASSERT_FALSE(ended.empty());
  ASSERT_EQ(test::fileContents((ended / "half").string()), "half");
  std::vector<std::string> notes;
  setNotePrinter([&notes](NoteKind, const std::string& text) { notes.push_back(text); });
  {
    const ScratchFolder live(dir.path(), kOutputScratchPrefix);
    ASSERT_FALSE(live.path().empty()) << live.error();
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "removed " + ended.string() +
                         ": the scratch folder of a zarbuto-guide run that ended before it could "
                         "remove it (killed)"}));
    std::ofstream(live.path() / "half") << "half";
    fs::create_directories(dir.file(prefix + "Ab12Cd/inner"));
    std::ofstream(dir.file(prefix + "Ab12Cd/inner/half")) << "half";
    fs::create_directory(dir.file(prefix + "Zz99Yy"));
    std::ofstream(dir.file(prefix + "Zz99Yy.lock")) << "my lock\n";
    std::ofstream(dir.file(prefix + "a-file")) << "not a folder";
    fs::create_directory(dir.file("zarbuto-guide-run-other"));
    notes.clear();
    removeScratchOfEndedRuns(dir.path(), kOutputScratchPrefix);
    EXPECT_EQ(notes, std::vector<std::string>{});
    std::vector<std::string> kept = {prefix + "Ab12Cd",
                                     prefix + "Zz99Yy",
                                     prefix + "Zz99Yy.lock",
                                     prefix + "a-file",
                                     live.path().filename().string(),
                                     live.path().filename().string() + ".lock",
                                     "zarbuto-guide-run-other"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(namesIn(dir.path()), kept);
    EXPECT_EQ(test::fileContents((live.path() / "half").string()), "half");
    EXPECT_EQ(test::fileContents(dir.file(prefix + "Ab12Cd/inner/half")), "half");
    // The live folder is locked itself too: an earlier version's run, which takes a folder whose
    // own lock is free for an ended run's, leaves it alone.
    const int folder = ::open(live.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    EXPECT_NE(::flock(folder, LOCK_EX | LOCK_NB), 0);
    ::close(folder);
  }
  setNotePrinter(nullptr);
  // Gone with its object, lock file too.
  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{prefix + "Ab12Cd", prefix + "Zz99Yy", prefix + "Zz99Yy.lock",
                                      prefix + "a-file", "zarbuto-guide-run-other"}));
}

// A file put in place can be put back: the file it replaced returns, and a file that replaced
// none goes; nothing is left once the objects go.
TEST(OutputFileTest, ACommittedFileIsPutBackOnRollBack) {
  const test::TempDir dir;
  std::ofstream(dir.file("old")) << "old";
  {
    OutputFile replacing(dir.file("old"));
    OutputFile creating(dir.file("new"));
    ASSERT_TRUE(writeText(replacing, "replaced")) << replacing.error();
    ASSERT_TRUE(writeText(creating, "created")) << creating.error();
    ASSERT_TRUE(replacing.replaceable()) << replacing.error();
    ASSERT_TRUE(replacing.commit()) << replacing.error();
    ASSERT_TRUE(creating.commit()) << creating.error();
    EXPECT_EQ(test::fileContents(dir.file("old")), "replaced");
    EXPECT_EQ(test::fileContents(dir.file("new")), "created");
    EXPECT_TRUE(replacing.rollBack()) << replacing.error();
    EXPECT_TRUE(creating.rollBack()) << creating.error();
    EXPECT_EQ(test::fileContents(dir.file("old")), "old");
    EXPECT_FALSE(fs::exists(dir.file("new")));
  }
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"old"});
}

// A folder's lock is held by one holder at a time, and free again once it goes.
TEST(OutputFileTest, AFolderIsLockedByOneHolderAtATime) {
  const test::TempDir dir;
  {
    const FolderLock first(dir.path());
    EXPECT_TRUE(first.held());
    const FolderLock second(dir.path());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.error(), "");
  }
  EXPECT_TRUE(FolderLock(dir.path()).held());
  const FolderLock missing(dir.file("missing"));
  EXPECT_FALSE(missing.held());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace guide
