// A guide file as a download or a copy-in delivers it (damaged bytes included): verified as a
// download is, then opened through the database object and checked throughout as a copy-in is.
#include <fstream>
#include <iterator>

#include "FuzzTarget.h"
#include "GuideSupport.h"
#include "platform/foundation/Log.h"

void fuzz::setUp() {
  setUpPlatform();
  useCheapKeyDerivation();
}

std::vector<std::string> fuzz::seeds() {
  std::ifstream in(pristineGuide(), std::ios::binary);
  return {std::string(std::istreambuf_iterator<char>(in), {})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::LogCapture quiet;
  fuzz::clearContainer();
  const std::string path = platform::documentsPath() + "/zarbuto-20170301.db";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  {
    std::shared_ptr<Restaurants> guide = Restaurants::create();
    fuzz::drain();
    guide->verifyDownloaded(path);
    guide->openCheckedThroughout();
    fuzz::drain();
    if (guide->ready()) {
      guide->databaseVersion();
      for (int64_t id = 1; id <= 3; ++id) guide->brief(id);
    }
  }
  fuzz::drain();
  return 0;
}
