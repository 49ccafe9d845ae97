// What a child of the kill tests leaves as evidence of the step it was cut at, and how the test
// reads it back.
//
// Right before it ends itself at step N, the child writes one line to standard error:
//   "cut N WHAT" TAB PATH TAB STATE [TAB FROM TAB STATE]
// WHAT and PATH are the step's (FileSteps.h), FROM the source of a move or a copy, and each STATE
// the file's state at that moment (fileState). Nothing changes a file of the container after
// that line: the step is not taken, and later steps of other threads wait until the end. So the
// test finds each named file in the state the line gives, and what the step would have done
// (a file written, removed, moved) is visibly not done.
// Thread contract: pure functions; any thread.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kill_evidence {

// "absent", "folder", or "file SIZE HASH MODE": the size in bytes, the FNV-1a hash of the bytes
// and the permission bits in octal.
inline std::string fileState(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "absent";
  if (S_ISDIR(info.st_mode)) return "folder";
  std::ifstream in(path, std::ios::binary);
  uint64_t hash = 1469598103934665603ull;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
  }
  char text[96];
  std::snprintf(text, sizeof text, "file %lld %016llx %o", static_cast<long long>(info.st_size),
                static_cast<unsigned long long>(hash), unsigned(info.st_mode & 07777));
  return text;
}

// The line the child writes at its cut.
inline std::string cutLine(long step, std::string_view what, const std::string& path,
                           const std::string& from) {
  std::string line = "cut " + std::to_string(step) + " " + std::string(what) + "\t" + path + "\t" +
                     fileState(path);
  if (!from.empty()) line += "\t" + from + "\t" + fileState(from);
  return line + "\n";
}

struct Cut {
  long step = 0;
  std::string what;
  std::string path;
  std::string pathState;
  std::string from;  // empty unless a move or a copy
  std::string fromState;
};

// The cut line among the child's standard error; nothing when there is none.
inline std::optional<Cut> findCut(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("cut ")) continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (fields.size() != 3 && fields.size() != 5) return std::nullopt;
    Cut cut;
    std::istringstream head(fields[0]);
    std::string word;
    head >> word >> cut.step >> cut.what;
    cut.path = fields[1];
    cut.pathState = fields[2];
    if (fields.size() == 5) {
      cut.from = fields[3];
      cut.fromState = fields[4];
    }
    return cut;
  }
  return std::nullopt;
}

}  // namespace kill_evidence
