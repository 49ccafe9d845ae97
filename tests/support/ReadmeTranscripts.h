// The README's transcripts, read for the end-to-end tests that run them: the fenced blocks of a
// section, and in a block the commands a person types ("> COMMAND" lines) with the lines the
// README shows after each (trimmed; "…" and blank lines, which stand for lines left out, are not
// among them). Lines before a block's first command (a shell command, the launch screen) belong
// to no command.
// Header-only. Thread contract: any thread.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/BuildPaths.h"

namespace test {

struct TranscriptStep {
  std::string command;
  std::vector<std::string> shown;
};

inline std::string readmeText() {
  std::ifstream in(sourceDir() + "/README.md", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string trimmedLine(std::string_view line) {
  const size_t start = line.find_first_not_of(' ');
  return start == std::string_view::npos ? "" : std::string(line.substr(start));
}

// The fenced blocks of the README's section that starts with the heading line `heading`, up to
// the next heading (of any level).
inline std::vector<std::string> readmeBlocks(const std::string& heading) {
  const std::string readme = readmeText();
  const size_t start = readme.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  const size_t end = readme.find("\n#", start + 1);
  std::istringstream section(readme.substr(start, end - start));
  std::vector<std::string> blocks;
  std::string line;
  std::optional<std::string> block;
  while (std::getline(section, line)) {
    if (line.starts_with("```")) {
      if (block) blocks.push_back(*block);
      block = block ? std::nullopt : std::optional<std::string>("");
    } else if (block) {
      *block += line + "\n";
    }
  }
  return blocks;
}

// The commands of a block, each with the lines shown after it.
inline std::vector<TranscriptStep> transcriptSteps(const std::string& block) {
  std::vector<TranscriptStep> steps;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("> ")) {
      steps.push_back({line.substr(2), {}});
    } else if (!steps.empty() && trimmedLine(line) != "…" && !trimmedLine(line).empty()) {
      steps.back().shown.push_back(trimmedLine(line));
    }
  }
  return steps;
}

}  // namespace test
