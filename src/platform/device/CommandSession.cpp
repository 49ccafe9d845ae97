#include "platform/device/CommandSession.h"

#include <exception>
#include <future>
#include <istream>
#include <ostream>
#include <thread>

#include "platform/device/ScreenDump.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

CommandSession::CommandSession(BackgroundWork background) : interpreter_(std::move(background)) {}

void CommandSession::start(std::ostream& out, bool atTerminal) {
  if (atTerminal) out << kGreeting << "\n" << std::flush;
  const std::string stillComing = interpreter_.settle();
  out << dumpScreen();
  if (!stillComing.empty()) out << stillComing << "\n";
  out << std::flush;
  interpreter_.answerGiven();
}

bool CommandSession::handleLine(const std::string& line, std::ostream& out, bool echo,
                                bool separate) {
  std::optional<CommandOutcome> outcome;
  std::string screen;
  try {
    outcome = interpreter_.performLine(line);
    if (outcome && outcome->showsScreen()) screen = dumpScreen();
  } catch (const std::exception& error) {
    // The screen itself could not be read: say so and go on.
    outcome = CommandOutcome{CommandOutcome::Status::refused,
                             std::string("the screen cannot be shown: ") + error.what()};
  }
  if (!outcome) return true;  // a blank line or a comment
  if (outcome->status == CommandOutcome::Status::quit) return false;
  if (separate) out << "\n";
  if (echo) out << "> " << line << "\n";
  if (!outcome->message.empty()) out << outcome->message << "\n";
  out << screen;
  if (!screen.empty() && !interpreter_.stillComing().empty())
    out << interpreter_.stillComing() << "\n";
  out << std::flush;
  interpreter_.answerGiven();
  return true;
}

int CommandSession::runScript(std::istream& in, std::ostream& out) {
  std::string line;
  while (!interpreter_.endRequested() && std::getline(in, line)) {
    if (!handleLine(line, out, /*echo=*/true, /*separate=*/true)) break;
  }
  return interpreter_.failureCount();
}

void CommandSession::requestEnd() {
  interpreter_.requestEnd();
  std::lock_guard lock(readingMutex_);
  if (reading_ != nullptr) reading_->stop();
}

void CommandSession::runInteractive(std::istream& in, std::ostream& out, bool prompt) {
  StreamLines lines(in);
  runInteractive(lines, out, prompt);
}

void CommandSession::runInteractive(LineSource& in, std::ostream& out, bool prompt) {
  {
    std::lock_guard lock(readingMutex_);
    reading_ = &in;
  }
  if (interpreter_.endRequested()) in.stop();
  // Only the main thread touches the app and prints answers; the reader waits for each answer
  // before it prints the next prompt, so the two never write at once.
  std::thread reader([&] {
    std::string line;
    bool inputOver = false;
    for (;;) {
      if (prompt) out << "\n> " << std::flush;
      if (!in.next(line)) {
        inputOver = true;
        break;
      }
      std::promise<bool> answered;
      std::future<bool> goOn = answered.get_future();
      mainQueue().async([&] {
        bool keepGoing = true;
        try {
          keepGoing = handleLine(line, out, /*echo=*/!prompt, /*separate=*/!prompt);
        } catch (...) {
          answered.set_exception(std::current_exception());
          return;
        }
        answered.set_value(keepGoing);
      });
      bool keepGoing = true;
      try {
        keepGoing = goOn.get();
      } catch (const std::exception& error) {
        log(std::string("The command failed: ") + error.what());
      }
      if (!keepGoing) break;
    }
    // The input ended (or the session was ended) after a prompt: the terminal's next line
    // starts on a line of its own.
    if (prompt && inputOver) out << "\n" << std::flush;
    stopMainLoop();
  });
  for (;;) {
    try {
      runMainLoop();
      break;
    } catch (const std::exception& error) {
      // A task of the app failed; the loop goes on with the next one.
      log(std::string("A task of the app failed: ") + error.what());
    }
  }
  reader.join();
  std::lock_guard lock(readingMutex_);
  reading_ = nullptr;
}

}  // namespace platform
