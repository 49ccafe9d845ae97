// The update-info file a server (or any local server on the network) answers.
#include "FuzzTarget.h"
#include "updates/UpdateChecker.h"

void fuzz::setUp() {}

std::vector<std::string> fuzz::seeds() {
  return {"20170315|https://updates.example/ios/zarbuto-20170315.db\n",
          " 20170320 | http://10.0.0.5:8080/zarbuto-20170320.db\n",
          "99991231|http://[::1]:8000/a%20b.db?x=1#f",
          "20170229|//host/path",
          "|",
          "20170315|http://h/z.db|extra"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string message;
  UpdateChecker::parseUpdateInfo(fuzz::text(data, size), message);
  return 0;
}
