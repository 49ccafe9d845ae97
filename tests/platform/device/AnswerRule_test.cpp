#include "platform/device/AnswerRule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "support/WorkInSteps.h"

using namespace platform;

namespace {

// A person's answers (none of the app's work waited for), or a script's (all of it waited for,
// and ended at once).
BackgroundWork answering(bool person) {
  BackgroundWork background;
  background.waitForAll = !person;
  if (!person)
    background.waitUntilFinished = [](double, const std::set<uint64_t>&) { return true; };
  return background;
}

// The app's kinds as a program names them: a list and pictures are waited for by a person; an
// "update" is work no screen waits for.
BackgroundWork personsWork() {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}, {"picture", "pictures"}};
  return background;
}

TEST(AnswerRuleTest, APersonsAnswerWaitsForTheWorkItsScreenWaitsForAndNoOther) {
  AnswerRule rule(personsWork());
  // Work that began before the command (a list asked for at launch) counts as well as the
  // command's own; the update goes on after the answer, and so does a picture for a screen out
  // of sight.
  auto update = beginWork("update");
  auto hidden = beginWork("picture", [] { return false; });
  std::vector<std::string> shown;
  rule.commandCame();
  const double came = now();
  auto list = beginWork("list");
  // The worker hands the rows to the main queue a tenth of a second later; the picture comes
  // with the next look.
  mainQueue().asyncAfter(0.1, [&shown, work = std::move(list)] { shown.push_back("rows"); });
  mainQueue().asyncAfter(0.001,
                         [&shown, work = beginWork("picture")] { shown.push_back("picture"); });
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"picture", "rows"}));
  // The answer came when the rows did, not at the limit.
  EXPECT_GE(now(), came + 0.1);
  EXPECT_LT(now(), came + 0.1 + 2 * AnswerRule::kLookInterval);
  EXPECT_EQ(workUnderWay("update"), 1u);
  EXPECT_EQ(rule.answerWorkUnderWay(), std::vector<std::string>{});
}

TEST(AnswerRuleTest, WorkLongerThanTheWaitIsNamedAtTheEndOfTheAnswer) {
  AnswerRule rule(personsWork());
  auto list = beginWork("list");
  auto picture = beginWork("picture");
  rule.commandCame();
  const double came = now();
  EXPECT_EQ(rule.settle(), "still coming: the list and pictures (screen or wait 1 shows them)");
  EXPECT_NEAR(now(), came + AnswerRule::kPersonWait, 1e-6);

  // The wait counts from the command's coming: a command that took its time itself waits only
  // for what is left.
  picture.reset();
  rule.commandCame();
  advance(0.4);
  EXPECT_EQ(rule.settle(), "still coming: the list (screen or wait 1 shows it)");
  EXPECT_NEAR(now(), came + AnswerRule::kPersonWait * 2, 1e-6);

  list.reset();
  rule.commandCame();
  const double last = now();
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(now(), last);
}

