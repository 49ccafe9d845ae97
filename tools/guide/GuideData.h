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
// Each table is read once, in step on both guides, row by row: the cost is a read of both guides,
// in memory the size of one row of each.
// Thread contract: the connections are used inside their queues' blocks, on the caller's thread.
#pragma once

#include <optional>
#include <string>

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

// Compares the data of two keyed (or plain) connections' main databases.
DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names);

// Compares the data of the guide files at two paths (named by them), read with the key (the
// deployment setting GuideKey unless given; an empty key reads a plain file). Every file is read as
// InputFile.h reads an input.
DataComparison compareGuideFiles(const std::string& one, const std::string& other,
                                 const std::optional<std::string>& key = std::nullopt);

}  // namespace guide
