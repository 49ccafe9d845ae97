#include "guide/ToolArguments.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "guide/GuideFiles.h"
#include "guide/OutputFile.h"

namespace guide {

namespace fs = std::filesystem;

Arguments::Arguments(int argc, char** argv, const std::vector<std::string>& flags) {
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      positional_.push_back(arg);
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      options_.push_back({arg, ""});
    } else if (i + 1 < argc) {
      options_.push_back({arg, argv[++i]});
    } else if (!missingValue_) {
      // Said once the form's options are known: an option the form does not take is said so.
      missingValue_ = arg;
    }
  }
}

const std::vector<std::string>& Arguments::positional(size_t expected) const {
  if (missingValue_) throw UsageError{"missing value for " + *missingValue_};
  if (positional_.size() != expected) throw UsageError{"wrong number of arguments"};
  return positional_;
}

std::vector<std::string> Arguments::all(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : options_) {
    if (key == name) values.push_back(value);
  }
  return values;
}

std::optional<std::string> Arguments::one(const std::string& name) const {
  const auto values = all(name);
  if (values.empty()) return std::nullopt;
  return values.back();
}

void Arguments::allowOnly(const std::vector<std::string>& names) const {
  for (const auto& [key, value] : options_) {
    if (std::find(names.begin(), names.end(), key) == names.end()) {
      throw UsageError{"unknown option " + key};
    }
  }
  if (missingValue_ && std::find(names.begin(), names.end(), *missingValue_) == names.end()) {
    throw UsageError{"unknown option " + *missingValue_};
  }
  if (missingValue_) throw UsageError{"missing value for " + *missingValue_};
}

const std::string& inputFile(const std::string& path, const std::string& what) {
  std::error_code failure;
  const fs::file_status status = fs::status(path, failure);
  if (failure && failure != std::errc::no_such_file_or_directory &&
      failure != std::errc::not_a_directory) {
    throw Refusal{"cannot read the " + what + " " + path + ": " + failure.message()};
  }
  if (!fs::exists(status)) throw Refusal{"no " + what + " at " + path};
  if (fs::is_directory(status))
    throw Refusal{"the " + what + " " + path + " is a folder, not a file"};
  if (!fs::is_regular_file(status)) throw Refusal{"the " + what + " " + path + " is not a file"};
  return path;
}

std::string secretFrom(const std::string& path, const std::string& what) {
  std::ifstream in(inputFile(path, what));
  if (!in) throw Refusal{"cannot read the " + what + " " + path};
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw Refusal{"the " + what + " " + path + " is empty: its first line is read"};
  return line;
}

std::optional<std::string> keyFrom(const Arguments& args) {
  if (args.has("--plain")) return std::string();
  if (const auto file = args.one("--key-file")) return secretFrom(*file, "key file");
  return std::nullopt;
}

std::optional<std::string> passwordFrom(const Arguments& args) {
  if (const auto file = args.one("--password-file")) return secretFrom(*file, "password file");
  return std::nullopt;
}

std::vector<std::string> secretFiles(const Arguments& args) {
  std::vector<std::string> files = args.all("--key-file");
  for (const std::string& file : args.all("--password-file")) files.push_back(file);
  return files;
}

void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
  if (const std::optional<std::string> input = inputAt(output, inputs)) {
    throw Refusal{"the output " + output + " is the input " + *input +
                  " (the same file): nothing is written"};
  }
}

void refuseSpecialOutput(const std::string& output) {
  if (const std::optional<std::string> fault = outputFault(output)) throw Refusal{*fault};
}

uint64_t wholeNumber(const std::string& text, const std::string& what, uint64_t most) {
  uint64_t value = 0;
  bool inRange = !text.empty();
  for (char c : text) {
    const auto digit = static_cast<uint64_t>(c - '0');
    if (c < '0' || c > '9' || digit > most || value > (most - digit) / 10) {
      inRange = false;
      break;
    }
    value = value * 10 + digit;
  }
  if (!inRange) {
    throw UsageError{what + " must be a whole number from 0 to " + std::to_string(most) + ": " +
                     text};
  }
  return value;
}

}  // namespace guide
