/*
 * Turns the command line into ProgramArguments and then starts the device from them. read walks
 * the arguments once, takes a flag's value from the next argument and stops at the first error.
 * Device flags are only gathered in order, with --device-language renamed to --language.
 * startDevice sets the container home and checks that it is a folder. It then loads the settings
 * file and applies the gathered flags over it before it makes or probes the home, and last it
 * chooses the clock and random source and installs the settings.
 */
#include "platform/device/ProgramArguments.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/DeviceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NumberReading.h"
#include "platform/foundation/Random.h"

namespace platform {

namespace {

// The seed of every script run's random engine; since it is fixed, the draws repeat from one run
// to the next.
constexpr uint32_t kScriptSeed = 20170301;

// Device flags that take a value after them.
bool takesValue(const std::string& flag) {
  return flag == "--model" || flag == "--carrier" || flag == "--location" || flag == "--screen" ||
         flag == "--language";
}

// Also accepts the flags that stand alone; --device-language is not among them, so read checks for
// it separately.
bool isDeviceFlag(const std::string& flag) {
  return takesValue(flag) || flag == "--no-carrier" || flag == "--sms" || flag == "--no-sms" ||
         flag == "--no-location";
}

// A home that exists must be a folder.
std::optional<std::string> checkHomeIsFolder(const std::string& home) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // With an error code, status does not throw; a missing path gives a status that exists rejects,
  // so a missing home passes this check.
  const fs::file_status status = fs::status(home, ec);
  if (fs::exists(status) && !fs::is_directory(status))
    return "the data container " + home + " is not a folder";
  return std::nullopt;
}

// Makes the home folder when it is missing and checks that it can be written; an error stops
// the start.
std::optional<std::string> prepareHome(const std::string& home, std::vector<std::string>* notices) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::status(home, ec))) {
    // create_directories also returns false when the folder turned up meanwhile, and then leaves
    // ec clear; only a set ec counts as a failure.
    if (!fs::create_directories(home, ec) && ec)
      return "cannot make the data container folder " + home + ": " + ec.message();
    if (notices) notices->push_back("made the data container folder " + home);
  }
  std::string probe = home + "/.write-check-XXXXXX";
  // mkstemp replaces the six X's in place with a unique name and creates that file, so the probe
  // never overwrites an existing file.
  const int fd = mkstemp(probe.data());
  if (fd < 0) {
    if (notices) {
      notices->push_back("the data container " + home + " cannot be written (" +
                         std::strerror(errno) +
                         "): settings, lists and guides the app stores will not be kept");
    }
    // An unwritable home gives only a notice, and the start goes on.
    return std::nullopt;
  }
  close(fd);
  // A failed removal of the probe is ignored through ec.
  fs::remove(probe, ec);
  return std::nullopt;
}

}  // namespace

std::variant<ProgramArguments, std::string> ProgramArguments::read(
    const std::vector<std::string>& args) {
  ProgramArguments out;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    // A flag that needs a value checks this before it reads args[i + 1].
    const bool hasValue = i + 1 < args.size();
    if (flag == "--help" || flag == "-h") {
      out.help = true;
    } else if (flag == "--tally") {
      out.tally = true;
    } else if (flag == "--home" || flag == "--script") {
      // --home and --script share this check; the conditional below picks the member, and script
      // is emplaced only when it is chosen.
      if (!hasValue || args[i + 1].empty()) return flag + " needs a path";
      (flag == "--home" ? out.home : out.script.emplace()) = args[++i];
    } else if (flag == "--work-limit") {
      if (!hasValue) return flag + " needs a number of seconds";
      const std::optional<double> seconds = readNumber(args[++i]);
      // Written as a negated range test so that a NaN, for which every comparison is false, is
      // refused as well.
      if (!seconds || !(*seconds > 0 && *seconds <= kMaxWorkLimit)) {
        // For example, "--work-limit 0" gives: --work-limit takes a number of seconds more than 0
        // and at most 3600, not "0".
        return flag + " takes a number of seconds more than 0 and at most " +
               std::to_string(static_cast<int>(kMaxWorkLimit)) + ", not \"" + args[i] + "\"";
      }
      out.workLimit = *seconds;
    } else if (isDeviceFlag(flag) || flag == "--device-language") {
      // The flag is renamed before it is stored, so applyDeviceFlags only sees --language and
      // takesValue knows that a value follows.
      if (flag == "--device-language") flag = "--language";
      out.deviceFlags.push_back(flag);
      if (takesValue(flag)) {
        if (!hasValue) return args[i] + " needs a value";
        out.deviceFlags.push_back(args[++i]);
      }
    } else {
      return "unknown argument " + flag;
    }
  }
  return out;
}

