// The device's command line: what a person at the terminal (or a script) does to the phone,
// one command a line, each answered with a line saying what happened and the screen.
//
// Commands (words are case-sensitive; TEXT is the rest of the line):
//   screen                       prints the screen
//   tap TEXT                     taps the visible button, bar button, row, label, field,
//                                segment or tab that shows TEXT, else the first that contains
//                                it; the top-most layer first (a presented sheet over the
//                                screen), then reading order (an open side menu before the
//                                content beside it). A tap on a row's text taps the row, as a
//                                finger on the phone does, not a switch in it.
//   toggle TEXT                  flips the switch of the row that shows TEXT (or beside the
//                                label TEXT), else the first whose row contains it
//   row SECTION ROW              taps a row of the front table (an open side menu, a presented
//                                sheet, else the top screen's), scrolling it into view
//   hold TEXT                    holds a finger on what shows TEXT (a long press: a row's
//                                copy menu, whose items `tap` reaches)
//   index TITLE                  taps TITLE in the section index of the front list: the list
//                                scrolls to that section
//   minus TEXT                   taps the red minus of the editing row that shows TEXT, which
//                                then shows its "Delete" button (tap Delete deletes the row);
//                                in a list with an editing mode of its own, the row's "−" button
//   doubletap TEXT               double-taps what shows TEXT (else the first that contains
//                                it), at its middle: a zooming picture ("picture WxH" in the
//                                dump) zooms in, or back out
//   back                         the back button of the navigation bar
//   type TEXT                    types into the field being edited (else the front field)
//   return                       the keyboard's return key
//   delete                       the keyboard's delete key (the last character goes)
//   clear                        the clear button of the field being edited
//   swipe left|right|up|down [TEXT]   across the element showing TEXT, else the screen's
//                                middle: a row's swipe buttons or "Delete" button, a page, a
//                                list scrolled by about a screen (up shows what lies below), or a
//                                map dragged by half its size (left shows what lies east)
//   shake                        shakes the device
//   rotate portrait|left|right|upside-down   turns the device (left: landscape, its top to the
//                                left); the screen follows where the app allows it
//   move LATITUDE LONGITUDE      the person walks: the device's known position changes
//   network on|off               the device finds or loses its network (transfers fail while
//                                it is off; the connectivity monitors report the change)
//   pin TEXT                     taps the pin of the place named TEXT (exactly, else the first
//                                whose name contains it) on the map on screen; a whole number is
//                                first taken as a place's identifier. The pin must lie within
//                                the visible region. (swipe over a map drags it by half a view.)
//   zoom in|out                  pinches the map on screen one zoom level in or out
//   alert TITLE                  taps the action TITLE of the alert on screen
//   sms sent|cancelled|failed    answers the message composer on screen
//   copy-in FILE                 copies the file FILE (a path on this computer) into the app's
//                                Documents as file sharing does: half of it first, then
//                                1.5 s in which the app runs and may see the half file, then
//                                the rest (a file of that name there is replaced)
//   wait SECONDS                 lets time pass (the app runs meanwhile, also its threads that
//                                sleep on the clock: each wakes when its time comes)
//   help                         lists the commands
//   quit                         ends the session
// A TEXT or TITLE that names something on the screen (not what `type` types, nor a file) is
// matched as DeviceInput does: exactly, else in part, else either without regard to case and
// accents ("tap cafe obispo" taps "Café Obispo 52"). It may also be written as the dump shows
// it: in double quotes, with \\, \", \n, \t and \r escaped.
// Blank lines and lines starting with "#" are skipped. Adding a command: a Kind, a line of the
// command table in CommandInterpreter.cpp (name, arguments, help, how its arguments are read)
// and its case in perform(); help() prints the table, and the README's table lists the same
// commands (a test compares them).
//
// After each command the app settles as AnswerRule.h says: the main queue runs until idle,
// transitions end, what the command started after a delay runs, and a script waits for the
// app's background work while a person's answer waits (briefly) only for the work its screen
// waits for; what is still coming then ends the answer (stillComing()). A person's command that
// names or points at something on the screen first lets the main queue start what it is about
// to (the tasks already posted), then, when what it acts on lies where work that may bring its
// target is filling the screen in (a list's rows, the map's pins; WorkUnderWay.h's `fills`),
// waits within the same bound for that work; a command on what lies elsewhere (a side menu's
// row over a map whose pins come, a bar button, a tab) acts at once. One still refused while work
// that may bring its target goes on (AnswerWork:: bringsTargets: rows, pins; not pictures) is
// refused "for now", naming that work, never as if its target did not exist; once no such work goes
// on, the refusal says why, whatever else is still coming. Ownership: the interpreter holds no
// screen object between commands. Thread contract: main thread only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/AnswerRule.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

