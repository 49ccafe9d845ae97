#include "platform/device/LineSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

using platform::DescriptorLines;
using platform::LineSource;
using platform::StreamLines;

std::vector<std::string> allLines(LineSource& source) {
  std::vector<std::string> lines;
  std::string line;
  while (source.next(line)) lines.push_back(line);
  return lines;
}

// Both sources read the same lines as std::getline does, the last one without its "\n" too, and
// a line as long as the input.
TEST(LineSourceTest, BothSourcesReadLinesAsGetlineDoes) {
  const std::string longLine(200'000, 'x');
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"tap Places\nquit\n", {"tap Places", "quit"}},
      {"tap Places\nquit", {"tap Places", "quit"}},
      {"\n\n", {"", ""}},
      {"screen\r\n", {"screen\r"}},
      {longLine + "\nscreen", {longLine, "screen"}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    std::istringstream stream(c.input);
    StreamLines streamed(stream);
    EXPECT_EQ(allLines(streamed), c.lines);
    EXPECT_TRUE(streamed.ended());
    const std::string path = dir.file("input");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.input;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    DescriptorLines read(fd);
    EXPECT_EQ(allLines(read), c.lines);
    EXPECT_TRUE(read.ended());
    close(fd);
  }
}

// stop() ends a wait for a line that no one types, from another thread, whenever it comes; the
// lines typed before it were read.
TEST(LineSourceTest, StopEndsTheWaitForTheNextLine) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ASSERT_EQ(write(fds[1], "screen\n", 7), 7);
  DescriptorLines lines(fds[0]);
  std::string line;
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "screen");
  std::thread stopper([&] { lines.stop(); });
  EXPECT_FALSE(lines.next(line));
  stopper.join();
  EXPECT_FALSE(lines.ended());
  // And from then on, even with a line there.
  ASSERT_EQ(write(fds[1], "quit\n", 5), 5);
  EXPECT_FALSE(lines.next(line));
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