// An answer given while the work its screen waits for goes on tells the screens that the work is
// late, so that each shows its loading state now (a list waits a moment before it shows one);
// an answer with nothing still coming, and a script's (which waits for the work), do not.
TEST(AnswerRuleTest, AnAnswerGivenWhileWorkGoesOnTellsTheScreensItIsLate) {
  int looks = 0;
  const auto look = whenWorkLate([&] { ++looks; });
  const struct {
    const char* name;
    bool person;
    bool working;
    int looks;
  } cases[] = {
      {"a person's answer, the list still coming", true, true, 1},
      {"a person's answer, nothing coming", true, false, 0},
      {"a script's answer", false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BackgroundWork background = c.person ? personsWork() : answering(false);
    background.answerWork = personsWork().answerWork;
    AnswerRule rule(background);
    looks = 0;
    std::shared_ptr<void> list;
    if (c.working) {
      list = beginWork("list");
      // A script's wait sees the work end.
      if (!c.person) mainQueue().async([&list] { list.reset(); });
    }
    rule.commandCame();
    rule.settle();
    EXPECT_EQ(looks, c.looks);
  }
  // A screen that has gone is not looked at again.
  AnswerRule rule(personsWork());
  auto list = beginWork("list");
  int gone = 0;
  whenWorkLate([&] { ++gone; });  // its token dropped at once
  looks = 0;
  rule.commandCame();
  rule.settle();
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(gone, 0);
}

// Work done a step a main-queue task (rows put on screen a few thousand at a time): each step
// takes a tenth of a second, the manual clock moved inside it as the real clock moves while a
// task runs, and posts the next; the work is under way until the last step.
TEST(AnswerRuleTest, APersonsAnswerShowsLongWorkInStepsAsItStandsWhenDue) {
  AnswerRule rule(personsWork());
  test::WorkInSteps steps;
  rule.commandCame();
  const double came = now();
  steps.work = beginWork("list");
  mainQueue().async([&] { steps.step(); });
  // The steps run while the answer may wait; the one under way when it is due ends, and the
  // rest follow the answer.
  EXPECT_EQ(rule.settle(), "still coming: the list (screen or wait 1 shows it)");
  EXPECT_EQ(steps.done, 5);
  EXPECT_NEAR(now(), came + 0.5, 1e-6);
  // The next command finds the steps going on, and its answer too is due in its own time.
  rule.commandCame();
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(steps.done, 10);
  EXPECT_EQ(workAwaited("list"), 0u);
}

TEST(AnswerRuleTest, AScriptWaitsForAllTheWorkAndWhatItPostsBack) {
  // A query, then the list built from its results, then the list's own work: each hand-over is
  // waited for; the script's answer names nothing.
  int waits = 0;
  std::vector<std::string> shown;
  BackgroundWork background;
  background.waitUntilFinished = [&](double seconds, const std::set<uint64_t>&) {
    EXPECT_LE(seconds, AnswerRule::kScriptWorkLimit);
    ++waits;
    if (waits == 1) mainQueue().async([&] { shown.push_back("results"); });
    if (waits == 2) mainQueue().async([&] { shown.push_back("list built"); });
    return true;
  };
  background.answerWork = {{"list", "the list"}};
  AnswerRule rule(background);
  rule.commandCame();
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"results", "list built"}));
  EXPECT_EQ(waits, 3);
}

TEST(AnswerRuleTest, AScriptWaitsNoLongerThanItsLimitForWorkThatTricklesIn) {
  // A transfer from a server that sends a byte now and then: it never finishes within the time
  // it is given, and each byte posts its progress to the main queue.
  std::vector<double> given;
  int progress = 0;
  BackgroundWork background;
  background.waitUntilFinished = [&](double seconds, const std::set<uint64_t>&) {
    given.push_back(seconds);
    mainQueue().async([&] { ++progress; });
    return false;
  };
  AnswerRule rule(background);
  for (int answer = 1; answer <= 2; ++answer) {
    SCOPED_TRACE(answer);
    rule.commandCame();
    EXPECT_EQ(rule.settle(),
              "still coming: the app's work in the background (screen or wait 1 shows it)");
    // One wait of at most the limit for the answer, however much progress comes; each answer
    // has a limit of its own.
    ASSERT_EQ(given.size(), size_t(answer));
    EXPECT_LE(given.back(), AnswerRule::kScriptWorkLimit);
    EXPECT_GT(given.back(), AnswerRule::kScriptWorkLimit - 1);
    EXPECT_EQ(progress, answer);  // what it posted shows in the answer
  }
}

// The app's background work as pieces the test starts and ends. A wait that meets a piece
// still going on and not passed over runs out its time at once (and is counted); a piece that
// ends when waited for does, posting what it made to the main queue.
class PiecesOfWork {
 public:
  uint64_t start(std::function<void()> endsWhenWaitedFor = nullptr) {
    going_[next_] = std::move(endsWhenWaitedFor);
    return next_++;
  }
  void end(uint64_t piece) { going_.erase(piece); }

