// The command line of the device program and the device it starts.
//
//   zarbuto [--home DIR] [--script FILE] [--work-limit SECONDS] [--tally] [device flags]
// --home names the data container (default: the XDG data folder, Container.h); --script reads
// the commands from FILE instead of the terminal and runs on the manual clock; --work-limit sets
// how long, in real seconds, a script's answer waits at most for the app's background work
// (AnswerRule.h; 30 unless given, more than 0 and at most kMaxWorkLimit); --tally has the
// program say, as it ends, what the engine did for the app (EngineTally.h); the device flags
// are those of DeviceSettings.h, plus --device-language CODE, the same as --language CODE.
// startDevice() then makes the device: the container's home, the settings of its
// Library/device.json with the flags over them, and the clock (manual for a script, real for
// the terminal; a script also draws its random numbers from a fixed seed). The home must be a
// folder: a path naming anything else stops the start. Once the device file and the flags have
// been read without an error, a folder that does not exist is made (with a notice saying so);
// one that cannot be written gives a notice at once, since nothing the app stores (settings,
// guides) would be kept.
// Thread contract: startDevice on the main thread, before the app launches.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/device/AnswerRule.h"

namespace platform {

struct ProgramArguments {
  std::string home;                   // "" for the default container
  std::optional<std::string> script;  // the script file
  bool help = false;
  bool tally = false;  // --tally: the engine's figures on the standard error at the end
  std::vector<std::string> deviceFlags;             // for applyDeviceFlags, in order
  double workLimit = AnswerRule::kScriptWorkLimit;  // real seconds

  // The largest work limit taken (an hour).
  static constexpr double kMaxWorkLimit = 3600;

  // Reads the arguments after the program's name; an error message for an unknown or
  // incomplete one.
  static std::variant<ProgramArguments, std::string> read(const std::vector<std::string>& args);

  // Sets up the device as described above; the error message of a home that is not a folder,
  // a bad device.json or flag. Lines for the person (the home made, the home not writable) are
  // added to `notices` when given.
  std::optional<std::string> startDevice(std::vector<std::string>* notices = nullptr) const;

  // The usage text, with `program` as the program's name.
  static std::string usage(const std::string& program);
};

}  // namespace platform
