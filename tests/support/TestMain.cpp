// The test runner: GoogleTest, with the platform put back in its initial state after each test.
// Tests run on the main thread under the manual clock; the reset hooks restore a fresh manual
// clock and an empty main queue after each test. A test that ends with main-queue tasks still
// queued (work it started and never let run, or a timer it left scheduled) says so in its output
// before the reset drops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "support/TestHTTPServer.h"

namespace {

class ResetListener final : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& test) override {
    if (const size_t left = platform::pendingMainTasks(); left > 0) {
      const std::optional<double> next = platform::nextMainDeadline();
      std::printf(
          "%s.%s left %zu main-queue task%s queued (the next due in %.3f s); the reset "
          "drops %s\n",
          test.test_suite_name(), test.name(), left, left == 1 ? "" : "s",
          next ? std::max(0.0, *next - platform::now()) : 0.0, left == 1 ? "it" : "them");
      std::fflush(stdout);
    }
    platform::resetForTests();
  }
};

// The default data container of a test process lives in a folder of its own, removed at exit,
// so a test that does not make its own container never touches the user's real one.
class DefaultContainer final {
 public:
  DefaultContainer() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zarbuto-tests-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      setenv("XDG_DATA_HOME", path_.c_str(), 1);
    }
  }
  ~DefaultContainer() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Static, so that a process that ends in exit() (a death test's) removes it too.
  static DefaultContainer container;
  // The app checks for updates as it launches: in tests (and the programs they start) the update
  // server is a port of this machine where nothing listens, unless a test names its own.
  const std::string nowhere =
      "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort());
  setenv("ZARBUTO_UPDATE_SERVER_HOST", nowhere.c_str(), 1);
  // Local update servers are looked for in the process itself (no multicast on any interface),
  // unless the test runs inside a network namespace of its own and says so.
  setenv("ZARBUTO_DNSSD", "in-process", 0);
  platform::makeCurrentThreadMain();
  platform::useManualClock();
  platform::pendingMainTasks();  // registers the main queue's reset hook before any test
  testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);  // gtest owns it
  return RUN_ALL_TESTS();
}