  BackgroundWork background(double limit) {
    BackgroundWork background;
    background.scriptWorkLimit = limit;
    background.waitUntilFinished = [this](double seconds, const std::set<uint64_t>& passedOver) {
      for (auto it = going_.begin(); it != going_.end();) {
        if (passedOver.count(it->first) > 0) {
          ++it;
        } else if (it->second) {
          mainQueue().async(it->second);
          it = going_.erase(it);
        } else {
          waitsRunOut.push_back(seconds);
          return false;
        }
      }
      return true;
    };
    background.underWay = [this] {
      std::set<uint64_t> ids;
      for (const auto& [id, posts] : going_) ids.insert(id);
      return ids;
    };
    return background;
  }

  // The time each wait that ran out was given.
  std::vector<double> waitsRunOut;

 private:
  uint64_t next_ = 1;
  std::map<uint64_t, std::function<void()>> going_;
};

constexpr const char* kBackgroundLine =
    "still coming: the app's work in the background (screen or wait 1 shows it)";

TEST(AnswerRuleTest, AScriptWaitsNoLongerThanTheLimitItIsGiven) {
  // A patch that runs longer than the program's work limit (--work-limit 2).
  PiecesOfWork work;
  work.start();
  AnswerRule rule(work.background(2));
  rule.commandCame();
  EXPECT_EQ(rule.settle(), kBackgroundLine);
  ASSERT_EQ(work.waitsRunOut.size(), 1u);
  EXPECT_GT(work.waitsRunOut[0], 0);
  EXPECT_LE(work.waitsRunOut[0], 2);
}

TEST(AnswerRuleTest, WorkAnAnswerGaveUpOnIsNotWaitedForAgain) {
  PiecesOfWork work;
  std::vector<std::string> shown;
  AnswerRule rule(work.background(AnswerRule::kScriptWorkLimit));
  // A patch longer than the limit: the first answer gives up on it.
  const uint64_t patch = work.start();
  rule.commandCame();
  EXPECT_EQ(rule.settle(), kBackgroundLine);
  EXPECT_EQ(work.waitsRunOut.size(), 1u);

  // The next answers show where it stands at once, with the same line while it goes on, and
  // still wait for the work they start themselves (a search).
  rule.commandCame();
  EXPECT_EQ(rule.settle(), kBackgroundLine);
  work.start([&] { shown.push_back("results"); });
  rule.commandCame();
  EXPECT_EQ(rule.settle(), kBackgroundLine);
  EXPECT_EQ(shown, std::vector<std::string>{"results"});
  EXPECT_EQ(work.waitsRunOut.size(), 1u);

  // The patch ends; what it posts back starts a reload, which the next answer waits for.
  work.end(patch);
  mainQueue().async([&] { work.start([&] { shown.push_back("reloaded"); }); });
  rule.commandCame();
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"results", "reloaded"}));

  // From then on answers wait as before: new work longer than the limit is waited for, once.
  work.start();
  for (int answer = 1; answer <= 2; ++answer) {
    rule.commandCame();
    EXPECT_EQ(rule.settle(), kBackgroundLine);
  }
  EXPECT_EQ(work.waitsRunOut.size(), 2u);
}

