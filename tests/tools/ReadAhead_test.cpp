// The guide tool's file layer that reads a guide a piece at a time: far fewer reads of the
// system, and what the engine makes of a file (its rows, quick_check, its damage, another
// process's changes, its own writes) is what it makes of it through the system's layer.
#include "guide/ReadAhead.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/TempDir.h"

namespace guide {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "Re4d-ah3ad!";
constexpr const char* kSystem = "unix";

// The reads the system's layer makes of any file while an object lives (each way it may read:
// pread, pread64, or a seek and a read).
std::atomic<int> systemReads{0};
sqlite3_syscall_ptr systemPread = nullptr;
sqlite3_syscall_ptr systemPread64 = nullptr;
sqlite3_syscall_ptr systemRead = nullptr;

ssize_t countedPread(int fd, void* out, size_t size, off_t offset) {
  ++systemReads;
  return reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(systemPread)(fd, out, size,
                                                                               offset);
}
ssize_t countedPread64(int fd, void* out, size_t size, off_t offset) {
  ++systemReads;
  return reinterpret_cast<ssize_t (*)(int, void*, size_t, off_t)>(systemPread64)(fd, out, size,
                                                                                 offset);
}
ssize_t countedRead(int fd, void* out, size_t size) {
  ++systemReads;
  return reinterpret_cast<ssize_t (*)(int, void*, size_t)>(systemRead)(fd, out, size);
}

class CountedReads final {
 public:
  CountedReads() : vfs_(sqlite3_vfs_find(kSystem)) {
    systemPread = vfs_->xGetSystemCall(vfs_, "pread");
    systemPread64 = vfs_->xGetSystemCall(vfs_, "pread64");
    systemRead = vfs_->xGetSystemCall(vfs_, "read");
    vfs_->xSetSystemCall(vfs_, "pread", reinterpret_cast<sqlite3_syscall_ptr>(countedPread));
    vfs_->xSetSystemCall(vfs_, "pread64", reinterpret_cast<sqlite3_syscall_ptr>(countedPread64));
    vfs_->xSetSystemCall(vfs_, "read", reinterpret_cast<sqlite3_syscall_ptr>(countedRead));
  }
  ~CountedReads() {
    vfs_->xSetSystemCall(vfs_, "pread", systemPread);
    vfs_->xSetSystemCall(vfs_, "pread64", systemPread64);
    vfs_->xSetSystemCall(vfs_, "read", systemRead);
  }
  CountedReads(const CountedReads&) = delete;
  CountedReads& operator=(const CountedReads&) = delete;

 private:
  sqlite3_vfs* vfs_;
};

// A connection through the layer named, keyed.
class Connection final {
 public:
  Connection(const std::string& path, const char* layer, int flags = SQLITE_OPEN_READONLY) {
    if (sqlite3_open_v2(path.c_str(), &db_, flags, layer) != SQLITE_OK ||
        sqlite3_key(db_, kKey, int(std::string(kKey).size())) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << path << " through " << layer;
    }
  }
  ~Connection() { sqlite3_close_v2(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Every row of the statement as text, "|" between values and "\n" after each row, then its
  // end: "done", or the engine's code and message.
  std::string run(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      return "cannot prepare: " + std::to_string(sqlite3_extended_errcode(db_)) + " " +
             sqlite3_errmsg(db_);
    }
    std::string rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const auto* text = sqlite3_column_text(statement, i);
        rows += (i > 0 ? "|" : "") + std::string(text != nullptr ? (const char*)text : "NULL");
      }
      rows += "\n";
    }
    sqlite3_finalize(statement);
    return rows + (step == SQLITE_DONE
                       ? std::string("done")
                       : std::to_string(sqlite3_extended_errcode(db_)) + " " + sqlite3_errmsg(db_));
  }

 private:
  sqlite3* db_ = nullptr;
};

// What a reading of the whole guide gives: quick_check, and every row of its largest tables.
const std::vector<std::string> kReadings = {
    "PRAGMA quick_check",
    "SELECT * FROM restaurants NOT INDEXED",
    "SELECT * FROM gallery NOT INDEXED",
    "SELECT count(*), sum(length(description)) FROM restaurants",
};

class ReadAheadTest : public testing::Test {
 protected:
  void SetUp() override { readDatabasesAhead(); }

  // A guide of some 1,800 pages, made at the first call.
  const std::string& guide() {
    if (!fs::exists(guide_)) {
      EXPECT_TRUE(
          buildSyntheticGuide({.places = 300, .seed = 3, .pictureBytes = 1500}, guide_, kKey));
    }
    return guide_;
  }

  const test::TempDir dir_;
  const std::string guide_ = dir_.file("guide.db");
};

