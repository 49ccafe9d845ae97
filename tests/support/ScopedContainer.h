// A data container of the simulated device for one test: a fresh folder that becomes the
// container home while the object lives (the standard user defaults follow it), removed with
// everything in it afterwards.
//
// Thread contract: create and destroy on the test's main thread.
#pragma once

#include <string>

#include "platform/foundation/Container.h"
#include "support/TempDir.h"

namespace test {

class ScopedContainer final {
 public:
  ScopedContainer() { platform::setContainerHome(dir_.path()); }
  ~ScopedContainer() { platform::setContainerHome(""); }
  ScopedContainer(const ScopedContainer&) = delete;
  ScopedContainer& operator=(const ScopedContainer&) = delete;

  const std::string& home() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace test