// A person's answer waits for the transition its command brought, but not for a move during
// which the person may go on (the map's move to a chosen pin): the screen shows where it ends. A
// script waits for both, so that it runs the same at any speed.
TEST(AnswerRuleTest, APersonGoesOnWhileAMoveThatAllowsItRuns) {
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "person" : "script");
    clearRecordedAnimations();
    BackgroundWork background;
    background.waitForAll = !person;
    AnswerRule rule(background);
    auto view = std::make_shared<UIView>();
    std::vector<std::string> ended;
    rule.commandCame();
    const double came = now();
    UIView::animateWithDuration(
        0.35, [&] { view->setAlpha(0.5); }, [&](bool) { ended.push_back("transition"); });
    UIView::animateWithDuration(
        0.5, 0, UIViewAnimationOptions::allowUserInteraction, [&] { view->setAlpha(1); },
        [&](bool) { ended.push_back("move"); });
    EXPECT_EQ(rule.settle(), "");
    EXPECT_NEAR(now(), came + (person ? 0.35 : 0.5), 1e-6);
    EXPECT_EQ(ended, person ? std::vector<std::string>{"transition"}
                            : (std::vector<std::string>{"transition", "move"}));
    // The move goes on and ends by itself.
    advance(0.5);
    runUntilIdle();
    EXPECT_EQ(ended.back(), "move");
  }
}

// One leg of a bar's bouncer, one second to an end of the bar, and then the next leg: the loop
// an indeterminate progress bar runs.
void bounceLeg(const std::shared_ptr<UIView>& bouncer, bool right,
               std::vector<std::string>& ended) {
  UIView::animateWithDuration(
      1, 0, UIViewAnimationOptions::curveLinear,
      [&, right] { bouncer->setFrame(CGRect::make(right ? 200 : 0, 0, 100, 2)); },
      [&ended, bouncer, right](bool finished) {
        ended.push_back(right ? "right" : "left");
        if (finished && ended.size() < 4) bounceLeg(bouncer, !right, ended);
      });
}

// No answer waits for an animation that only decorates: a progress bar's indeterminate bouncer,
// whose first leg the command itself started (a download page that appears with its bar), or a
// leg that ends later than the answer's time. The screen shows the bar as indeterminate whatever
// its bouncer's place; the loop goes on meanwhile.
TEST(AnswerRuleTest, NoAnswerWaitsForAnAnimationThatOnlyDecorates) {
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "person" : "script");
    clearRecordedAnimations();
    AnswerRule rule(answering(person));
    auto bar = std::make_shared<UIProgressView>(CGRect::make(0, 0, 300, 2));
    auto bouncer = std::make_shared<UIView>(CGRect::make(0, 0, 100, 2));
    bar->addSubview(bouncer);
    auto label = std::make_shared<UIView>();
    std::vector<std::string> ended;
    rule.commandCame();
    const double came = now();
    bounceLeg(bouncer, true, ended);
    // A transition the command brought along with it is still waited for.
    UIView::animateWithDuration(
        0.2, [&] { label->setAlpha(0); }, [&](bool) { ended.push_back("fade"); });
    EXPECT_EQ(rule.settle(), "");
    EXPECT_NEAR(now(), came + 0.2, 1e-6);
    EXPECT_EQ(ended, std::vector<std::string>{"fade"});
    advance(2);
    EXPECT_EQ(ended, (std::vector<std::string>{"fade", "right", "left"}));
    advance(2);
  }
}

// A list's scroll that the command's action starts a moment later (a menu that scrolls its
// opened section to the top 0.3 s after the tap, in a 0.3 s animation): the action is part of the
// answer, but a person may touch the list while it scrolls, and the list already shows where it
// scrolls to, so a person's answer does not wait for the scroll's end. A script's does.
TEST(AnswerRuleTest, APersonsAnswerDoesNotWaitForAListsScrollToEnd) {
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "person" : "script");
    clearRecordedAnimations();
    AnswerRule rule(answering(person));
    auto list = std::make_shared<UITableView>(CGRect::make(0, 0, 320, 400));
    list->setContentSize({320, 2000});
    rule.commandCame();
    const double came = now();
    {
      const MainTaskMarking marking(rule.commandMark());
      mainQueue().asyncAfter(0.3, [&] { list->setContentOffset({0, 600}, true); });
    }
    EXPECT_EQ(rule.settle(), "");
    EXPECT_EQ(list->contentOffset().y, 600);  // where it scrolls to
    EXPECT_NEAR(now(), came + (person ? 0.3 : 0.6), 1e-6);
    EXPECT_EQ(runningAnimationCount(), person ? 1u : 0u);
    advance(1);
  }
}

