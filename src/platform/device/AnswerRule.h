// What an answer of the device's command line waits for, and for how long: the one place that
// decides it. The interpreter (CommandInterpreter.h) tells it when a command comes and asks it
// to settle before it answers; the program's entry tells it what the app's work is
// (BackgroundWork), naming the kinds of work a screen waits for, so this layer never knows the
// app.
//
// Every answer waits for the main queue to be idle and for the animations and transitions that
// end by themselves, moving the process clock to their ends (with the manual clock this is what
// makes a script deterministic; with the real clock it waits that long in real time).
// Animations that never end by themselves are not waited for: repeating ones, and an animation
// that a completion on the same views started (a bar bouncing to and fro, one leg after the
// other). No answer waits for an animation that only decorates either: one whose views all
// belong to a progress indicator (a bar, a spinner), which the screen shows by its state, never
// by where its parts stand (the first leg of an indeterminate bar's bouncer).
// A person's answer does not wait either for an animation during which the person may go on
// (allowUserInteraction: the map's move to a region, a list's animated scroll, whose end the
// screen already shows).
// What a command starts after a delay is part of its answer as a transition is: every answer
// waits for the delayed main-queue tasks that the command's handling posted, and those they
// posted in turn (the tasks that carry its mark, RunLoop.h), moving the clock to their
// deadlines; one due beyond the settling limit is named as still coming. Tasks posted
// unawaited (a time-out, a loading look shown only when work is late, an animation's end) are
// not waited for. A person's answer waits for such an action only when it is due by the time the
// answer is (kPersonWait); one due later is named as still coming, and the person's next command
// that acts on the screen lets it happen first (letEarlierActionsRun), as the phone would before
// the touch arrives.
// - A script (waitForAll) waits for all the app's background work and what it posts back, so the
//   same script prints the same screens; for at most its limit (BackgroundWork::scriptWorkLimit,
//   kScriptWorkLimit unless the program is told otherwise) of real time in all for one answer.
//   Work still going on then (a transfer that trickles in, one an earlier launch left pending, a
//   long patch) goes on after the answer, the screen shows it under way, and the answer ends
//   with a line that says so. The answers after it do not wait for that work again: they show
//   where it stands, with the same line, until it has ended; other work they wait for as before.
// - A person's answer shows what the command did. It waits, besides the main queue and the
//   transitions the command brought (an animation that was already running when it came, such
//   as an update's bouncing bar, is not waited for), for the work of the kinds a screen waits
//   for (answerWork: a search, a list's sections, a picture, …, while what it fills is on
//   screen: WorkUnderWay.h's workAwaited), until kPersonWait seconds of clock time after the
//   command came. Work still under way then shows as the screen's loading state (the answer
//   tells the screens that the work is late, WorkUnderWay.h's workIsLate, so that a list that
//   waits a moment before it shows its spinner shows it now), and the answer ends with a line
//   that names it (stillComing). The command is handled within the
//   same time (the interpreter holds a RunUntilIdleDeadline of answerDue(), RunLoop.h): past it,
//   a chain of steps it finds going on (the map's pins) goes on after the answer, not inside
//   the command's input. Other work (an update check, a transfer, a patch) is not waited for:
//   it goes on, what it posts back runs on the main queue as it comes, and the next command (or
//   `wait`) shows where it stands.
// A person's answer is due early enough to leave room for what runs after its deadline: the step
// under way then, the screen's dump and its writing (the first look at a map whose pins are still
// coming copies them; on a loaded machine every step takes longer). The room is what the recent
// answers took after their deadlines: their settling past it and their dump and writing, until
// they were given (answerGiven); at least kLastStepRoom and at most kLastStepRoomLimit, so that
// the answer comes within kAnswerTarget of its command.
// Settling stops after kSettleLimit seconds of clock time.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// A kind of the app's work that a screen waits for before it shows what a command asked for.
struct AnswerWork {
  std::string kind;         // the app's name for it, as it counts it (WorkUnderWay.h)
  std::string stillComing;  // how an answer names it while it is under way ("the search's results")
  // Whether it may bring onto the screen what a command names (rows, pins): while it is under
  // way a command that finds nothing to act on is refused "for now". Pictures bring no text.
  bool bringsTargets = true;
};

// Real seconds that a script's answer waits at most, in all, for the app's background work,
// unless the program says otherwise.
inline constexpr double kDefaultScriptWorkLimit = 30;

// What settling knows of the app's work off the main thread.
struct BackgroundWork {
  // Blocks until the app's background work has finished, but for the pieces `passedOver` names
  // (ids from underWay), or until `seconds` of real time have passed; answers whether it
  // finished. Empty: the app does none.
  std::function<bool(double seconds, const std::set<uint64_t>& passedOver)> waitUntilFinished;
  // The pieces of that work going on now, by ids never used again. Empty: the work has no pieces
  // to tell apart, and every answer waits for all of it.
  std::function<std::set<uint64_t>()> underWay;
  // Whether an answer waits for all of it (a script) or for the answer work alone (a person at
  // the terminal).
  bool waitForAll = true;
  // Real seconds that a script's answer waits at most, in all, for that work.
  double scriptWorkLimit = kDefaultScriptWorkLimit;
  // The kinds of work a person's answer waits for.
  std::vector<AnswerWork> answerWork;
};

