// The access control lists the guide tool gives the files it writes: what a folder's default ACL
// gives a new file, as the kernel gives it to open(…, O_CREAT, mode).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "guide/FileAccess.h"

namespace guide::file_access {
namespace {

// An ACL in the kernel's form from getfacl's short text ("user::rwx,user:4300:r-x,mask::r-x").
std::string aclOfText(const std::string& text) {
  std::string bytes;
  const auto put = [&bytes](uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  std::istringstream entries(text);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const size_t first = entry.find(':');
    const size_t second = entry.find(':', first + 1);
    const std::string kind = entry.substr(0, first);
    const std::string id = entry.substr(first + 1, second - first - 1);
    const std::string rights = entry.substr(second + 1);
    const uint16_t tag = kind == "user"    ? (id.empty() ? 0x01 : 0x02)
                         : kind == "group" ? (id.empty() ? 0x04 : 0x08)
                         : kind == "mask"  ? 0x10
                                           : 0x20;
    const uint16_t perm =
        (rights[0] == 'r' ? 4 : 0) | (rights[1] == 'w' ? 2 : 0) | (rights[2] == 'x' ? 1 : 0);
    put(tag, 2);
    put(perm, 2);
    put(id.empty() ? 0xffffffffu : static_cast<uint32_t>(std::stoul(id)), 4);
  }
  return bytes;
}

TEST(FileAccessTest, ANewFileGetsWhatTheFolderGivesAsTheKernelGivesIt) {
  struct Case {
    std::string given;  // the folder's default ACL
    mode_t mode;        // the mode the file is made with
    std::string gets;
  };
  const std::string server = "user::rwx,user:4300:r-x,group::r-x,mask::r-x,other::---";
  for (const Case& c : std::vector<Case>{
           // A file: the mask narrowed to the mode's group bits, the owner and others too.
           {server, 0666, "user::rw-,user:4300:r-x,group::r-x,mask::r--,other::---"},
           // A folder keeps what the default gives.
           {server, 0777, server},
           // Without a mask the owning group's entry is narrowed.
           {"user::rwx,group::rwx,other::r-x", 0666, "user::rw-,group::rw-,other::r--"},
           {"user::rwx,group::r-x,other::---", 0600, "user::rw-,group::---,other::---"},
       }) {
    SCOPED_TRACE(c.given + " " + std::to_string(c.mode));
    const std::optional<std::string> gets = inheritedAcl(aclOfText(c.given), c.mode);
    ASSERT_TRUE(gets.has_value());
    EXPECT_EQ(aclText(*gets), c.gets);
  }
  // Anything else is no ACL.
  EXPECT_EQ(inheritedAcl("", 0666), std::nullopt);
  EXPECT_EQ(inheritedAcl(std::string("\x01\0\0\0", 4), 0666), std::nullopt);
  EXPECT_EQ(inheritedAcl(aclOfText("user::rwx").substr(0, 9), 0666), std::nullopt);
}

}  // namespace
}  // namespace guide::file_access
