// zarbuto: the app on the simulated phone, driven from the terminal or a script.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "core/ScreenWork.h"
#include "database/AppEnding.h"
#include "map/PlacePins.h"
#include "platform/device/CommandSession.h"
#include "platform/device/EndSignals.h"
#include "platform/device/IconNames.h"
#include "platform/device/LineSource.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/ProgramArguments.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/EngineTally.h"
#include "storyboards/AppStoryboards.h"
#include "ui/IconFont.h"
#include "updates/InstallUpdateMachinery.h"

int main(int argc, char** argv) {
  // Before any other thread starts: a terminal's Ctrl-C, SIGTERM and SIGHUP end the session as
  // quit does (EndSignals.h).
  platform::EndSignals signals;
  const std::string program = argc > 0 ? argv[0] : "zarbuto";
  // A person at the terminal reads the icon font's glyphs by their names (help lists them).
  std::vector<platform::IconGlyph> icons;
  for (const IconFont::Named& icon : IconFont::kNamed)
    icons.push_back({icon.glyph, icon.name, icon.shownAt});
  platform::setIconFont(IconFont::kFace, std::move(icons));
  auto read = platform::ProgramArguments::read(std::vector<std::string>(argv + 1, argv + argc));
  if (auto* error = std::get_if<std::string>(&read)) {
    std::cerr << program << ": " << *error << "\n" << platform::ProgramArguments::usage(program);
    return 2;
  }
  const auto& args = std::get<platform::ProgramArguments>(read);
  if (args.help) {
    // Help that does not reach its reader (a full disk) is a write that failed. (A pipe whose
    // reader has gone ends the program by SIGPIPE, as it ends any program of a shell's pipeline.)
    errno = 0;
    std::cout << platform::ProgramArguments::usage(program) << std::flush;
    if (!std::cout) {
      const int reason = errno;
      std::cerr << program << ": cannot write the help to the standard output"
                << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string())
                << "\n";
      return 1;
    }
    return 0;
  }
  std::ifstream script;
  if (args.script) {
    script.open(*args.script);
    if (!script) {
      std::cerr << program << ": cannot read the script " << *args.script << "\n";
      return 2;
    }
  }
  std::vector<std::string> notices;
  const auto error = args.startDevice(&notices);
  for (const std::string& notice : notices) std::cerr << program << ": " << notice << "\n";
  if (error) {
    std::cerr << program << ": " << *error << "\n";
    return 2;
  }

  // The process entry: the app's bundle and services, then the launch.
  registerAppStoryboards();
  installUpdateMachinery();
  launchApp();

  // A person at the terminal chooses the map's pins by the places they stand for.
  platform::setMapPinNames({&PlacePins::namesOfPins, &PlacePins::pinOfPlace, &PlacePins::index});
  // After each command the app settles (platform/device/AnswerRule.h). A scripted run (manual
  // clock) waits for the app's work off the main thread: the shared operation queue's operations
  // (the patch, the queries, the lists' builds, the serial queues on it), the other queues',
  // transfers, their deliveries and the copy-in loop; all of these are activities
  // (WorkerActivity.h) from their start to their end. It waits up to the work limit
  // (--work-limit, half a minute unless told otherwise) in all for one answer, so that what a
  // script sees does not depend on how fast they ran; work still going on then is not waited
  // for again by later answers. A person's answer waits, at most a moment, for the work a screen
  // waits for (ScreenWork.h); the rest goes on and shows in a later answer.
  platform::BackgroundWork background;
  background.waitForAll = platform::isManualClock();
  background.waitUntilFinished = [](double seconds, const std::set<uint64_t>& passedOver) {
    return platform::waitUntilActivitiesSettle(seconds, passedOver);
  };
  background.underWay = [] { return platform::activitiesUnderWay(); };
  background.scriptWorkLimit = args.workLimit;
  background.answerWork = {
      {std::string(ScreenWork::kSearch), "the search's results"},
      {std::string(ScreenWork::kPlaces), "the list of places"},
      {std::string(ScreenWork::kOffers), "the list of offers"},
      {std::string(ScreenWork::kPicture), "pictures", false},
      {std::string(ScreenWork::kMapPins), "the map's pins"},
  };
  platform::CommandSession session(std::move(background));
  signals.onFirst([&session](int) { session.requestEnd(); });
  const bool atTerminal = !args.script && isatty(STDIN_FILENO) != 0;
  session.start(std::cout, atTerminal);
  int status = 0;
  if (args.script) {
    status = session.runScript(script, std::cout) > 0 ? 1 : 0;
  } else {
    // The typed lines are read from the descriptor itself, so that a signal ends the wait for
    // the next one.
    platform::DescriptorLines typed(STDIN_FILENO);
    session.runInteractive(typed, std::cout, atTerminal);
  }
  std::cout.flush();
  // The session is over and the process ends. First the app ends: its work in the background (a
  // transfer, a guide being installed, a patch being applied, a side index being built, the place
  // table being read, the copy-in's attempts) stops at its next safe point instead of holding the
  // end back, and every worker is waited for (AppEnding.h). Only then does the process's clean-up
  // destroy what they use.
  AppEnding::end();
  if (args.tally) {
    const platform::EngineTally tally = platform::engineTally();
    std::cerr << "tally: " << tally.steps << " engine steps, " << tally.rows << " rows\n";
  }
  // Ended by a signal: said, and told to the parent by the status a shell gives (128 + N).
  if (const int signal = signals.received(); signal != 0) {
    std::cerr << program << ": ended by " << platform::EndSignals::name(signal) << "\n";
    return 128 + signal;
  }
  return status;
}
