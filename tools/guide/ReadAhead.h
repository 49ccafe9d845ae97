// The guide tool's reads of database files, a piece of the file at a time instead of a page.
//
// The engine reads a guide one page at a time (1,024 bytes, one system call each), so a check
// that reads a whole guide (quick_check, a comparison of data) spends about as much in the calls
// as in deciphering the pages. `readDatabasesAhead` installs, as the engine's default, a file
// layer over the system's that reads a main database file in aligned pieces of `kReadAheadBytes`
// and serves the engine's reads of its pages from the last piece read. What the engine sees is
// the file's bytes and the system's errors, as without it:
// - the piece is dropped whenever the engine locks or unlocks the file (a transaction begins or
//   ends: another process may write between two, under the engine's locks), writes to it or
//   truncates it, so that a read never gives bytes older than the transaction reading them;
// - a read the piece does not cover (one that reaches past the end of the file, one larger than
//   half a piece, one after a piece could not be read or had no memory) goes to the system's
//   layer as it came, so a short read, an I/O error or a file cut inside a page fail as before;
// - journals, temporary files and every other call go to the system's layer unchanged.
// Thread contract: `readDatabasesAhead` may be called from any thread, any number of times (it
// installs the layer once); a connection opened before keeps the layer it had. An open file's
// piece belongs to its connection, which the engine uses on one thread at a time.
#pragma once

#include <cstddef>

namespace guide {

// The size of the piece read at once: a power of two, larger than any page size (64 KiB).
inline constexpr size_t kReadAheadBytes = size_t{128} << 10;

// The name of the layer (sqlite3_vfs_find), once installed.
inline constexpr const char* kReadAheadName = "zarbuto-guide-read-ahead";

// Installs the layer as the engine's default, over the default it had.
void readDatabasesAhead();

}  // namespace guide