TEST_F(ReadAheadTest, AGuideIsReadInPiecesAndGivesWhatItGivesPageByPage) {
  ASSERT_EQ(sqlite3_vfs_find(nullptr), sqlite3_vfs_find(kReadAheadName));  // the default
  ASSERT_GT(fs::file_size(guide()), 1000 * 1024);
  for (const std::string& reading : kReadings) {
    SCOPED_TRACE(reading);
    int bySystem = 0;
    int byPieces = 0;
    std::string fromSystem;
    std::string fromPieces;
    {
      const CountedReads counted;
      systemReads = 0;
      fromSystem = Connection(guide_, kSystem).run(reading);
      bySystem = systemReads;
      systemReads = 0;
      fromPieces = Connection(guide_, kReadAheadName).run(reading);
      byPieces = systemReads;
    }
    EXPECT_EQ(fromPieces, fromSystem);
    EXPECT_NE(fromSystem.find('\n'), std::string::npos);
    // A page a read through the system's layer, pieces of 128 pages through this one (a
    // reading that skips about reads a whole piece for a few of its pages).
    EXPECT_GT(bySystem, 100);
    EXPECT_LE(8 * byPieces, bySystem) << byPieces << " reads, " << bySystem << " page by page";
  }
}

TEST_F(ReadAheadTest, ADamagedOrCutFileFailsAsItDoesPageByPage) {
  const auto size = int64_t(fs::file_size(guide()));
  const auto piece = int64_t(kReadAheadBytes);
  struct Damage {
    std::string how;
    int64_t cutTo;     // the file's new size; -1: as it was
    int64_t zeroedAt;  // where 1,024 bytes are zeros; -1: none
  };
  for (const Damage& damage : std::vector<Damage>{
           {"cut inside its last page", size - 300, -1},
           {"cut inside a page past a piece", 2 * piece + 700, -1},
           {"cut at the end of a piece", 2 * piece, -1},
           {"a page of zeros inside a piece", -1, piece + 5 * 1024},
           {"a page of zeros at the start of a piece", -1, 2 * piece},
       }) {
    SCOPED_TRACE(damage.how);
    const std::string damaged = dir_.file("damaged.db");
    fs::copy_file(guide_, damaged, fs::copy_options::overwrite_existing);
    if (damage.cutTo >= 0) fs::resize_file(damaged, uint64_t(damage.cutTo));
    if (damage.zeroedAt >= 0) {
      const std::string zeros(1024, '\0');
      FILE* file = std::fopen(damaged.c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, long(damage.zeroedAt), SEEK_SET);
      std::fwrite(zeros.data(), 1, zeros.size(), file);
      std::fclose(file);
    }
    for (const std::string& reading : kReadings) {
      SCOPED_TRACE(reading);
      const std::string fromSystem = Connection(damaged, kSystem).run(reading);
      EXPECT_EQ(Connection(damaged, kReadAheadName).run(reading), fromSystem);
    }
  }
}

TEST_F(ReadAheadTest, WhatAnotherConnectionWritesIsReadInTheNextTransaction) {
  // A file of a few pages, all in one piece: the piece read before the change holds every page
  // the change rewrites, and the file's change counter.
  const std::string small = dir_.file("small.db");
  {
    Connection maker(small, kSystem, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_EQ(maker.run("CREATE TABLE places(id INTEGER PRIMARY KEY, name TEXT)"), "done");
    ASSERT_EQ(maker.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< 40) INSERT INTO places SELECT i, 'Place ' || i FROM n"),
              "done");
  }
  ASSERT_LT(fs::file_size(small), kReadAheadBytes);
  Connection reader(small, kReadAheadName);
  const std::string names = "SELECT name FROM places WHERE id IN (1, 40) ORDER BY id";
  ASSERT_EQ(reader.run(names), "Place 1\nPlace 40\ndone");
  {
    Connection writer(small, kSystem, SQLITE_OPEN_READWRITE);
    ASSERT_EQ(writer.run("UPDATE places SET name = 'Renamed ' || id"), "done");
  }
  EXPECT_EQ(reader.run(names), "Renamed 1\nRenamed 40\ndone");
  EXPECT_EQ(reader.run("PRAGMA quick_check"), "ok\ndone");
}

TEST_F(ReadAheadTest, AConnectionReadsWhatItWroteItself) {
  // The same changes on two copies, one through each layer, with a cache of a few pages so that
  // what was written is read back from the file.
  std::vector<std::string> afterwards;
  for (const char* layer : {kSystem, kReadAheadName}) {
    SCOPED_TRACE(layer);
    const std::string copy = dir_.file(std::string("copy-") + layer + ".db");
    fs::copy_file(guide(), copy, fs::copy_options::overwrite_existing);
    Connection writer(copy, layer, SQLITE_OPEN_READWRITE);
    ASSERT_EQ(writer.run("PRAGMA cache_size = 10"), "done");
    ASSERT_EQ(writer.run("BEGIN"), "done");
    ASSERT_EQ(writer.run("UPDATE restaurants SET name = name || ' (new)' WHERE id % 3 = 0"),
              "done");
    ASSERT_EQ(writer.run("DELETE FROM gallery WHERE rowid % 4 = 1"), "done");
    EXPECT_EQ(writer.run("SELECT count(*) FROM restaurants WHERE name LIKE '% (new)'"),
              "100\ndone");
    ASSERT_EQ(writer.run("COMMIT"), "done");
    afterwards.push_back(writer.run("SELECT * FROM restaurants NOT INDEXED") +
                         writer.run("SELECT * FROM gallery NOT INDEXED") +
                         writer.run("PRAGMA quick_check"));
  }
  EXPECT_EQ(afterwards[1], afterwards[0]);
}

}  // namespace
}  // namespace guide