// What a command starts after a delay is part of its answer: a menu's selection half a second
// after the tap, then the menu's closing and a reload that the selection posted. A script's
// answer shows where they end; a person's, due before the selection, names it as still coming,
// and the person's next command that acts on the screen lets it happen first. Time-outs, a
// loading look, animation ends posted unawaited, and tasks that are not the command's, are not
// waited for (though time passing runs what falls due).
TEST(AnswerRuleTest, AnAnswerWaitsForWhatItsCommandStartedAfterADelay) {
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "person" : "script");
    clearRecordedAnimations();
    AnswerRule rule(answering(person));
    auto menu = std::make_shared<UIView>();
    std::vector<std::string> shown;
    mainQueue().asyncAfter(0.6, [&] { shown.push_back("not the command's"); });
    rule.commandCame();
    const double came = now();
    {
      const MainTaskMarking marking(rule.commandMark());
      mainQueue().asyncAfter(0.5, [&] {
        shown.push_back("selected");
        UIView::animateWithDuration(
            0.3, [&] { menu->setAlpha(0); }, [&](bool) { shown.push_back("menu closed"); });
        mainQueue().asyncAfter(0.3, [&] { shown.push_back("reloaded"); });
      });
      asyncAfterUnawaited(0.2, [&] { shown.push_back("loading look"); });
      asyncAfterUnawaited(5, [&] { shown.push_back("time-out"); });
    }
    if (person) {
      EXPECT_EQ(rule.settle(),
                "still coming: the command's action due in 1 s (screen or wait 1 shows it)");
      EXPECT_NEAR(now(), came + AnswerRule::kPersonWait, 1e-6);
      EXPECT_EQ(shown, std::vector<std::string>{"loading look"});
      // The next command that acts on the screen: the selection first, and what it posted as far
      // as it is due within the answer's wait.
      rule.letEarlierActionsRun();
      EXPECT_NEAR(now(), came + 0.8, 1e-6);
      EXPECT_THAT(shown, testing::IsSupersetOf({"selected", "not the command's", "reloaded"}));
    } else {
      EXPECT_EQ(rule.settle(), "");
      EXPECT_NEAR(now(), came + 0.8, 1e-6);
      EXPECT_EQ(shown, (std::vector<std::string>{"loading look", "selected", "not the command's",
                                                 "menu closed", "reloaded"}));
    }
    // The next command does not wait for the time-out the last one left.
    rule.commandCame();
    const double next = now();
    EXPECT_EQ(rule.settle(), "");
    EXPECT_EQ(now(), next);
    rule.letEarlierActionsRun();
    EXPECT_EQ(now(), next);
    advance(5);
    EXPECT_EQ(shown.back(), "time-out");
  }
}

// An action due later than settling lets pass is named at the end of a script's answer, with
// the wait that shows it; the next command does not wait for it again.
TEST(AnswerRuleTest, AnActionDueBeyondTheLimitIsStillComing) {
  BackgroundWork script;
  script.waitUntilFinished = [](double, const std::set<uint64_t>&) { return true; };
  AnswerRule rule(script);
  std::vector<std::string> shown;
  rule.commandCame();
  const double came = now();
  {
    const MainTaskMarking marking(rule.commandMark());
    mainQueue().asyncAfter(1, [&] { shown.push_back("soon"); });
    mainQueue().asyncAfter(AnswerRule::kSettleLimit + 2.5, [&] { shown.push_back("late"); });
  }
  EXPECT_EQ(rule.settle(), "still coming: the command's action due in 3 s (wait 3 shows it)");
  EXPECT_NEAR(now(), came + AnswerRule::kSettleLimit, 1e-6);
  EXPECT_EQ(shown, std::vector<std::string>{"soon"});
  rule.commandCame();
  const double next = now();
  EXPECT_EQ(rule.settle(), "");
  EXPECT_EQ(now(), next);
  advance(3);
  EXPECT_EQ(shown.back(), "late");
}

