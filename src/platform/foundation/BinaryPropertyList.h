// The binary form of property lists ("bplist00"), read and written by our own code.
//
// The form is the platform's own: the header "bplist00", the objects, a table of their offsets
// and a 32-byte trailer (the sizes of offsets and of object references, the number of objects,
// the top object, where the table starts). It holds any text, which the XML form cannot (a
// control character such as a vertical tab), so standard readers (the platform's, Python's
// plistlib) read every value the app writes as it was.
// Writing: every value is an object of its own, in depth-first order with the top object first
// (no object is shared); integers take 1, 2, 4 or 8 bytes (a negative one 8), reals 8, texts
// are ASCII when every character is, else UTF-16 (big-endian); dates are written in whole
// seconds since 2001-01-01T00:00:00Z, as the XML form writes them; references and offsets take
// 1, 2, 4 or 8 bytes, as few as the file needs.
// Reading is strict and bounded: the trailer must name sizes of 1 to 8 bytes, a top object
// among the objects and an offset table that lies between the objects and the trailer; every
// offset must point into the objects, and every object must lie wholly before the table. Texts
// must be ASCII (bytes below 0x80) or well-formed UTF-16; dates must lie in the years the XML
// form writes (0 to 9999); dictionary keys must be texts; containers nest at most kMaxPlistDepth
// deep and none is referred to twice (no cycle, no container read twice). Objects other than
// containers may be shared (the platform's writers share equal texts and numbers), but what the
// file reads as costs at most kMaxBinaryPlistExpansion times its size (each value counted with
// its texts and data), so a small file of shared references cannot ask for much memory.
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

// What the values a binary property list reads as may cost, in bytes, for each byte of the file.
inline constexpr size_t kMaxBinaryPlistExpansion = 24;

// True when the bytes start as a binary property list does ("bplist").
bool isBinaryPlist(std::string_view bytes);
std::optional<PlistValue> readBinaryPlist(std::string_view bytes);
// REQUIRES: value.isStorable().
std::string writeBinaryPlist(const PlistValue& value);

// The bytes that `key` and `value` take at most as one entry of the top-level dictionary of a
// file writeBinaryPlist writes (their objects, with references and offsets of four bytes: a
// file below 4 GB of fewer than 2^32 objects). REQUIRES: value.isStorable().
size_t binaryPlistEntrySize(std::string_view key, const PlistValue& value);

}  // namespace platform
