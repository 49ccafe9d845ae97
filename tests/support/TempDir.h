// A fresh directory for one test, removed with everything in it when the object goes away.
//
// Thread contract: any thread; the path does not change.
#pragma once

#include <string>

namespace test {

class TempDir final {
 public:
  // Creates a new directory under the system's temporary folder.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole of a file's bytes; empty when it cannot be read (missing, or a folder).
std::string fileContents(const std::string& path);

}  // namespace test
