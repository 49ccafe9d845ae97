// Whether a standard reader that no one here wrote, Python's plistlib, reads a property-list
// file as the values the test expects: python3 loads the file and compares what it read with
// the expected value, written as a Python expression (texts and data as their bytes in hex, so
// that no character is taken on trust by either side). It answers "same", or what it read.
// And files as a standard writer makes them: plistlib writes a value that Python code makes
// (for values too large to spell out, such as one text under many keys, which plistlib writes
// once and shares).
// Thread contract: the test's thread; runs python3 (which the tests need for their web server).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"
#include "support/ProgramRun.h"

namespace test {

// `value` as a Python expression plistlib's reading of it compares equal to. REQUIRES: no NaN.
inline std::string pythonExpression(const platform::PlistValue& value) {
  using platform::PlistType;
  auto hex = [](std::string_view bytes) {
    std::string out;
    char pair[3];
    for (char c : bytes) {
      std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
      out += pair;
    }
    return out;
  };
  switch (value.type()) {
    case PlistType::kBool:
      return value.asBool() ? "True" : "False";
    case PlistType::kInteger:
      return std::to_string(value.asInt());
    case PlistType::kReal: {
      char text[64];
      std::snprintf(text, sizeof text, "float.fromhex('%a')", value.asDouble());
      return text;
    }
    case PlistType::kString:
      return "bytes.fromhex('" + hex(value.asString()) + "').decode('utf-8')";
    case PlistType::kDate:
      return "(datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=" +
             std::to_string(
                 static_cast<long long>(std::floor(value.asDate().timeIntervalSince1970))) +
             "))";
    case PlistType::kData: {
      const platform::PlistData& data = value.asData();
      return "bytes.fromhex('" +
             hex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) + "')";
    }
    case PlistType::kArray: {
      std::string out = "[";
      for (const platform::PlistValue& item : value.asArray()) out += pythonExpression(item) + ",";
      return out + "]";
    }
    case PlistType::kDictionary: {
      std::string out = "{";
      for (const auto& [key, item] : value.asDictionary()) {
        out += pythonExpression(platform::PlistValue(key)) + ":" + pythonExpression(item) + ",";
      }
      return out + "}";
    }
  }
  return "None";
}

// What plistlib makes of the file at `path`, compared with `expected`: "same" when it reads the
// file as exactly these values, else what it read (or why it could not).
inline std::string pythonReading(const std::string& path, const platform::PlistValue& expected) {
  ProgramRun run;
  run.path = "/bin/sh";
  run.args = {"-c", "exec python3 - " + shellQuoted(path)};
  run.input =
      "import datetime, plistlib, sys\n"
      "def same(a, b):\n"  // equal, and of the same kinds (True is no 1, 3.0 no 3)
      "    if type(a) is not type(b):\n"
      "        return False\n"
      "    if isinstance(a, dict):\n"
      "        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)\n"
      "    if isinstance(a, list):\n"
      "        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))\n"
      "    return a == b\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "    value = plistlib.load(f)\n"
      "expected = " +
      pythonExpression(expected) +
      "\n"
      "print('same' if same(value, expected) else ascii(value))\n";
  const ProgramResult result = runProgram(run);
  if (result.exitCode != 0) return "python3 failed: " + result.err;
  std::string answer = result.out;
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

// Runs Python code (with plistlib, datetime and sys imported, and the file's path as `path`) that
// reads or writes property lists; its output (or why it failed).
inline std::string runPythonPlist(const std::string& path, const std::string& code) {
  ProgramRun run;
  run.path = "/bin/sh";
  run.args = {"-c", "exec python3 - " + shellQuoted(path)};
  run.input = "import datetime, plistlib, sys\npath = sys.argv[1]\n" + code;
  const ProgramResult result = runProgram(run);
  if (result.exitCode != 0) return "python3 failed: " + result.err;
  std::string answer = result.out;
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

// Writes at `path`, with plistlib in the binary form, the value that Python code `value`
// evaluates to. True when python3 wrote it.
inline bool pythonWriting(const std::string& path, const std::string& value) {
  return runPythonPlist(path,
                        "with open(path, 'wb') as f:\n"
                        "    plistlib.dump(" +
                            value +
                            ", f, fmt=plistlib.FMT_BINARY, sort_keys=False)\n"
                            "print('written')\n") == "written";
}

}  // namespace test
