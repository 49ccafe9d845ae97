// What reading a property list costs in memory, counted the same way by both readers as they
// build the values (XmlPropertyList.h, BinaryPropertyList.h) and by the binary writer for the
// file it writes, so that the writer can tell, before writing, whether its reader takes the file.
//
// The count, in bytes, close to what the values take on the heap:
// - kValueCost for every value read (each element of an XML file, each reference of a binary
//   one);
// - kContainerCost besides for every array or dictionary that is not empty;
// - kEntryCost and its key's bytes besides for every dictionary entry (its node holds the key);
// - kPayloadCost and its bytes for every text or data that is not empty: once for each object
//   of a binary file, whose references share one copy in memory; at each element of an XML
//   file, where nothing is shared.
// A file may cost at most kReadCostPerByte times its size, plus kReadCostSlack: a reader stops
// (the file reads as nothing) as soon as what it has built passes that, so a file never asks
// for more. Real files cost a few times their size (the settings of a person: at most about six
// times, when the same places fill all three lists; a file of texts about once); what passes the
// bound is a file of small objects referred to over and over (an array of a million references
// to one number), which no writer of settings makes.
// Thread contract: ReadBudget is a plain value used by one reader on one thread.
#pragma once

#include <cstddef>

#include "platform/foundation/PropertyList.h"

namespace platform {

inline constexpr size_t kValueCost = 24;
static_assert(sizeof(PlistValue) <= kValueCost);
inline constexpr size_t kContainerCost = 64;
inline constexpr size_t kEntryCost = 72;
inline constexpr size_t kPayloadCost = 96;
inline constexpr size_t kReadCostPerByte = 8;
inline constexpr size_t kReadCostSlack = 256 * 1024;

// What a file of `fileBytes` may cost.
constexpr size_t readCostBound(size_t fileBytes) {
  return fileBytes * kReadCostPerByte + kReadCostSlack;
}

// What a reader has spent of a file's bound.
class ReadBudget final {
 public:
  explicit ReadBudget(size_t fileBytes) : bound_(readCostBound(fileBytes)) {}

  // Charges `bytes`; false (and nothing charged) when that would pass the bound.
  bool spend(size_t bytes) {
    if (bytes > bound_ - spent_) return false;
    spent_ += bytes;
    return true;
  }
  size_t spent() const { return spent_; }
  size_t left() const { return bound_ - spent_; }

 private:
  size_t bound_;
  size_t spent_ = 0;
};

}  // namespace platform
