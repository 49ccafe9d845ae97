// The arguments of a zarbuto-guide form and the files they name, checked before anything is
// written.
//
// A form's arguments are positional ones and "--name value" options (flags take no value). A
// file the form reads must be a file (not missing, not a folder); a secret file (a key or a
// password) must hold its secret on its first line; an output must not be one of the inputs,
// nor anything else than a regular file; a number must be in its range.
// Each check that fails throws: a UsageError for arguments that do not make a form, a Refusal
// for a file or date the form will not take; each says what was wrong and which file.
// Thread contract: values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace guide {

struct UsageError {
  std::string message;
};

struct Refusal {
  std::string message;
};

class Arguments final {
 public:
  // The arguments after the form's name (argv[2] on); `flags` are the options without a value.
  // An option that ends them without its value is said by allowOnly (an unknown option as
  // unknown) or positional.
  Arguments(int argc, char** argv, const std::vector<std::string>& flags);

  // The positional arguments; a UsageError unless there are `expected` of them, or when an
  // option lacks its value.
  const std::vector<std::string>& positional(size_t expected) const;
  std::vector<std::string> all(const std::string& name) const;
  // The value of an option that takes one; a UsageError when it is given more than once (a
  // second value would silently override the first).
  std::optional<std::string> one(const std::string& name) const;
  bool has(const std::string& name) const { return !all(name).empty(); }
  // A UsageError for an option not among `names`, then for an option without its value, then
  // for options that exclude each other ("--plain and --key-file exclude each other": a key for
  // a plain file).
  void allowOnly(const std::vector<std::string>& names) const;

 private:
  std::optional<std::string> missingValue_;  // the first option given without its value
  std::vector<std::string> positional_;
  std::vector<std::pair<std::string, std::string>> options_;
};

// `path` itself, when a regular file is there; otherwise a Refusal naming it as `what` ("the
// patch file"): nothing there, a folder, or something else than a regular file (a FIFO, a
// device, a socket), or a file that cannot be opened. Checked as InputFile.h checks it, without
// waiting on it.
const std::string& inputFile(const std::string& path, const std::string& what);

// The whole text of the input file at `path` (checked as inputFile checks it), read through the
// descriptor that was checked; a Refusal naming it as `what` when it cannot be read.
std::string inputText(const std::string& path, const std::string& what);

// The first line of a secret file (without a line break), named as `what` ("key file"), read as
// inputText reads; a Refusal when it is no regular file or that line is empty (an empty key
// would write a plain guide).
std::string secretFrom(const std::string& path, const std::string& what);

// The guide key the form's options give: empty for --plain, the first line of --key-file, or
// nothing (the deployment setting).
std::optional<std::string> keyFrom(const Arguments& args);
// The archive password: the first line of --password-file, or nothing (the deployment setting).
std::optional<std::string> passwordFrom(const Arguments& args);
// The key files and password files the options name (inputs not to be written over).
std::vector<std::string> secretFiles(const Arguments& args);

// A Refusal when the file at `output` is one of `inputs` (the same file by identity).
void refuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs);
// A Refusal when something else than a regular file (or a link to one) is at `output`
// (OutputFile.h's outputFault).
void refuseSpecialOutput(const std::string& output);

// The whole number `text` (ASCII digits only) when it is at most `most`; otherwise a UsageError
// naming it as `what` and its range ("N must be a whole number from 0 to 1000000: 4294967297").
uint64_t wholeNumber(const std::string& text, const std::string& what, uint64_t most);

}  // namespace guide