std::optional<std::string> ProgramArguments::startDevice(std::vector<std::string>* notices) const {
  try {
    // A runtime_error from setContainerHome becomes the start's error message.
    setContainerHome(home);
  } catch (const std::runtime_error& error) {
    return std::string(error.what());
  }
  // Everything is checked before anything is made: a bad flag leaves no new folder behind.
  if (auto error = checkHomeIsFolder(containerHome())) return error;
  DeviceSettings settings;
  if (auto error = loadDeviceSettingsFile(deviceSettingsPath(), settings)) return error;
  std::vector<std::string> flags = deviceFlags;
  // applyDeviceFlags gets a copy because whatever it leaves in it counts as unknown, and the first
  // leftover flag ends the start.
  if (auto error = applyDeviceFlags(flags, settings)) return error;
  if (!flags.empty()) return "unknown argument " + flags.front();
  if (auto error = prepareHome(containerHome(), notices)) return error;
  if (script) {
    // A script runs the same every time: the clock moves only with its commands, and random
    // draws (the order of the fortunes, for one) come from a fixed seed.
    useManualClock();
    auto engine = std::make_shared<std::mt19937>(kScriptSeed);
    // The lambda's copies share one engine and one mutex, so every draw follows a single sequence
    // and draws from several threads do not interleave.
    auto lock = std::make_shared<std::mutex>();
    setRandomSource([engine, lock](uint32_t upper) -> uint32_t {
      // upper is exclusive: upper 6 draws from 0 to 5, while upper - 1 would wrap for 0, so 0
      // answers 0.
      if (upper == 0) return 0;
      std::lock_guard guard(*lock);
      return std::uniform_int_distribution<uint32_t>(0, upper - 1)(*engine);
    });
  } else {
    useRealClock();
  }
  // This runs only after every earlier step has succeeded.
  installDeviceSettings(settings);
  return std::nullopt;
}

std::string ProgramArguments::usage(const std::string& program) {
  // The 3600 in this text is written out and not read from kMaxWorkLimit, so a change to that
  // constant does not reach it.
  return "usage: " + program +
         " [--home DIR] [--script FILE] [--work-limit SECONDS] [--tally] [device flags]\n"
         "Starts the phone with its data container in DIR (default: the XDG data folder\n"
         "zarbuto), launches the app, prints the screen, then reads commands one a line from\n"
         "FILE or the terminal and prints the screen after each. A script runs on a clock that\n"
         "only its commands move, so the same script prints the same screens; its exit code is\n"
         "1 when a command failed. Each of its answers waits for the app's work in the\n"
         "background, but no longer than SECONDS of real time (default 30, at most 3600); work\n"
         "still going on then is named at the end of the answer and not waited for again.\n"
         "With --tally, the program's last line on the standard error says what the guide's\n"
         "engine did for the app: \"tally: N engine steps, M rows\" (counts, the same on any\n"
         "machine).\n"
         "Put a guide file (zarbuto-YYYYMMDD.db) into DIR/Documents to give the app its data.\n"
         "Device settings come from DIR/Library/device.json and these flags:\n" +
         deviceFlagsHelp() + "  --device-language CODE  the same as --language CODE\n" +
         CommandInterpreter::help() + "\n";
}

}  // namespace platform
