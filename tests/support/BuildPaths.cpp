/*
 * Hands out the checkout and build folder paths, each a function-local static string made once
 * from its macro, so callers may keep the returned reference.
 */
#include "BuildPaths.h"

namespace test {

const std::string& sourceDir() {
  static const std::string dir = ZARBUTO_SOURCE_DIR;
  return dir;
}

const std::string& binaryDir() {
  static const std::string dir = ZARBUTO_BINARY_DIR;
  return dir;
}

}  // namespace test
