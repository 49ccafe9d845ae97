// The room a patch has on the copy of a guide it runs on.
//
// While a `PatchRoom` lives, the copy's connection keeps its temporary tables, indexes, sorts and
// statement journals in the engine's memory (under the patch's memory bound) instead of files
// that nothing would bound, and the copy's file may grow by at most `growth` times its size (and
// by `leastBytes` whatever its size; a growth of 0 leaves it unbounded): the engine's page limit,
// past which a statement fails as on a full disk. Its rollback journal
// holds at most the pages the copy had. The connection's settings come back when the room ends.
// Thread contract: made and destroyed on one thread, outside the copy's queue blocks.
// Ownership: borrows the copy's queue, which must outlive it.
#pragma once

#include <cstdint>

namespace platform {
class DatabaseQueue;
}

class PatchRoom final {
 public:
  PatchRoom(platform::DatabaseQueue& copy, double growth, int64_t leastBytes);
  ~PatchRoom();
  PatchRoom(const PatchRoom&) = delete;
  PatchRoom& operator=(const PatchRoom&) = delete;

  // Whether a statement that failed for want of room met the page limit rather than a full
  // disk: the disk (after the transaction was rolled back) has room for all the copy may grow
  // by and a journal of the whole copy.
  bool wasTheBound() const;
  // The most pages the copy may have (0 when unbounded).
  int64_t limitPages() const { return limitPages_; }

 private:
  platform::DatabaseQueue& copy_;
  int64_t temporaryStore_ = 0;  // the setting to restore
  int64_t pageSize_ = 0;
  int64_t pagesBefore_ = 0;
  int64_t limitBefore_ = 0;  // the page limit to restore
  int64_t limitPages_ = 0;
};
