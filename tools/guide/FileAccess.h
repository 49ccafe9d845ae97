// Who may read a file the guide tool writes: the POSIX access control lists (ACLs) that a folder
// gives the files made in it and that a file keeps when the tool replaces it.
//
// An ACL is handled as the kernel keeps it, the extended attribute "system.posix_acl_access"
// (a file's own list) or "system.posix_acl_default" (what a folder gives new files), in the
// kernel's form: a 4-byte version (2), then 8 bytes an entry (tag, permissions, id). A file made
// in a folder with a default list gets that list, narrowed by the mode it is made with, exactly
// as the kernel gives it to open(…, O_CREAT, mode) (the umask plays no part then); cp and any
// program that makes files with 0666 make them so. A list that holds no more than the owner,
// group and other entries is only a mode and is kept as one.
// Where a file system keeps no ACLs (or the folder has none), nothing here changes what a mode
// does.
// Thread contract: free functions; any thread.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace guide::file_access {

// The default ACL of the folder open at `folderFd` (any descriptor of it, O_PATH too), in the
// kernel's form; nothing when it has none, or its file system keeps none.
std::optional<std::string> defaultAcl(int folderFd);

// The access ACL of the file at `path` (a link followed), in the kernel's form; nothing when it
// has none beyond its mode, or its file system keeps none.
std::optional<std::string> accessAcl(const std::string& path);

// The access ACL a file made with `mode` in a folder of default ACL `given` gets from the kernel:
// the owner and other entries narrowed by the mode's, and the mask (or, without one, the owning
// group's entry) by the mode's group bits. Nothing when `given` is not an ACL in the kernel's form.
std::optional<std::string> inheritedAcl(std::string_view given, mode_t mode);

// Gives the file open at `fd` the access ACL `acl` (its mode bits follow from it), or, without
// one, no ACL and the permission bits of `mode`. False, with the system's reason, when it cannot.
bool giveAccess(int fd, const std::optional<std::string>& acl, mode_t mode, std::string& reason);

// The ACL as getfacl writes it in short ("user::rw-,user:4300:r-x,group::r-x,mask::rw-,
// other::---"), for messages and tests; numbers for ids.
std::string aclText(std::string_view acl);

}  // namespace guide::file_access
