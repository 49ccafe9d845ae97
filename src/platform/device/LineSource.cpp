#include "platform/device/LineSource.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <istream>

namespace platform {

bool StreamLines::next(std::string& line) {
  if (stopped_) return false;
  if (std::getline(in_, line)) return true;
  ended_ = true;
  return false;
}

DescriptorLines::DescriptorLines(int fd) : fd_(fd) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

DescriptorLines::~DescriptorLines() {
  for (int end : wake_) {
    if (end >= 0) close(end);
  }
}

void DescriptorLines::stop() {
  stopped_ = true;
  if (wake_[1] >= 0) {
    const char byte = 1;
    // A full pipe has a byte already: the reader wakes either way.
    [[maybe_unused]] const ssize_t written = write(wake_[1], &byte, 1);
  }
}

bool DescriptorLines::next(std::string& line) {
  constexpr size_t kChunk = 64 * 1024;
  for (;;) {
    if (stopped_) return false;
    const size_t end = buffer_.find('\n', start_ + searched_);
    if (end != std::string::npos) {
      line.assign(buffer_, start_, end - start_);
      start_ = end + 1;
      searched_ = 0;
      // What was returned goes once it is most of the buffer, so each byte moves a few times.
      if (start_ > buffer_.size() / 2) {
        buffer_.erase(0, start_);
        start_ = 0;
      }
      return true;
    }
    searched_ = buffer_.size() - start_;
    if (ended_) {
      // The last line, without its "\n".
      if (searched_ == 0) return false;
      line.assign(buffer_, start_, std::string::npos);
      buffer_.clear();
      start_ = searched_ = 0;
      return true;
    }
    pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int waited = poll(waits, wake_[0] >= 0 ? 2 : 1, -1);
    if (waited < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      continue;
    }
    if (stopped_) return false;
    if (!(waits[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
    const size_t before = buffer_.size();
    buffer_.resize(before + kChunk);
    const ssize_t n = read(fd_, buffer_.data() + before, kChunk);
    buffer_.resize(before + (n > 0 ? size_t(n) : 0));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // The end of the input, or an input that cannot be read any more (a terminal gone).
    if (n <= 0) ended_ = true;
  }
}

}  // namespace platform
