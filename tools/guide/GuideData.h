// Whether two guides hold the same data: what a phone holds after an update, compared with what
// a site serves.
//
// Two guides hold the same data when they have the same tables (every real table, not the
// engine's own: those the app reads and any other), each with the same columns in the same order
// and the same rows in the same order, value for value and type for type (the integer 1 is not
// the text "1"). The order of rows is the order the table keeps them in (rowid, or the primary
// key of a table without rowid): the order in which the app reads them where it asks for none.
// Their rowid numbers, the pages, indexes, views and triggers, the page size and the bytes of the
// file may differ: a guide built again from the same data (`apply` again, `synthetic` with the
// same seed) holds the same data.
// Each guide is read once, each on its own thread, into a digest of its data (`DataDigest`): the
// cost is a read of both guides at once, in memory the size of one row of each. Only where two
// digests differ (or a guide did not read whole) are the two read again in step, row by row, from
// the first table whose digests differ, to say the first difference (or why they do not read):
// that second reading is what says every difference, so a comparison says what a reading in
// step says, word for word.
// Thread contract: the connections are used inside their queues' blocks; `compareGuideData`
// reads `one` on a thread of its own while it reads `other` on the caller's, and returns once
// both are read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace platform {
class DatabaseQueue;
}

namespace guide {

struct DataComparison {
  // same: the same data; different: `difference` says the first one; unread: a guide did not
  // read whole, or this machine failed (`difference` says why).
  enum class Kind { same, different, unread };
  Kind kind = Kind::unread;
  // "the table restaurants differs at its row 1 (column name)", "the table backup is in ONE, not
  // in OTHER", "the table offers has 5 rows in ONE, more in OTHER", with the guides' names.
  std::string difference;

  bool same() const { return kind == Kind::same; }
};

// How the two guides are named in a difference.
struct Names {
  std::string one;
  std::string other;
};

// A guide's data in brief: each real table of its main database (in the order of their names)
// with its columns in order, how many rows it has, and the SHA-256 of its rows in the order the
// table keeps them, each value with its type (the integer 1 and the text "1" differ, as do a
// text and a blob of the same bytes). Two guides whose digests are equal hold the same data.
struct TableDigest {
  std::string name;
  std::vector<std::string> columns;
  uint64_t rows = 0;
  std::array<unsigned char, 32> rowsDigest{};

  bool operator==(const TableDigest&) const = default;
};
struct DataDigest {
  // Every table read whole: `tables` holds them all. Otherwise it holds those read before the
  // schema, a table, this machine or `stop` ended the reading.
  bool whole = false;
  std::vector<TableDigest> tables;
};

// Reads the data of a keyed (or plain) connection's main database into its digest. Once `stop`
// is requested the reading ends within a row, not whole; so does a reading that runs out of
// memory.
DataDigest digestGuideData(platform::DatabaseQueue& guide, std::stop_token stop = {});

// Compares the data of two keyed (or plain) connections' main databases: reads both into their
// digests, each on its own thread, then says the first difference as above.
DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names);

// The same, given the digests of both (read from the same files, by other connections maybe):
// reads again, in step, only what their digests do not show to be the same.
DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names, const DataDigest& ofOne,
                                const DataDigest& ofOther);

// Compares the data of the guide files at two paths (named by them), read with the key (the
// deployment setting GuideKey unless given; an empty key reads a plain file). Every file is read as
// InputFile.h reads an input.
DataComparison compareGuideFiles(const std::string& one, const std::string& other,
                                 const std::optional<std::string>& key = std::nullopt);

}  // namespace guide