// One parsed command line.
struct Command {
  enum class Kind {
    screen,
    tap,
    doubleTap,
    toggle,
    row,
    hold,
    index,
    minus,
    back,
    type,
    pressReturn,
    deleteBackward,
    clear,
    swipe,
    shake,
    rotate,
    move,
    network,
    pin,
    zoom,
    alert,
    sms,
    copyIn,
    wait,
    help,
    quit,
  };

  Kind kind = Kind::screen;
  std::string text;  // tap, doubletap, toggle, hold, index, minus, type, alert, pin; swipe
                     // (optional target); zoom in|out; network on|off
  int section = 0;   // row
  int row = 0;       // row
  UISwipeGestureRecognizerDirection direction = UISwipeGestureRecognizerDirection::left;
  MessageComposeResult result = MessageComposeResult::cancelled;          // sms
  double seconds = 0;                                                     // wait
  double latitude = 0;                                                    // move
  double longitude = 0;                                                   // move
  UIInterfaceOrientation orientation = UIInterfaceOrientation::portrait;  // rotate

  bool operator==(const Command&) const = default;
};

// A command line read: a command, nothing (blank or comment), or what is wrong with it.
struct ParsedLine {
  std::optional<Command> command;
  std::string error;  // set when the line is not a command

  bool isBlank() const { return !command && error.empty(); }
};

// What one command did.
struct CommandOutcome {
  enum class Status {
    done,     // performed
    refused,  // a person could not do it (nothing shows the text, covered, disabled, …)
    invalid,  // not a command, or malformed
    info,     // a text to read (help): no screen after it
    quit,
  };

  Status status = Status::done;
  std::string message;  // one line: what happened or why not

  bool failed() const { return status == Status::refused || status == Status::invalid; }
  // Whether the screen is printed after it.
  bool showsScreen() const { return status == Status::done || status == Status::refused; }
};

class CommandInterpreter final {
 public:
  // Clock seconds between the two halves of a copy-in.
  static constexpr double kCopyInStep = 1.5;

  explicit CommandInterpreter(BackgroundWork background = {});

  static ParsedLine parse(std::string_view line);

  // Performs the command; then settles (not after quit, help or an invalid command).
  CommandOutcome perform(const Command& command);
  // Parses and performs one line; a blank line or comment gives nothing.
  std::optional<CommandOutcome> performLine(std::string_view line);

  // Runs the app until its screen may be shown, as after a command (at launch: the first
  // screen). Returns the line that says what is still coming ("" when nothing is).
  std::string settle();

  // The line that ends the last answer when work its screen waits for was still under way
  // ("still coming: …", AnswerRule.h); empty when nothing was.
  const std::string& stillComing() const { return stillComing_; }
  // The answer to the last line (or the launch screen) has been written (AnswerRule::answerGiven).
  void answerGiven() { rule_.answerGiven(); }

  // How many commands failed (refused or invalid) so far.
  int failureCount() const { return failures_; }

  // The session is to end (a signal asked, as `quit` asks): from now on the command under way
  // stops waiting (a script's wait for the app's background work, the time `wait` or a copy-in
  // lets pass, each within a twentieth of a second), and endRequested() answers true. Any thread.
  void requestEnd() { *ending_ = true; }
  bool endRequested() const { return *ending_; }

  // The command list, for "help" and the program's usage text.
  static std::string help();
  // The names of the commands, in the order help lists them.
  static std::vector<std::string> commandNames();

 private:
  // Delivers the command's input to the app (help and quit are no input).
  CommandOutcome act(const Command& command);
  // Whether a person's command acts where work that may bring what it names is filling the
  // screen in (DeviceInput::aimsWithin): it then waits for that work before it acts.
  bool actsWhereWorkFills(const Command& command) const;
  CommandOutcome type(const std::string& text);
  CommandOutcome swipe(const Command& command);
  CommandOutcome wait(double seconds);
  // Lets time pass, stopping (and settling) whenever a thread of the app that sleeps on the
  // clock wakes, so that a loop that works once a second does so each second; a script's clock
  // also stops at each main-queue task, and settles when work off the main thread goes on.
  void letTimePass(double seconds);
  CommandOutcome copyIn(const std::string& path);

  // Set once by requestEnd (any thread); shared with the waits it ends. Before rule_, which
  // takes those waits at construction.
  const std::shared_ptr<std::atomic<bool>> ending_ = std::make_shared<std::atomic<bool>>(false);
  AnswerRule rule_;
  int failures_ = 0;
  std::string stillComing_;
};

}  // namespace platform
