// A program the publishing tests start to do a publisher's work and to end itself at a chosen
// step of its file work (platform/foundation/FileSteps.h), in one of two ways:
//   publish_kill_child GUIDE FOLDER BASE_URL STEP [PATCH]...
// publishes an update folder as `zarbuto-guide publish` does once its checks have passed (the
// same library call) and, at step STEP > 0, ends with SIGKILL before the step is taken, after
// writing "cut N WHAT PATH" to standard error. The guide key and the archive password are the
// deployment settings (ZARBUTO_GUIDE_KEY, ZARBUTO_PATCH_ARCHIVE_PASSWORD).
//   publish_kill_child --tool SIGNAL STEP FORM [ARGUMENT]...
// runs `zarbuto-guide FORM ARGUMENT...` (the program's own code, set up as the program sets up
// its process) and, at step STEP > 0, sends itself SIGNAL (a number: SIGINT, SIGTERM, SIGKILL…)
// before the step is taken, after writing "cut N WHAT PATH" to standard error; the step waits
// then, so the signal ends the run there, as it ends the program (between the moves of a
// publish, where the run holds the signal, the step waits until the signal has come, and the run
// puts back what moved before it ends; a signal the process inherited as ignored lets the run go
// on). Its status is the program's.
// In both ways, STEP 0 runs to the end and prints "steps N" (N the steps taken) on standard
// output and each step on standard error.
//   publish_kill_child --tool-before-move COMMAND FORM [ARGUMENT]...
// runs `zarbuto-guide FORM ARGUMENT...` as above and, before each "move" step (a file about to
// take its place, or to be put back), runs `/bin/sh -c COMMAND sh PATH` with the path the file
// goes to, and waits for it: what another program does to that path at the worst moment.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "guide/ScratchFolder.h"
#include "guide/ToolForms.h"
#include "platform/foundation/FileSteps.h"

namespace {

// Counts the steps and ends the process with `signal` at the step `cutAt` (none for 0).
void cutAt(long step, int signal, long& steps) {
  platform::setFileStepHook([&steps, step, signal](std::string_view what, const std::string& path,
                                                   const std::string& from) {
    ++steps;
    const std::string line = "cut " + std::to_string(steps) + " " + std::string(what) + " " + path +
                             (from.empty() ? "" : " from " + from) + "\n";
    if (steps == step) {
      if (::write(STDERR_FILENO, line.data(), line.size()) < 0) std::_Exit(4);
      ::kill(::getpid(), signal);
      // A signal the process inherited as ignored stays so: the run goes on.
      struct sigaction inherited {};
      if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) return;
      // While files take their places the run holds the signal (ScratchFolder.h's SignalsHeld):
      // once it has come, the run goes on to put back what moved, then ends by it.
      if (signal != SIGKILL && guide::SignalsHeld::active()) {
        while (!guide::SignalsHeld::interrupted()) ::usleep(1000);
        return;
      }
      for (;;) ::pause();  // until the signal ends the process
    }
    if (step == 0) std::cerr << line.substr(4);
  });
}

}  // namespace

int main(int argc, char** argv) {
  long steps = 0;
  if (argc >= 4 && std::string(argv[1]) == "--tool-before-move") {
    guide::prepareToolProcess();
    const std::string command = argv[2];
    platform::setFileStepHook(
        [&command](std::string_view what, const std::string& path, const std::string&) {
          if (what != "move") return;
          const pid_t child = ::fork();
          if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(),
                    static_cast<char*>(nullptr));
            std::_Exit(127);
          }
          int status = 0;
          if (child > 0) ::waitpid(child, &status, 0);
        });
    std::vector<char*> args = {argv[0]};
    args.insert(args.end(), argv + 3, argv + argc);
    args.push_back(nullptr);
    return guide::runTool(static_cast<int>(args.size() - 1), args.data());
  }
  if (argc >= 5 && std::string(argv[1]) == "--tool") {
    guide::prepareToolProcess();
    const long step = std::atol(argv[3]);
    cutAt(step, std::atoi(argv[2]), steps);
    // The form's arguments as the program gets them: argv[1] is the form.
    std::vector<char*> args = {argv[0]};
    args.insert(args.end(), argv + 4, argv + argc);
    args.push_back(nullptr);
    const int status = guide::runTool(static_cast<int>(args.size() - 1), args.data());
    if (step == 0) std::cout << "steps " << steps << "\n";
    return status;
  }
  if (argc < 5) return 2;
  const long killAt = std::atol(argv[4]);
  cutAt(killAt, SIGKILL, steps);
  const std::vector<std::string> patches(argv + 5, argv + argc);
  std::string error;
  if (!guide::publishUpdateFolder(argv[1], argv[2], argv[3], patches, std::nullopt, std::nullopt,
                                  nullptr, &error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (killAt == 0) std::cout << "steps " << steps << "\n";
  return 0;
}
