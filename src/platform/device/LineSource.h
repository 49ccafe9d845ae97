// Where a session's typed commands come from, one line at a time, and how another thread ends
// the wait for the next one (a signal that ends the session while the person has typed nothing).
//
// A line is what comes before a "\n" (without it); the last line of an input that does not end
// with "\n" counts, as std::getline reads it. A line may be as long as the input: it costs its
// own length in memory, nothing more.
// Two sources:
// - StreamLines: the lines of a stream (a string, a file). stop() takes effect at the next line;
//   it cannot end a read that blocks, so it is for input that does not (tests, scripts).
// - DescriptorLines: the lines read from a file descriptor (a terminal, a pipe), which it reads
//   itself, waiting in poll() on the descriptor and on a pipe of its own that stop() writes to:
//   a wait for the next line ends at once. What it read past the line it returns stays for the
//   next call (nothing is lost to a buffer of another reader).
// Thread contract: next() on one thread at a time; stop() on any thread, also while next() waits.
// Ownership: StreamLines borrows its stream, DescriptorLines its descriptor (neither closes it);
// each must outlive the source.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>

namespace platform {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line; false at the end of the input, on a read error, or once stop() was called.
  virtual bool next(std::string& line) = 0;
  // Makes next() return false, now and from then on.
  virtual void stop() = 0;
  // Whether the last next() that returned false met the end of the input (not a stop).
  virtual bool ended() const = 0;
};

class StreamLines final : public LineSource {
 public:
  explicit StreamLines(std::istream& in) : in_(in) {}
  bool next(std::string& line) override;
  void stop() override { stopped_ = true; }
  bool ended() const override { return ended_; }

 private:
  std::istream& in_;
  std::atomic<bool> stopped_{false};
  bool ended_ = false;
};

class DescriptorLines final : public LineSource {
 public:
  explicit DescriptorLines(int fd);
  ~DescriptorLines() override;
  DescriptorLines(const DescriptorLines&) = delete;
  DescriptorLines& operator=(const DescriptorLines&) = delete;

  bool next(std::string& line) override;
  void stop() override;
  bool ended() const override { return ended_; }

 private:
  const int fd_;
  int wake_[2] = {-1, -1};  // stop() writes a byte to wake_[1]; next() polls wake_[0]
  std::atomic<bool> stopped_{false};
  bool ended_ = false;  // next()'s thread
  // next()'s thread: what was read; from start_ on, not yet returned, and the first searched_
  // bytes from there known to hold no "\n".
  std::string buffer_;
  size_t start_ = 0;
  size_t searched_ = 0;
};

}  // namespace platform
