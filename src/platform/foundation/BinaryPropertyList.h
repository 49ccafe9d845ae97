// The binary form of property lists ("bplist00"), read and written by our own code.
//
// The form is the platform's own: the header "bplist00", the objects, a table of their offsets
// and a 32-byte trailer (the sizes of offsets and of object references, the number of objects,
// the top object, where the table starts). It holds any text, which the XML form cannot (a
// control character such as a vertical tab), so standard readers (the platform's, Python's
// plistlib) read every value the app writes as it was.
// Writing: equal texts (keys and values alike), data, numbers, dates and Booleans are written
// once and shared by every reference to them, as the platform's writers and Python's plistlib
// write them, so that a file those writers made is written back at the size it was; arrays and
// dictionaries are written each on its own. Objects come in depth-first order with the top
// object first; integers take 1, 2, 4 or 8 bytes (a negative one 8), reals 8, texts are ASCII
// when every character is, else UTF-16 (big-endian); dates are written in whole seconds since
// 2001-01-01T00:00:00Z, as the XML form writes them; references and offsets take 1, 2, 4 or 8
// bytes, as few as the file needs. The writer says what reading its file costs
// (PlistReadCost.h) and how deep it nests, so whoever writes can tell beforehand whether the
// reader takes it (BinaryPlistPlan::readsBack).
// Reading is strict and bounded: the trailer must name sizes of 1 to 8 bytes, a top object
// among the objects and an offset table that lies between the objects and the trailer; every
// offset must point into the objects, and every object must lie wholly before the table. Texts
// must be ASCII (bytes below 0x80) or well-formed UTF-16; dates must lie in the years the XML
// form writes (0 to 9999); dictionary keys must be texts; containers nest at most kMaxPlistDepth
// deep and none is referred to twice (no cycle, no container read twice). Objects other than
// containers may be shared: a text or data object is read once and its references share it in
// memory. What the values cost is counted as they are built (PlistReadCost.h), and a file that
// would cost more than its bound reads as nothing, so reading costs memory linear in the file's
// size whatever its references.
// Integers of 16 bytes read when they fit 64 bits unsigned (as their 64-bit pattern). Sets,
// UIDs, null and fill objects, and other versions than "00" read as nothing.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace platform {

// What the writer makes of a value.
struct BinaryPlistPlan {
  size_t bytes = 0;     // the file's size
  size_t readCost = 0;  // what reading the file back costs (PlistReadCost.h)
  int depth = 0;        // containers inside containers: 0 for none, 1 for a flat dictionary
  // Whether readBinaryPlist takes the file: its nesting and cost are within their bounds.
  bool readsBack() const;
  bool operator==(const BinaryPlistPlan&) const = default;
};

// True when the bytes start as a binary property list does ("bplist").
bool isBinaryPlist(std::string_view bytes);
// `readCost`, when given, is set to what the values read cost (PlistReadCost.h).
std::optional<PlistValue> readBinaryPlist(std::string_view bytes, size_t* readCost = nullptr);
// The file; `plan`, when given, is set to what it is (its size is the file's). REQUIRES:
// value.isStorable().
std::string writeBinaryPlist(const PlistValue& value, BinaryPlistPlan* plan = nullptr);
// What writeBinaryPlist would make of `value`, without making it (linear in the value's size).
// REQUIRES: value.isStorable().
BinaryPlistPlan planBinaryPlist(const PlistValue& value);

// The bytes that `key` and `value` take at most as one entry of the top-level dictionary of a
// file writeBinaryPlist writes (their objects, with references and offsets of four bytes: a
// file below 4 GB of fewer than 2^32 objects). `valueShared`: an equal value (a text, data, a
// number) is in the file already, and the entry refers to it. REQUIRES: value.isStorable().
size_t binaryPlistEntrySize(std::string_view key, const PlistValue& value,
                            bool valueShared = false);

}  // namespace platform
