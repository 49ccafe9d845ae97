// A URL-session delegate for tests: records every event as a short line, the bytes it was
// handed, and lets the test wait (bounded, real time) until tasks have completed.
//
// Lines: "response 200", "data", "write 1000/4000" (total written / expected),
// "file <size> bytes", "complete", "complete -1004 Could not connect to the server.",
// "events delivered", "invalid". Consecutive "data" and "write" lines are kept apart from the
// others by writes() and data(), so histories stay short: history() leaves them out.
// Thread contract: the session's delegate queue writes; the test reads after waiting.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/NSURLSession.h"

#include "support/Patience.h"

namespace test {

class RecordingSessionDelegate final : public platform::NSURLSessionDelegate {
 public:
  void didBecomeInvalidWithError(platform::NSURLSession&,
                                 const std::optional<platform::NSError>&) override {
    add("invalid");
  }
  void didFinishEventsForBackgroundURLSession(platform::NSURLSession&) override {
    add("events delivered");
  }
  void didCompleteWithError(platform::NSURLSession&, platform::NSURLSessionTask& task,
                            const std::optional<platform::NSError>& error) override {
    std::lock_guard lock(mutex_);
    history_.push_back(error ? "complete " + std::to_string(error->code) + " " +
                                   error->localizedDescription
                             : "complete");
    completed_.push_back(task.taskIdentifier());
    changed_.notify_all();
  }
  void didReceiveResponse(platform::NSURLSession&, platform::NSURLSessionTask&,
                          const platform::NSHTTPURLResponse& response) override {
    add("response " + std::to_string(response.statusCode));
  }
  void didReceiveData(platform::NSURLSession&, platform::NSURLSessionTask&,
                      std::string_view data) override {
    if (onData) onData();
    std::lock_guard lock(mutex_);
    data_.append(data);
  }
  void didFinishDownloadingToURL(platform::NSURLSession&, platform::NSURLSessionTask& task,
                                 const std::string& location) override {
    if (onFile) onFile(location);
    std::ifstream in(location, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::lock_guard lock(mutex_);
    files_[task.taskIdentifier()] = bytes.str();
    history_.push_back("file " + std::to_string(bytes.str().size()) + " bytes");
  }
  void didWriteData(platform::NSURLSession&, platform::NSURLSessionTask&, int64_t written,
                    int64_t total, int64_t expected) override {
    std::lock_guard lock(mutex_);
    writes_.push_back(std::to_string(total) + "/" + std::to_string(expected));
    writtenSum_ += written;
    latestTotal_ = total;
    changed_.notify_all();
  }

  // Called first when a downloaded file is handed over (it may take the file away).
  std::function<void(const std::string& location)> onFile;

  // Waits until the files written reached `total` bytes.
  bool waitForWritten(int64_t total) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test::kThreadWait, [&] { return latestTotal_ >= total; });
  }

  // Waits until `count` tasks have completed in all.
  bool waitForCompletions(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test::kThreadWait, [&] { return completed_.size() >= count; });
  }
  // Waits until a line equal to `line` was recorded.
  bool waitFor(const std::string& line) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, test::kThreadWait, [&] {
      return std::find(history_.begin(), history_.end(), line) != history_.end();
    });
  }

  std::vector<std::string> history() const {
    std::lock_guard lock(mutex_);
    return history_;
  }
  std::vector<std::string> writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
  }
  int64_t writtenSum() const {
    std::lock_guard lock(mutex_);
    return writtenSum_;
  }
  std::string data() const {
    std::lock_guard lock(mutex_);
    return data_;
  }
  std::string file(uint64_t task) const {
    std::lock_guard lock(mutex_);
    auto it = files_.find(task);
    return it == files_.end() ? "" : it->second;
  }

  // Runs on the delegate queue before each piece of data is recorded.
  std::function<void()> onData;

 private:
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    history_.push_back(std::move(line));
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> history_;
  std::vector<std::string> writes_;
  std::vector<uint64_t> completed_;
  std::map<uint64_t, std::string> files_;
  std::string data_;
  int64_t writtenSum_ = 0;
  int64_t latestTotal_ = 0;
};

}  // namespace test
