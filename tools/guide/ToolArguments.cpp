/*
 * Turns a form's command line into positional arguments and option/value pairs, reads input and
 * secret files, refuses unsuitable outputs and parses bounded numbers. The Arguments constructor
 * only records what it sees. allowOnly, positional and one report the problems later, so a form
 * calls allowOnly before positional: an unknown trailing option is then said as unknown, not as
 * lacking a value. readInput reads files a piece at a time through InputFile, which inputText and
 * secretFrom both use.
 */
#include "guide/ToolArguments.h"

#include <algorithm>
#include <filesystem>

#include "guide/GuideFiles.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"

namespace guide {

namespace {

// How much of an input is read at a time.
constexpr size_t kInputPiece = size_t{1} << 20;

// Options that no form takes together: --plain writes or reads a file without a key, which
// --key-file gives.
const std::pair<std::string, std::string> kExclusiveOptions[] = {{"--plain", "--key-file"}};

}  // namespace

Arguments::Arguments(int argc, char** argv, const std::vector<std::string>& flags) {
  // argv[0] is the program and argv[1] the form's name, so the form's own arguments start at index
  // 2.
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      positional_.push_back(arg);
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
      // A flag is stored with an empty value; has() and all() still see it.
      options_.push_back({arg, ""});
    } else if (i + 1 < argc) {
      // Any other "--" option takes the next argument as its value, even one starting with "--":
      // "--key-file --plain" gives --key-file the value "--plain".
      options_.push_back({arg, argv[++i]});
    } else if (!missingValue_) {
      // Said once the form's options are known: an option the form does not take is said so.
      missingValue_ = arg;
    }
  }
}

const std::vector<std::string>& Arguments::positional(size_t expected) const {
  // A missing value is reported before the count, since the dangling option may stand where a
  // positional argument was meant.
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
  if (values.size() > 1) throw UsageError{name + " is given more than once: it takes one value"};
  return values.front();
}

void Arguments::allowOnly(const std::vector<std::string>& names) const {
  for (const auto& [key, value] : options_) {
    if (std::find(names.begin(), names.end(), key) == names.end()) {
      throw UsageError{"unknown option " + key};
    }
  }
  // The dangling option is checked against the known names first, so "--bogus" at the end reads as
  // unknown rather than as missing its value.
  if (missingValue_ && std::find(names.begin(), names.end(), *missingValue_) == names.end()) {
    throw UsageError{"unknown option " + *missingValue_};
  }
  if (missingValue_) throw UsageError{"missing value for " + *missingValue_};
  for (const auto& [one, other] : kExclusiveOptions) {
    if (has(one) && has(other)) throw UsageError{one + " and " + other + " exclude each other"};
  }
}

const std::string& inputFile(const std::string& path, const std::string& what) {
  const InputFile file(path, what);
  if (!file.ok()) throw Refusal{file.fault()};
  // The caller's own reference is returned, so a check can sit inside an expression such as
  // patchDates(inputFile(p, ...)).
  return path;
}

namespace {

// The text of the input file at `path` from its start, read a piece at a time through the
// descriptor that was checked: to its end (whatever its size was when opened), or only to the
// end of its first line (without the line break).
std::string readInput(const std::string& path, const std::string& what, bool firstLine) {
  const InputFile file(path, what);
  if (!file.ok()) throw Refusal{file.fault()};
  std::string text;
  std::string reason;
  // Each read starts at the offset already gathered, text.size(). When read gives no piece, the
  // loop ends and the throw below reports its reason.
  for (std::optional<std::string> piece; (piece = file.read(text.size(), kInputPiece, reason));) {
    text += *piece;
    if (const size_t end =
            firstLine ? text.find('\n', text.size() - piece->size()) : std::string::npos;
        end != std::string::npos) {
      text.resize(end);
      return text;
    }
    // A piece shorter than kInputPiece is taken as the end of the file.
    if (piece->size() < kInputPiece) return text;
  }
  throw Refusal{"cannot read the " + what + " " + path + ": " + reason};
}

}  // namespace

std::string inputText(const std::string& path, const std::string& what) {
  return readInput(path, what, false);
}

std::string secretFrom(const std::string& path, const std::string& what) {
  std::string line = readInput(path, what, true);
  // A CRLF line break leaves a trailing '\r', which is dropped before the empty check.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw Refusal{"the " + what + " " + path + " is empty: its first line is read"};
  return line;
}

std::optional<std::string> keyFrom(const Arguments& args) {
  // An empty string, not nullopt: nullopt means no key option was given, while --plain asks for no
  // key.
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
    // The check `digit > most` keeps `most - digit` from wrapping. The second test keeps
    // value*10+digit within most. For most=1000000 and "1000001", at the last digit value=100000 >
    // 999999/10=99999, so it is refused.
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
