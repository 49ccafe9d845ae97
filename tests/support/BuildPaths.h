// Where the checkout and the build folder of the running tests lie.
//
// The paths are compiled into one source of the test support only, so that every other test
// source compiles to the same object in any checkout or build folder (ccache reuses it).
//
// Thread contract: any thread; the paths do not change.
#pragma once

#include <string>

namespace test {

// The checkout's top folder (README.md, resources/, tests/ lie in it).
const std::string& sourceDir();
// The build folder (programs in bin/).
const std::string& binaryDir();

}  // namespace test
