/*
 * Reads, rebuilds and applies POSIX ACLs kept as raw extended attributes in the kernel's
 * little-endian form. parse turns an attribute's bytes into entries and form writes entries back
 * into bytes. defaultAcl and accessAcl fetch attributes through attribute, which retries when the
 * value's size changes between its two calls. inheritedAcl narrows a folder's default list by a
 * creation mode; giveAccess then either sets that list on the file or falls back to plain mode
 * bits. No state is kept between calls.
 */
#include "guide/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "guide/OutputFile.h"

namespace guide::file_access {

namespace {

constexpr const char* kAccess = "system.posix_acl_access";
constexpr const char* kDefault = "system.posix_acl_default";
// The header is the 4-byte version alone, and each entry takes 8 bytes: a 2-byte tag, 2-byte
// permissions and a 4-byte id.
constexpr uint32_t kVersion = 2;
constexpr size_t kHeader = 4;
constexpr size_t kEntry = 8;

// The tags of the kernel's form.
constexpr uint16_t kUserObj = 0x01;
constexpr uint16_t kUser = 0x02;
constexpr uint16_t kGroupObj = 0x04;
constexpr uint16_t kGroup = 0x08;
constexpr uint16_t kMask = 0x10;
constexpr uint16_t kOther = 0x20;

// One 8-byte record of the list; aclText prints the id only for named user and group entries.
struct Entry {
  uint16_t tag = 0;
  uint16_t perm = 0;
  uint32_t id = 0;
};

// Little-endian, as the kernel writes it on every machine.
uint32_t readLE(const unsigned char* bytes, size_t count) {
  uint32_t value = 0;
  // Walks from the last byte down, so the highest byte is shifted in first: {0x02, 0x00, 0x00,
  // 0x00} with a count of 4 gives 2.
  for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

void writeLE(std::string& out, uint32_t value, size_t count) {
  // Appends only the lowest `count` bytes, lowest first: a tag of 0x10 with a count of 2 appends
  // 0x10 then 0x00.
  for (size_t i = 0; i < count; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::optional<std::vector<Entry>> parse(std::string_view acl) {
  // A 20-byte value holds two entries (4 + 2 × 8); 19 bytes, or fewer than the header, is refused.
  if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(acl.data());
  if (readLE(bytes, 4) != kVersion) return std::nullopt;
  std::vector<Entry> entries;
  // A header alone gives an empty vector, not nothing; defaultAcl tells these two cases apart.
  for (size_t at = kHeader; at < acl.size(); at += kEntry) {
    entries.push_back({static_cast<uint16_t>(readLE(bytes + at, 2)),
                       static_cast<uint16_t>(readLE(bytes + at + 2, 2)),
                       readLE(bytes + at + 4, 4)});
  }
  return entries;
}

// Always writes version 2, so a parsed list comes back byte for byte.
std::string form(const std::vector<Entry>& entries) {
  std::string out;
  writeLE(out, kVersion, 4);
  for (const Entry& entry : entries) {
    writeLE(out, entry.tag, 2);
    writeLE(out, entry.perm, 2);
    writeLE(out, entry.id, 4);
  }
  return out;
}

// Whether the list holds more than a mode says (named users or groups, a mask).
bool extended(const std::vector<Entry>& entries) {
  // Unknown tags are not counted, so a list of only those reads as a mode.
  for (const Entry& entry : entries) {
    if (entry.tag == kUser || entry.tag == kGroup || entry.tag == kMask) return true;
  }
  return false;
}

// An extended attribute of `name` read by `get` (which answers like getxattr); nothing when
// there is none.
template <typename Get>
std::optional<std::string> attribute(Get get) {
  // The first call, with no buffer, asks for the size and the second reads the value; ERANGE means
  // the value grew in between, and after four tries it gives up with nothing. A size of zero or
  // less covers both a missing attribute and an empty one.
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    const ssize_t got = get(bytes.data(), bytes.size());
    if (got >= 0) {
      // The value may also have shrunk between the calls, so only the bytes actually read are
      // kept.
      bytes.resize(static_cast<size_t>(got));
      return bytes;
    }
    if (errno != ERANGE) return std::nullopt;  // grown meanwhile: read again
  }
  return std::nullopt;
}

// The list without what a mode says alone: nothing when it is only a mode.
std::optional<std::string> extendedOnly(const std::optional<std::string>& acl) {
  if (!acl) return std::nullopt;
  const auto entries = parse(*acl);
  if (!entries || !extended(*entries)) return std::nullopt;
  return acl;
}

}  // namespace

std::optional<std::string> defaultAcl(int folderFd) {
  // getxattr on the /proc link reaches the folder the descriptor names, which also works for an
  // O_PATH descriptor.
  const std::string path = "/proc/self/fd/" + std::to_string(folderFd);
  const auto acl = attribute(
      [&](void* value, size_t size) { return ::getxattr(path.c_str(), kDefault, value, size); });
  // An empty default list (a size of the header alone) gives nothing.
  if (!acl) return std::nullopt;
  const auto entries = parse(*acl);
  if (!entries || entries->empty()) return std::nullopt;
  return acl;
}

std::optional<std::string> accessAcl(const std::string& path) {
  return extendedOnly(attribute(
      [&](void* value, size_t size) { return ::getxattr(path.c_str(), kAccess, value, size); }));
}

std::optional<std::string> inheritedAcl(std::string_view given, mode_t mode) {
  auto entries = parse(given);
  if (!entries) return std::nullopt;
  bool masked = false;
  // Found before the narrowing loop, because the mask entry can come after the owning group's
  // entry in the list.
  for (const Entry& entry : *entries) masked = masked || entry.tag == kMask;
  for (Entry& entry : *entries) {
    // With mode 0640, user::rwx becomes rw- (7 & 6), a mask of rwx becomes r-- (7 & 4) and
    // other::r-x becomes --- (5 & 0); the owning group is then left as it is, and named entries
    // are never changed.
    if (entry.tag == kUserObj) entry.perm &= (mode >> 6) & 7;
    if (entry.tag == kOther) entry.perm &= mode & 7;
    if (entry.tag == kMask || (entry.tag == kGroupObj && !masked)) entry.perm &= (mode >> 3) & 7;
  }
  return form(*entries);
}

bool giveAccess(int fd, const std::optional<std::string>& acl, mode_t mode, std::string& reason) {
  const auto entries = acl ? parse(*acl) : std::nullopt;
  if (entries && extended(*entries)) {
    // On success the kernel brings the file's mode bits in line with the list.
    if (::fsetxattr(fd, kAccess, acl->data(), acl->size(), 0) == 0) return true;
    reason = systemReason(errno);
    return false;
  }
  // A mode-only list replaces the `mode` argument: user::rw-, group::r--, other::--- gives 0640.
  if (entries) {
    // Only a mode: the bits of its owner, group and other entries.
    mode = 0;
    for (const Entry& entry : *entries) {
      if (entry.tag == kUserObj) mode |= mode_t(entry.perm & 7) << 6;
      if (entry.tag == kGroupObj) mode |= mode_t(entry.perm & 7) << 3;
      if (entry.tag == kOther) mode |= mode_t(entry.perm & 7);
    }
  }
  // A list the file got where it was made goes; then the mode is the file's whole access.
  if (::fremovexattr(fd, kAccess) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
    reason = systemReason(errno);
    return false;
  }
  // The mask drops the setuid, setgid and sticky bits.
  if (::fchmod(fd, mode & 0777) != 0) {
    reason = systemReason(errno);
    return false;
  }
  return true;
}

std::string aclText(std::string_view acl) {
  const auto entries = parse(acl);
  // A value that does not parse is shown as a marker rather than failing.
  if (!entries) return "(not an ACL)";
  std::string text;
  for (const Entry& entry : *entries) {
    if (!text.empty()) text += ",";
    switch (entry.tag) {
      case kUserObj:
        text += "user::";
        break;
      case kUser:
        text += "user:" + std::to_string(entry.id) + ":";
        break;
      case kGroupObj:
        text += "group::";
        break;
      case kGroup:
        text += "group:" + std::to_string(entry.id) + ":";
        break;
      case kMask:
        text += "mask::";
        break;
      case kOther:
        text += "other::";
        break;
      default:
        text += "?:";
        break;
    }
    // Permission bits 4, 2 and 1 are r, w and x: a named user 4300 with 5 reads "user:4300:r-x".
    text += (entry.perm & 4) != 0 ? 'r' : '-';
    text += (entry.perm & 2) != 0 ? 'w' : '-';
    text += (entry.perm & 1) != 0 ? 'x' : '-';
  }
  return text;
}

}  // namespace guide::file_access
