// The app as the zarbuto program runs it, for the benchmarks that time the whole app: the
// program started on a data container (the real clock, the device as the program makes it, the
// bundle's scenes and the update machinery installed), the app launched as the process entry
// launches it, and whether its first screen shows.
// Thread contract: main thread.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "app/AppDelegate.h"
#include "app/ZarbutoWindow.h"
#include "platform/device/ProgramArguments.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIApplication.h"
#include "storyboards/AppStoryboards.h"
#include "updates/InstallUpdateMachinery.h"

namespace bench {

// The program ends and starts again in the data container at `home`: the platform is put back
// in its first state, the device made as the program makes it (real clock), the bundle's scenes
// and the update machinery installed.
inline void startProgram(const std::string& home) {
  platform::resetForTests();
  platform::ProgramArguments args;
  args.home = home;
  if (auto error = args.startDevice()) throw std::runtime_error(*error);
  platform::useRealClock();
  registerAppStoryboards();
  installUpdateMachinery();
}

// The launch, as a main-queue task run at once (with what it queues for now).
inline void launchApp() {
  platform::UIApplicationMainOptions options;
  options.makeWindow = [](platform::CGRect frame) {
    return std::make_shared<ZarbutoWindow>(frame);
  };
  platform::mainQueue().async([&] {
    platform::UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>(), options);
  });
  platform::runUntilIdle();
}

// The discover list shows its first row.
inline bool firstScreenShown() {
  const std::string screen = platform::dumpScreen();
  return screen.find("screen DescubreTableViewController") != std::string::npos &&
         screen.find("row [0,0]") != std::string::npos;
}

}  // namespace bench