class AnswerRule final {
 public:
  // Clock seconds, from the command's coming, that a person's answer waits at most for the
  // work its screen waits for, when the answers before it took no longer than kLastStepRoom
  // after their deadlines.
  static constexpr double kPersonWait = 0.45;
  // Clock seconds from a person's command within which its answer is to be given.
  static constexpr double kAnswerTarget = 0.5;
  // The least and the most room a person's answer leaves after its deadline for its last step.
  static constexpr double kLastStepRoom = kAnswerTarget - kPersonWait;
  static constexpr double kLastStepRoomLimit = 0.2;
  // The answers whose last steps set the room (the latest ones).
  static constexpr size_t kLastStepsKept = 8;
  // Real seconds that a script's answer waits at most, in all, for the app's background work,
  // unless the program says otherwise.
  static constexpr double kScriptWorkLimit = kDefaultScriptWorkLimit;
  // Clock seconds that settling lets pass at most for one answer.
  static constexpr double kSettleLimit = 10;
  // Clock seconds between two looks at the work a person's answer waits for.
  static constexpr double kLookInterval = 0.002;

  explicit AnswerRule(BackgroundWork background = {});

  bool forPerson() const { return !background_.waitForAll; }

  // A command came (or the app launched): what runs on screen now is none of its doing, and
  // its answer's time starts now. The command gets a fresh mark.
  void commandCame();

  // Clock time at which a person's answer to the last command that came is due: the work its
  // screen waits for is waited for until then, and a chain of tasks that each post the next goes
  // on after its answer (the interpreter handles the command within a RunUntilIdleDeadline of
  // it, RunLoop.h).
  double answerDue() const { return answerDue_; }

  // The mark of the last command that came: the tasks its handling posts carry it while a
  // MainTaskMarking (RunLoop.h) with it is in scope, and settle() waits for those posted for
  // later.
  uint64_t commandMark() const { return mark_; }

  // Runs the app until the answer may be given (see the header comment). Returns the line that
  // ends the answer when work is still coming ("" when nothing is).
  std::string settle();

  // The answer settled last has been given (its screen dumped and written): a person's later
  // answers leave room for as long a last step.
  void answerGiven();

  // Clock seconds a person's answer now leaves after its deadline for its last step.
  double lastStepRoom() const;

  // Before a person's command that acts on the screen comes (commandCame): lets the actions that
  // earlier answers named as still coming run, and those they post, as far as they are due
  // within kPersonWait from now.
  void letEarlierActionsRun();

  // The kinds of answer work under way for what is on screen now, as answers name them.
  std::vector<std::string> answerWorkUnderWay() const;
  // Those of them that may bring what a command names (AnswerWork::bringsTargets).
  std::vector<std::string> targetWorkUnderWay() const;
  // What each piece of that work fills (WorkUnderWay.h: a view's address, nullptr for the whole
  // screen), one entry a piece; empty when none goes on.
  std::vector<const void*> targetWorkFills() const;

  // Whether a script's answer would wait for background work that goes on now (not for work an
  // earlier answer gave up on). False for a person.
  bool scriptWorkUnderWay() const;

  // The line that names what is still coming ("" for nothing). `dueIn`: clock seconds until the
  // latest of it comes when that is later than the next look would show (0: it may come any
  // moment).
  static std::string stillComingLine(const std::vector<std::string>& coming, double dueIn = 0);

 private:
  // A script's wait for the background work and what it posts back, within its limit, passing
  // over the work an earlier answer gave up on.
  void waitForBackgroundWork();
  // Whether work a script's answer gave up on still goes on (forgetting what has ended).
  bool givenUpWorkGoesOn();

  const BackgroundWork background_;
  // The animations that were running when the command came (a person's command).
  std::set<uint64_t> runningBefore_;
  // The mark of the command being answered (0 before the first).
  uint64_t mark_ = 0;
  // The marks of a person's earlier commands whose answers named their actions as still coming.
  std::vector<uint64_t> earlierMarks_;
  // Clock time until which a person's answer waits for answer work.
  double answerDue_ = 0;
  // Clock time at which the last settling ended, and how long it ran past the deadline.
  double settled_ = 0;
  double overrun_ = 0;
  // What the latest answers took after their deadlines, oldest first.
  std::vector<double> lastSteps_;
  // Real time (steady clock seconds) until which a script's answer waits for background work.
  double workDue_ = 0;
  // Whether a script's answer stopped waiting for background work at its limit.
  bool workCutShort_ = false;
  // The pieces of background work a script's answer stopped waiting for, while they go on.
  std::set<uint64_t> givenUp_;
};

}  // namespace platform