// What runs after an answer's deadline (the step under way then, the dump of a map whose pins
// are coming) counts against the half second: the answers after one whose last step took long
// are due earlier by as much, and the room shrinks back once the last steps are short again.
// Work held; the clock moved by hand as the dump's time passes.
TEST(AnswerRuleTest, APersonsDeadlineLeavesRoomForItsLastStep) {
  AnswerRule rule(personsWork());
  auto list = beginWork("list");
  const auto answer = [&](double lastStep) {
    rule.commandCame();
    const double came = now();
    EXPECT_EQ(rule.settle(), "still coming: the list (screen or wait 1 shows it)");
    const double due = now() - came;
    advance(lastStep);  // the dump and its writing
    rule.answerGiven();
    return due;
  };
  EXPECT_NEAR(answer(0.01), AnswerRule::kPersonWait, 1e-6);
  EXPECT_NEAR(rule.lastStepRoom(), AnswerRule::kLastStepRoom, 1e-6);
  // A dump of 0.12 s: the next answers are due at 0.38 s, and come within the half second.
  EXPECT_NEAR(answer(0.12), AnswerRule::kPersonWait, 1e-6);
  EXPECT_NEAR(rule.lastStepRoom(), 0.12, 1e-6);
  EXPECT_NEAR(answer(0.12), AnswerRule::kAnswerTarget - 0.12, 1e-6);
  // However long a last step, the answer waits for some of its work.
  answer(5);
  EXPECT_NEAR(rule.lastStepRoom(), AnswerRule::kLastStepRoomLimit, 1e-6);
  // A step that settling itself ran past the deadline counts as well: the step under way when
  // the answer was due (0.1 s a step) ends 0.03 s after it.
  for (size_t i = 0; i < AnswerRule::kLastStepsKept; ++i) answer(0.001);
  EXPECT_NEAR(rule.lastStepRoom(), AnswerRule::kLastStepRoom, 1e-6);
  test::WorkInSteps steps;
  steps.work = beginWork("list");
  rule.commandCame();
  const double came = now();
  advance(0.03);
  mainQueue().async([&] { steps.step(); });
  rule.settle();
  EXPECT_NEAR(now(), came + 0.53, 1e-6);
  rule.answerGiven();
  EXPECT_NEAR(rule.lastStepRoom(), 0.08, 1e-6);
  // A `wait` lets its time pass before it settles: that time is no last step.
  for (size_t i = 0; i < AnswerRule::kLastStepsKept; ++i) answer(0.001);
  rule.commandCame();
  advance(2);
  rule.settle();
  rule.answerGiven();
  EXPECT_NEAR(rule.lastStepRoom(), AnswerRule::kLastStepRoom, 1e-6);
  steps.work.reset();
  list.reset();
}

TEST(AnswerRuleTest, TheLineNamesWhatIsStillComing) {
  struct Case {
    std::vector<std::string> coming;
    const char* line;
    double dueIn = 0;
  };
  const Case cases[] = {
      {{}, ""},
      {{"the list of places"}, "still coming: the list of places (screen or wait 1 shows it)"},
      {{"the search's results", "pictures"},
       "still coming: the search's results and pictures (screen or wait 1 shows them)"},
      {{"a", "b", "c"}, "still coming: a, b and c (screen or wait 1 shows them)"},
      {{"a"}, "still coming: a (screen or wait 1 shows it)", 0.8},
      {{"a", "b"}, "still coming: a and b (wait 12 shows them)", 11.2},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerRule::stillComingLine(c.coming, c.dueIn), c.line);
}

}  // namespace
