#include "platform/device/CommandInterpreter.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <utility>

#include "platform/device/DeviceInput.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/NetworkConditions.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "support/SampleScreen.h"
#include "support/WorkInSteps.h"

using namespace platform;

namespace {

// A parsed line as a short text: the command's fields that matter, or "error: …", or "blank".
std::string describe(const ParsedLine& parsed) {
  if (parsed.isBlank()) return "blank";
  if (!parsed.command) return "error: " + parsed.error;
  const Command& c = *parsed.command;
  switch (c.kind) {
    case Command::Kind::screen:
      return "screen";
    case Command::Kind::tap:
      return "tap [" + c.text + "]";
    case Command::Kind::doubleTap:
      return "doubletap [" + c.text + "]";
    case Command::Kind::toggle:
      return "toggle [" + c.text + "]";
    case Command::Kind::row:
      return "row " + std::to_string(c.section) + " " + std::to_string(c.row);
    case Command::Kind::hold:
      return "hold [" + c.text + "]";
    case Command::Kind::index:
      return "index [" + c.text + "]";
    case Command::Kind::minus:
      return "minus [" + c.text + "]";
    case Command::Kind::back:
      return "back";
    case Command::Kind::type:
      return "type [" + c.text + "]";
    case Command::Kind::pressReturn:
      return "return";
    case Command::Kind::deleteBackward:
      return "delete";
    case Command::Kind::clear:
      return "clear";
    case Command::Kind::swipe:
      return "swipe " + std::to_string(unsigned(c.direction)) + " [" + c.text + "]";
    case Command::Kind::shake:
      return "shake";
    case Command::Kind::rotate:
      return "rotate " + std::to_string(int(c.orientation));
    case Command::Kind::move:
      return "move " + std::to_string(c.latitude) + " " + std::to_string(c.longitude);
    case Command::Kind::network:
      return "network " + c.text;
    case Command::Kind::pin:
      return "pin [" + c.text + "]";
    case Command::Kind::zoom:
      return "zoom " + c.text;
    case Command::Kind::alert:
      return "alert [" + c.text + "]";
    case Command::Kind::sms:
      return std::string("sms ") + toString(c.result);
    case Command::Kind::copyIn:
      return "copy-in [" + c.text + "]";
    case Command::Kind::wait:
      return "wait " + std::to_string(c.seconds);
    case Command::Kind::help:
      return "help";
    case Command::Kind::quit:
      return "quit";
  }
  return "?";
}

TEST(CommandInterpreterParseTest, ReadsEachCommandAndSaysWhatIsWrongWithTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "blank"},
      {"   \t", "blank"},
      {"# launch, then the menu", "blank"},
      {"screen", "screen"},
      {"  screen \r", "screen"},
      {"tap Yes, sure", "tap [Yes, sure]"},
      {"tap   two  spaces ", "tap [two  spaces]"},
      {"pin Casa Pepe", "pin [Casa Pepe]"},
      {"zoom out", "zoom out"},
      {"tap", "error: tap needs a text"},
      {"toggle Show closed places", "toggle [Show closed places]"},
      {"toggle", "error: toggle needs a text"},
      {"minus Province", "minus [Province]"},
      {"minus", "error: minus needs a text"},
      {"row 0 12", "row 0 12"},
      {"row 1", "error: row needs a section and a row: two whole numbers from 0"},
      {"row -1 0", "error: row needs a section and a row: two whole numbers from 0"},
      {"row a b", "error: row needs a section and a row: two whole numbers from 0"},
      {"row 0 99999999999", "error: row needs a section and a row: two whole numbers from 0"},
      {"back", "back"},
      {"back now", "error: back takes nothing after it"},
      {"type Casa Pepe", "type [Casa Pepe]"},
      {"return", "return"},
      {"delete", "delete"},
      {"delete all", "error: delete takes nothing after it"},
      {"clear", "clear"},
      {"hold +53 7 830 1234", "hold [+53 7 830 1234]"},
      {"hold", "error: hold needs a text"},
      {"index #", "index [#]"},
      // A text copied from the screen, quotes and escapes as it shows them.
      {"index \"#\"", "index [#]"},
      {"tap \"Places\"", "tap [Places]"},
      {"tap \"T\\nCall\"", "tap [T\nCall]"},
      {"toggle \"say \\\"hi\\\" \\\\ there\"", "toggle [say \"hi\" \\ there]"},
      {"swipe left \"Casa Pepe\"", "swipe 2 [Casa Pepe]"},
      {"tap \"a\" or \"b\"", "tap [\"a\" or \"b\"]"},
      {"tap \"bad \\q\"", "tap [\"bad \\q\"]"},
      {"tap \"\"", "error: tap needs a text"},
      {"type \"as typed\"", "type [\"as typed\"]"},
      {"index", "error: index needs a text"},
      {"swipe left", "swipe 2 []"},
      {"swipe right Casa Pepe", "swipe 1 [Casa Pepe]"},
      {"swipe sideways", "error: swipe needs a direction: left, right, up or down"},
      {"shake", "shake"},
      {"doubletap picture", "doubletap [picture]"},
      {"doubletap", "error: doubletap needs a text"},
      {"rotate left", "rotate 4"},
      {"rotate portrait", "rotate 1"},
      {"rotate sideways",
       "error: rotate needs an orientation: portrait, left, right or upside-down"},
      {"move 23.1 -82.38", "move 23.100000 -82.380000"},
      {"move 23.1", "error: move needs a latitude and a longitude"},
      {"network off", "network off"},
      {"network on", "network on"},
      {"network", "error: network needs a state: on or off"},
      {"alert Delete", "alert [Delete]"},
      {"sms sent", "sms sent"},
      {"sms cancelled", "sms cancelled"},
      {"sms failed", "sms failed"},
      {"sms maybe", "error: sms needs an answer: sent, cancelled or failed"},
      {"copy-in /tmp/zarbuto-20170301.db", "copy-in [/tmp/zarbuto-20170301.db]"},
      {"copy-in", "error: copy-in needs a text"},
      {"wait 0.5", "wait 0.500000"},
      {"wait 30", "wait 30.000000"},
      {"wait -1", "error: wait needs a number of seconds from 0 to 86400"},
      {"wait soon", "error: wait needs a number of seconds from 0 to 86400"},
      {"wait 86401", "error: wait needs a number of seconds from 0 to 86400"},
      {"help", "help"},
      {"quit", "quit"},
      {"Tap Menu", "error: unknown command \"Tap\" (help lists the commands)"},
      {"dance", "error: unknown command \"dance\" (help lists the commands)"},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(describe(CommandInterpreter::parse(line)), expected) << "line: " << line;
  }
}

// The commands the README's table of commands names: the first word of each backquoted
// command in its first column.
std::set<std::string> readmeCommands() {
  std::ifstream readme(test::sourceDir() + "/README.md");
  std::set<std::string> names;
  bool inTable = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("| command |")) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (!line.starts_with("|")) break;
    // The first cell: up to the first "|" not written as "\|" (an escaped bar inside the cell).
    size_t bar = 1;
    while (bar < line.size() && !(line[bar] == '|' && line[bar - 1] != '\\')) ++bar;
    const std::string cell = line.substr(1, bar - 1);
    for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at)) {
      const size_t end = cell.find('`', at + 1);
      if (end == std::string::npos) break;
      const std::string command = cell.substr(at + 1, end - at - 1);
      names.insert(command.substr(0, command.find(' ')));
      at = end + 1;
    }
  }
  return names;
}

TEST(CommandInterpreterHelpTest, HelpAndTheReadmeListTheSameCommands) {
  const std::vector<std::string> names = CommandInterpreter::commandNames();
  const std::string help = CommandInterpreter::help();
  for (const std::string& name : names)
    EXPECT_NE(help.find("\n  " + name), std::string::npos) << name;
  EXPECT_EQ(readmeCommands(), std::set<std::string>(names.begin(), names.end()));
}

class CommandInterpreterTest : public testing::Test {
 protected:
  device_test::Sample sample_;
  CommandInterpreter interpreter_;
  std::vector<std::string>& log() { return sample_.search->log; }

  CommandOutcome perform(const std::string& line) {
    auto outcome = interpreter_.performLine(line);
    EXPECT_TRUE(outcome) << line;
    return outcome.value_or(CommandOutcome{});
  }
};

TEST_F(CommandInterpreterTest, TapsTheExactTextFirstThenTheFirstThatContainsItAndTakesTheTap) {
  struct Case {
    const char* text;
    const char* message;
    const char* logged;  // "" when nothing ran
  };
  const Case cases[] = {
      // A row by one of its texts, or by a part of it.
      {"Azafrán", "tapped row [0,1] \"Azafrán\"", "select [0,1]"},
      {"Donostiarra", "tapped row [0,0] \"Asador Donostiarra | Calle Mayor 1\"", "select [0,0]"},
      {"Filt", "tapped button \"Filtros\"", "Filtros"},
      // The exact "a" (the bar button) wins over every text that contains an "a".
      {"a", "tapped bar button \"a\"", "menu"},
      // "ar": the label takes no touches and "Guardar" is disabled, so the field gets the tap;
      // the hidden "Secreto" never counts.
      {"ar", "tapped text field \"Buscar restaurante\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    log().clear();
    const CommandOutcome outcome = perform(std::string("tap ") + c.text);
    EXPECT_EQ(outcome.status, CommandOutcome::Status::done);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(log(), *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
  }
  EXPECT_EQ(interpreter_.failureCount(), 0);
}

TEST_F(CommandInterpreterTest, RefusedAndInvalidCommandsAreCountedAndSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"tap Nada", "tap refused: nothing on the screen shows \"Nada\""},
      {"tap Guardar", "tap refused: UIButton \"Guardar\" (disabled) is disabled"},
      {"tap Secreto", "tap on button \"Secreto\" refused: UIButton \"Secreto\" is hidden"},
      {"tap Llamar",
       "tap refused: UILabel \"T Llamar\" does not take user interaction (it has "
       "user interaction disabled)"},
      {"row 3 0", "tap on row [3,0] refused: the table has no such row"},
      {"back", "back refused: no back button on the screen"},
      {"alert OK", "answer refused: no alert on the screen"},
      {"sms sent", "answer refused: no message composer on the screen"},
      {"dance", "unknown command \"dance\" (help lists the commands)"},
  };
  int failures = 0;
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    const CommandOutcome outcome = perform(line);
    EXPECT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.message, message);
    EXPECT_EQ(interpreter_.failureCount(), ++failures);
  }
  EXPECT_TRUE(log().empty());
  EXPECT_FALSE(interpreter_.performLine("# a comment"));
  EXPECT_EQ(perform("quit").status, CommandOutcome::Status::quit);
  EXPECT_EQ(interpreter_.failureCount(), failures);
}

TEST_F(CommandInterpreterTest, EveryCommandTakesAPartOfTheTextAndSetsCaseAndAccentsAside) {
  const std::pair<const char*, const char*> cases[] = {
      {"tap azafran", "tapped row [0,1] \"Azafrán\""},
      {"tap FILTROS", "tapped button \"Filtros\""},
      {"doubletap filt", "double-tapped button \"Filtros\""},
      {"toggle llamar", "switched \"T Llamar\" off"},
      {"swipe left donostiarra",
       "swipe on row [0,0] \"Asador Donostiarra | Calle Mayor 1\": nothing takes it"},
      {"hold la uva",
       "hold on row [1,0] \"Bodega \\\"La Uva\\\" | Plaza\\nMayor\": nothing takes it"},
  };
  for (const auto& [line, message] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(perform(line).message, message);
  }
}

// A list of 30 rows, "Row 0" … "Row 29", of which the first four fit its 200 points. Each row
// made runs `rowMade` (such as asking for the row's picture).
class LongList final : public UITableViewDataSource {
 public:
  int numberOfRowsInSection(UITableView&, int) override { return 30; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    cell->textLabel().setText("Row " + std::to_string(path.row));
    if (rowMade) rowMade();
    return cell;
  }
  std::function<void()> rowMade;
};

TEST_F(CommandInterpreterTest, ARowBeyondTheVisibleOnesSaysWhichWayToSwipe) {
  LongList list;
  auto table = std::make_shared<UITableView>(CGRect::make(0, 300, 320, 200));
  table->registerCellFactory("row", [] {
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "row");
  });
  table->setRowHeight(50);
  table->setDataSource(&list);
  sample_.search->view()->addSubview(table);
  EXPECT_EQ(perform("tap Row 20").message, "tap refused: \"Row 20\" is below: swipe up");
  EXPECT_EQ(perform("toggle row 25").message, "toggle refused: \"Row 25\" is below: swipe up");
  EXPECT_EQ(perform("tap Nada").message, "tap refused: nothing on the screen shows \"Nada\"");
  table->setContentOffset({0, 1000});
  EXPECT_EQ(perform("tap Row 1").message, "tap refused: \"Row 1\" is above: swipe down");
  EXPECT_EQ(perform("tap Row 20").message, "tapped row [0,20] \"Row 20\"");
  table->setDataSource(nullptr);
}

TEST_F(CommandInterpreterTest, RowsOfTheFrontTableAndTypingIntoTheFrontField) {
  EXPECT_EQ(perform("row 1 0").message, "tapped row [1,0]");
  EXPECT_EQ(log(), (std::vector<std::string>{"select [1,0]"}));
  // Nothing is being edited: the front field takes the text, and keeps it for more.
  EXPECT_EQ(perform("type Asa").message,
            "typed \"Asa\" into text field \"Buscar restaurante\" (3 characters accepted)");
  EXPECT_EQ(perform("type dor").status, CommandOutcome::Status::done);
  EXPECT_EQ(sample_.search->field->text(), "Asador");
  EXPECT_EQ(perform("return").message, "pressed return");
}

TEST_F(CommandInterpreterTest, SettlingLetsTransitionsEndButNotRepeatingAnimations) {
  auto card = std::make_shared<UIViewController>();
  card->setTitle("Lugar");
  sample_.nav->pushViewController(card, true);
  // A spinner-like animation on the new screen that only ends when removed.
  UIView::animateWithDuration(
      1, 0, UIViewAnimationOptions::repeat, [&] { card->view()->setAlpha(0.5); }, nullptr);
  // While the transition runs the screen takes no touches; settling lets it end.
  EXPECT_FALSE(DeviceInput::back());
  const double start = now();
  EXPECT_EQ(perform("screen").status, CommandOutcome::Status::done);
  EXPECT_GT(now(), start);
  EXPECT_LT(now(), start + 2);             // the end of the transition, not the limit
  EXPECT_EQ(runningAnimationCount(), 1u);  // the repeating one
  const double settled = now();
  EXPECT_EQ(perform("screen").status, CommandOutcome::Status::done);
  EXPECT_EQ(now(), settled);

  EXPECT_EQ(perform("back").message, "tapped back button \"Buscar\"");
  EXPECT_EQ(sample_.nav->viewControllers().size(), 1u);
  EXPECT_GT(now(), settled);
  EXPECT_LT(now(), settled + 2);
  EXPECT_TRUE(DeviceInput::tap("Filtros"));  // no transition under way any more
}

TEST_F(CommandInterpreterTest, WaitLetsExactlyThatMuchTimePass) {
  std::vector<double> fired;
  auto timer = NSTimer::scheduledTimer(5, true, [&](NSTimer&) { fired.push_back(now()); });
  const double start = now();
  EXPECT_EQ(perform("wait 12.5").message, "waited 12.5 s");
  EXPECT_EQ(now(), start + 12.5);
  EXPECT_EQ(fired, (std::vector<double>{start + 5, start + 10}));
  timer->invalidate();
}

TEST_F(CommandInterpreterTest, AScriptWaitsForBackgroundWorkAndWhatItPostsBack) {
  // A query off the main thread, then the list built from its results, then the list's own work
  // off the main thread: each hand-over is waited for.
  int waits = 0;
  BackgroundWork background;
  background.waitUntilFinished = [&](double, const std::set<uint64_t>&) {
    ++waits;
    if (waits == 1) mainQueue().async([&] { log().push_back("results"); });
    if (waits == 2) mainQueue().async([&] { log().push_back("list built"); });
    return true;
  };
  CommandInterpreter script(background);
  ASSERT_TRUE(script.performLine("screen"));
  EXPECT_EQ(log(), (std::vector<std::string>{"results", "list built"}));
  EXPECT_EQ(waits, 3);
}

// A task due during a script's wait starts work off the main thread (a check a timer begins):
// the clock stops there until that work and what it posts back have run, as a phone hears the
// answer in moments, so the work's time-out, later on the clock, never finds it unanswered.
TEST_F(CommandInterpreterTest, AScriptsWaitHearsTheWorkATaskStartsBeforeTheClockMovesOn) {
  std::set<uint64_t> underWay;
  const double start = now();
  BackgroundWork background;
  background.underWay = [&] { return underWay; };
  background.waitUntilFinished = [&](double, const std::set<uint64_t>&) {
    if (!underWay.empty()) {
      underWay.clear();
      mainQueue().async(
          [&] { log().push_back("answered at " + std::to_string(int(now() - start))); });
    }
    return true;
  };
  CommandInterpreter script(background);
  asyncAfterUnawaited(100, [&] {
    underWay.insert(1);  // the request starts, with its time-out
    asyncAfterUnawaited(60, [&] {
      if (!underWay.empty()) log().push_back("timed out");
    });
  });
  ASSERT_TRUE(script.performLine("wait 200"));
  EXPECT_EQ(log(), std::vector<std::string>{"answered at 100"});
  EXPECT_EQ(now(), start + 200);
}

// A bar that bounces to and fro: each leg of one second starts when the last one ends, for as
// long as the view exists.
void bounce(const std::weak_ptr<UIView>& weak, bool right) {
  auto view = weak.lock();
  if (!view) return;
  UIView::animateWithDuration(
      1, 0, UIViewAnimationOptions::curveLinear,
      [&] { view->setFrame(CGRect::make(right ? 200 : 0, 0, 100, 2)); },
      [weak, right](bool finished) {
        if (finished) bounce(weak, !right);
      });
}

TEST_F(CommandInterpreterTest, AnEndlessAnimationNeverHoldsACommand) {
  // Shown (an indeterminate bar after an error) or hidden (a bar left bouncing when hidden).
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    auto bar = std::make_shared<UIView>(CGRect::make(0, 300, 100, 2));
    bar->setHidden(hidden);
    sample_.search->view()->addSubview(bar);
    bounce(bar, true);
    const double start = now();
    // The leg under way when the command came ends; the loop it starts is not waited for.
    EXPECT_EQ(perform("screen").status, CommandOutcome::Status::done);
    EXPECT_EQ(now(), start + 1);
    EXPECT_EQ(perform("tap Filtros").status, CommandOutcome::Status::done);
    EXPECT_EQ(perform("screen").status, CommandOutcome::Status::done);
    EXPECT_EQ(now(), start + 1);
    EXPECT_EQ(runningAnimationCount(), 1u);  // it goes on meanwhile
    bar->removeFromSuperview();
    runUntilIdle();
  }
}

TEST_F(CommandInterpreterTest, APersonIsAnsweredOnceTheScreenSettlesWhileBackgroundWorkGoesOn) {
  auto status = std::make_shared<UILabel>(CGRect::make(10, 300, 300, 20));
  status->setText("Applying the update 10%");
  sample_.search->view()->addSubview(status);
  // A long update off the main thread: a script's command waits for it, a person's never does.
  int waits = 0;
  BackgroundWork background;
  background.waitForAll = false;
  background.waitUntilFinished = [&](double, const std::set<uint64_t>&) {
    if (++waits == 1) mainQueue().async([&] { status->setText("Up to date"); });
    return true;
  };
  CommandInterpreter person(background);

  // An update's bar started bouncing before the command (its first leg is no transition the
  // command brought: not waited for). What the command itself does still runs before the
  // answer: its main-queue work and the transition that starts (the clock moves to its end),
  // not the work off the main thread.
  auto bar = std::make_shared<UIView>(CGRect::make(0, 330, 100, 2));
  sample_.window->addSubview(bar);
  bounce(bar, true);
  const double start = now();
  auto card = std::make_shared<UIViewController>();
  card->setTitle("Lugar");
  mainQueue().async([&] {
    log().push_back("posted by the tap");
    sample_.nav->pushViewController(card, true);
  });
  ASSERT_EQ(person.performLine("screen")->status, CommandOutcome::Status::done);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(log(), (std::vector<std::string>{"posted by the tap"}));
  EXPECT_GT(now(), start);
  EXPECT_LT(now(), start + 0.9);           // the push's end, not the leg's (1 s)
  EXPECT_EQ(runningAnimationCount(), 1u);  // the bar's leg goes on
  const double settled = now();
  EXPECT_EQ(status->text(), "Applying the update 10%");

  // A task the work posts meanwhile runs on the main queue as it comes (the program's loop turns
  // between commands) and shows in the next answer; a task due later is not waited for.
  mainQueue().async([&] { status->setText("Applying the update 60%"); });
  mainQueue().asyncAfter(30, [&] { status->setText("Up to date"); });
  ASSERT_TRUE(person.performLine("screen"));
  EXPECT_EQ(status->text(), "Applying the update 60%");
  EXPECT_EQ(now(), settled);
  EXPECT_EQ(waits, 0);
  ASSERT_TRUE(person.performLine("wait 30"));
  EXPECT_EQ(status->text(), "Up to date");

  // A script's command waits for all of it.
  status->setText("Applying the update 10%");
  background.waitForAll = true;
  CommandInterpreter script(background);
  ASSERT_TRUE(script.performLine("screen"));
  EXPECT_EQ(waits, 2);  // the work, then once more after what it posted back
  EXPECT_EQ(status->text(), "Up to date");
  bar->removeFromSuperview();
  runUntilIdle();
}

// What a tap's handling posts for later (a list reloaded a moment after a delete, which then
// posts the reload's own step) is part of the tap's answer, for a person and a script; a task
// that is not the command's (posted before it came) is not waited for, nor one posted
// unawaited, and the next command does not wait for them either.
TEST_F(CommandInterpreterTest, ATapsAnswerShowsWhatItsHandlingPostedForLater) {
  sample_.search->filters->addAction(
      [this](UIControl&) {
        mainQueue().asyncAfter(0.3, [this] {
          log().push_back("reloaded");
          mainQueue().asyncAfter(0.2, [this] { log().push_back("rows shown"); });
        });
        asyncAfterUnawaited(4, [this] { log().push_back("time-out"); });
      },
      UIControlEvents::touchUpInside);
  for (const bool person : {true, false}) {
    SCOPED_TRACE(person ? "person" : "script");
    BackgroundWork background;
    background.waitForAll = !person;
    CommandInterpreter interpreter(background);
    log().clear();
    mainQueue().asyncAfter(2, [this] { log().push_back("not the tap's"); });
    const double start = now();
    EXPECT_EQ(interpreter.performLine("tap Filtros")->message, "tapped button \"Filtros\"");
    if (person) {
      // A person is answered in time: what is due after that is named as still coming.
      EXPECT_EQ(interpreter.stillComing(),
                "still coming: the command's action due in 1 s (screen or wait 1 shows it)");
      EXPECT_EQ(log(), (std::vector<std::string>{"Filtros", "reloaded"}));
      EXPECT_NEAR(now(), start + AnswerRule::kPersonWait, 1e-6);
    } else {
      EXPECT_EQ(interpreter.stillComing(), "");
      EXPECT_EQ(log(), (std::vector<std::string>{"Filtros", "reloaded", "rows shown"}));
      EXPECT_NEAR(now(), start + 0.5, 1e-6);
    }
    const double answered = now();
    ASSERT_TRUE(interpreter.performLine("screen"));
    EXPECT_EQ(now(), answered);
    ASSERT_TRUE(interpreter.performLine("wait 4"));
    EXPECT_EQ(log(), (std::vector<std::string>{"Filtros", "reloaded", "rows shown", "not the tap's",
                                               "time-out"}));
  }
}

// A person's next command acts on the screen as the last one's delayed action leaves it (a menu
// that selects a row half a second after a tap and shows another screen): the action named as
// still coming happens first when it is due within the answer's wait; one due later does not
// hold the command.
TEST_F(CommandInterpreterTest, APersonsNextTapComesAfterTheActionTheLastAnswerNamedAsComing) {
  sample_.search->filters->addAction(
      [this](UIControl&) {
        mainQueue().asyncAfter(0.5, [this] { sample_.search->secret->setHidden(false); });
        mainQueue().asyncAfter(3, [this] { log().push_back("much later"); });
      },
      UIControlEvents::touchUpInside);
  BackgroundWork background;
  background.waitForAll = false;
  CommandInterpreter person(background);
  const double start = now();
  EXPECT_EQ(person.performLine("tap Filtros")->message, "tapped button \"Filtros\"");
  EXPECT_EQ(person.stillComing(),
            "still coming: the command's action due in 3 s (wait 3 shows it)");
  EXPECT_NEAR(now(), start + AnswerRule::kPersonWait, 1e-6);
  // Written at once: the tap on what the selection shows lands on it.
  const auto tapped = person.performLine("tap Secreto");
  ASSERT_TRUE(tapped);
  EXPECT_EQ(tapped->message, "tapped button \"Secreto\"");
  EXPECT_NEAR(now(), start + 0.5, 1e-6);
  EXPECT_EQ(log(), (std::vector<std::string>{"Filtros", "Secreto"}));
}

// A person who taps what the screen is still filling in (a list's rows, the map's pins) is
// answered as if they had waited for it to show, within the answer's own wait; past it the tap
// acts on the screen as it is (here it is refused), and the answer says what is still coming.
TEST_F(CommandInterpreterTest, ATapOnWhatIsStillComingWaitsForItWithinTheAnswersWait) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}};
  CommandInterpreter person(background);
  // The work is under way when the command comes, or about to start: a task already posted
  // begins it (as a screen sets itself up one main-queue turn after it appears).
  const struct {
    double comesAfter;
    bool aboutToStart;
    CommandOutcome::Status status;
    const char* message;
    const char* stillComing;
  } cases[] = {
      {0.1, false, CommandOutcome::Status::done, "tapped button \"Secreto\"", ""},
      {0.1, true, CommandOutcome::Status::done, "tapped button \"Secreto\"", ""},
      {1.0, false, CommandOutcome::Status::refused,
       "tap refused for now: the screen is still filling in with the list (wait 1, then try "
       "again)",
       "still coming: the list (screen or wait 1 shows it)"},
      {1.0, true, CommandOutcome::Status::refused,
       "tap refused for now: the screen is still filling in with the list (wait 1, then try "
       "again)",
       "still coming: the list (screen or wait 1 shows it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.comesAfter << (c.aboutToStart ? " about to start" : ""));
    sample_.search->secret->setHidden(true);
    log().clear();
    auto start = [comesAfter = c.comesAfter, secret = sample_.search->secret] {
      mainQueue().asyncAfter(comesAfter,
                             [secret, work = beginWork("list")] { secret->setHidden(false); });
    };
    if (c.aboutToStart) {
      mainQueue().async(start);
    } else {
      start();
    }
    const CommandOutcome outcome = *person.performLine("tap Secreto");
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(person.stillComing(), c.stillComing);
    EXPECT_EQ(log(), c.status == CommandOutcome::Status::done ? std::vector<std::string>{"Secreto"}
                                                              : std::vector<std::string>{});
    ASSERT_TRUE(person.performLine("wait 1"));
    EXPECT_FALSE(sample_.search->secret->isHidden());
  }
  // A command typed while the screen fills in acts on it once it has: "ar" would tap the field
  // while "Guardar" is disabled, and taps the button the work enables.
  mainQueue().asyncAfter(
      0.1, [save = sample_.search->save, work = beginWork("list")] { save->setEnabled(true); });
  log().clear();
  EXPECT_EQ(person.performLine("tap ar")->message, "tapped button \"Guardar\"");
  EXPECT_EQ(log(), std::vector<std::string>{"Guardar"});
  sample_.search->save->setEnabled(false);
  // Nothing under way: a tap on what is not there is refused at once.
  sample_.search->secret->setHidden(true);
  const double start = now();
  EXPECT_EQ(person.performLine("tap Secreto")->status, CommandOutcome::Status::refused);
  EXPECT_EQ(now(), start);
}

// Work that fills the screen in steps, a main-queue task each (test::WorkInSteps, as the map's
// pins are placed a few thousand at a time; each step moves the manual clock as the real clock
// moves while a task runs).
// A person's command that acts when its answer is due, the screen still filling in steps, is
// handled as its answer is settled: what the tap sets off runs, but the steps go on after the
// answer (which names them as still coming) rather than inside the tap or before it.
TEST_F(CommandInterpreterTest, ACommandAtItsDeadlineLeavesTheStepsOfWorkToAfterItsAnswer) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}};
  CommandInterpreter person(background);
  for (const char* line : {"tap Filtros", "tap \"a\""}) {  // the content, a bar button
    SCOPED_TRACE(line);
    log().clear();
    test::WorkInSteps steps{.work = beginWork("list")};
    mainQueue().async([&] { steps.step(); });
    const CommandOutcome outcome = *person.performLine(line);
    EXPECT_EQ(outcome.status, CommandOutcome::Status::done) << outcome.message;
    EXPECT_EQ(log().size(), 1u);
    EXPECT_LT(steps.done, steps.count);
    EXPECT_EQ(person.stillComing(), "still coming: the list (screen or wait 1 shows it)");
    ASSERT_TRUE(person.performLine("wait 2"));
    EXPECT_EQ(steps.done, steps.count);
  }
}

// A tap on the screen's frame (a bar button, a tab) does not wait for the list to fill in: it acts
// at once, and the transition it brings begins then, not when the answer's wait for the list
// ends. A tap on the content still waits for it.
TEST_F(CommandInterpreterTest, ATapOnTheScreensFrameActsWithoutWaitingForTheList) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}};
  CommandInterpreter person(background);
  const struct {
    const char* line;
    const char* logged;
    bool actedBeforeTheList;
  } cases[] = {
      {"tap \"a\"", "menu", true},        // a bar button
      {"tap Filtros", "Filtros", false},  // the content: once the list has come
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    log().clear();
    // The list comes 0.3 s after the command; a look at 0.1 s sees whether the tap acted.
    mainQueue().asyncAfter(0.3, [work = beginWork("list")] {});
    bool actedAtTheLook = false;
    mainQueue().asyncAfter(0.1, [&] { actedAtTheLook = !log().empty(); });
    const CommandOutcome outcome = *person.performLine(c.line);
    EXPECT_EQ(outcome.status, CommandOutcome::Status::done) << outcome.message;
    EXPECT_EQ(log(), std::vector<std::string>{c.logged});
    EXPECT_EQ(actedAtTheLook, c.actedBeforeTheList);
    ASSERT_TRUE(person.performLine("wait 1"));
  }
}

// Work that fills one part of the screen (a list, a map) holds back only the commands that act
// there: a tap on a row of the list, or a row by its number, waits for the list, while a tap on
// a button beside it acts at once (as a side menu's row does over a map whose pins come). Work
// that names no part fills the whole screen; pictures bring nothing a command names and hold
// back none.
TEST_F(CommandInterpreterTest, ACommandWaitsOnlyForWorkThatFillsWhereItActs) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}, {"picture", "pictures", false}};
  CommandInterpreter person(background);
  const auto elsewhere = std::make_shared<UIView>(CGRect::make(0, 0, 10, 10));  // not on screen
  const void* table = static_cast<const UIView*>(sample_.search->table.get());
  const struct {
    const char* name;
    const char* kind;
    const void* fills;  // nullptr: the whole screen
    const char* line;
    const char* logged;
    bool actedBeforeTheWork;
  } cases[] = {
      {"a row of the list", "list", table, "tap Azafrán", "select [0,1]", false},
      {"a row of the list by number", "list", table, "row 0 1", "select [0,1]", false},
      {"a button beside the list", "list", table, "tap Filtros", "Filtros", true},
      {"a row where nothing fills", "list", elsewhere.get(), "tap Azafrán", "select [0,1]", true},
      {"a button, the whole screen filling", "list", nullptr, "tap Filtros", "Filtros", false},
      {"a row while pictures come", "picture", nullptr, "tap Azafrán", "select [0,1]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log().clear();
    // The work ends 0.3 s after the command; a look at 0.1 s sees whether the command acted.
    WorkFills fills;
    if (c.fills != nullptr) fills = [fill = c.fills] { return fill; };
    mainQueue().asyncAfter(0.3, [work = beginWork(c.kind, {}, fills)] {});
    bool actedAtTheLook = false;
    mainQueue().asyncAfter(0.1, [&] { actedAtTheLook = !log().empty(); });
    const CommandOutcome outcome = *person.performLine(c.line);
    EXPECT_EQ(outcome.status, CommandOutcome::Status::done) << outcome.message;
    EXPECT_EQ(log(), std::vector<std::string>{c.logged});
    EXPECT_EQ(actedAtTheLook, c.actedBeforeTheWork);
    ASSERT_TRUE(person.performLine("wait 1"));
  }
}

// A chain of main-queue steps going on when a person's command comes (the map's pins, a few
// thousand a step) lets the command act after the step already queued, as the loop's next turn
// on the phone takes the touch: the chain does not run on first for the answer's whole wait
// while the transition the command brings waits behind it.
TEST_F(CommandInterpreterTest, AChainOfStepsGoingOnLetsTheCommandActAfterTheStepQueued) {
  BackgroundWork background;
  background.waitForAll = false;
  CommandInterpreter person(background);
  log().clear();
  constexpr int kSteps = 50;
  std::function<void(int)> step = [&](int left) {
    log().push_back("step");
    if (left > 1) mainQueue().async([&step, left] { step(left - 1); });
  };
  mainQueue().async([&step] { step(kSteps); });
  const CommandOutcome outcome = *person.performLine("tap Filtros");
  EXPECT_EQ(outcome.status, CommandOutcome::Status::done) << outcome.message;
  ASSERT_GE(log().size(), 2u);
  EXPECT_EQ(log()[0], "step");
  EXPECT_EQ(log()[1], "Filtros");
  ASSERT_TRUE(person.performLine("wait 1"));
  EXPECT_EQ(std::count(log().begin(), log().end(), "step"), kSteps);  // the chain went on
}

// A command that finds nothing to act on is refused "for now" only while work that may bring
// what it names is under way (a list's rows), and no longer than that work; pictures bring no
// text, so while only they come the refusal says that nothing on the screen shows it, at once and
// at every try, even where looking for the text starts more pictures. The answer still names the
// pictures as still coming.
TEST_F(CommandInterpreterTest, ARefusalIsForNowOnlyWhileWorkThatMayBringItsTargetGoesOn) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}, {"picture", "pictures", false}};
  CommandInterpreter person(background);
  const char* nothing = "tap refused: nothing on the screen shows \"Nada\"";
  const char* forNow =
      "tap refused for now: the screen is still filling in with the list (wait 1, then try again)";
  const struct {
    const char* name;
    std::vector<const char*> working;  // the kinds under way for a second
    bool picturedList;
    const char* message;
    const char* stillComing;
  } cases[] = {
      {"rows on their way",
       {"list"},
       false,
       forNow,
       "still coming: the list (screen or wait 1 shows it)"},
      {"pictures on their way",
       {"picture"},
       false,
       nothing,
       "still coming: pictures (screen or wait 1 shows it)"},
      {"rows and pictures",
       {"list", "picture"},
       false,
       forNow,
       "still coming: the list and pictures (screen or wait 1 shows them)"},
      {"pictures the search for the text starts",
       {},
       true,
       nothing,
       "still coming: pictures (screen or wait 1 shows it)"},
  };
  // Rows that each ask for their picture as the row is made, as a place's row does; the picture
  // comes a second later. A command that looks for a row out of view makes rows too, and so
  // starts pictures itself.
  LongList list;
  list.rowMade = [] {
    asyncAfterUnawaited(1, [work = beginWork("picture")] {});  // posted by the picture's worker
  };
  auto table = std::make_shared<UITableView>(CGRect::make(0, 300, 320, 200));
  table->registerCellFactory("row", [] {
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "row");
  });
  table->setRowHeight(50);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.picturedList) {
      table->setDataSource(&list);
      sample_.search->view()->addSubview(table);
      ASSERT_TRUE(person.performLine("wait 1"));  // the pictures of the rows in view came
    }
    for (const char* kind : c.working) mainQueue().asyncAfter(1, [work = beginWork(kind)] {});
    // Twice: a second try, while the work goes on, is answered alike.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      SCOPED_TRACE(attempt);
      const CommandOutcome outcome = *person.performLine("tap Nada");
      EXPECT_EQ(outcome.message, c.message);
      EXPECT_EQ(person.stillComing(), c.stillComing);
    }
    ASSERT_TRUE(person.performLine("wait 1"));
    EXPECT_EQ(workUnderWay("list") + workUnderWay("picture"), 0u);
    table->removeFromSuperview();
    table->setDataSource(nullptr);
  }
}

TEST_F(CommandInterpreterTest, ShakeSwipeMoveAndNetworkReachTheDevice) {
  EXPECT_EQ(perform("shake").message, "shook the device");
  EXPECT_EQ(sample_.window->motions, (std::vector<std::string>{"shake"}));
  EXPECT_EQ(perform("move 23.13 -82.38").message, "moved to 23.130000,-82.380000");
  EXPECT_EQ(CLLocationManager::deviceLocation()->toString(), "23.130000,-82.380000");
  EXPECT_EQ(perform("network off").message, "network off");
  EXPECT_FALSE(isNetworkOnline());
  EXPECT_EQ(perform("network on").message, "network on");
  EXPECT_TRUE(isNetworkOnline());
  // Without a text the swipe goes across the middle of the screen: the table takes none.
  const CommandOutcome swipe = perform("swipe left");
  EXPECT_EQ(swipe.status, CommandOutcome::Status::refused);
  EXPECT_NE(swipe.message.find("nothing takes it"), std::string::npos) << swipe.message;
}

TEST_F(CommandInterpreterTest, HelpListsEveryCommand) {
  const CommandOutcome outcome = perform("help");
  EXPECT_EQ(outcome.status, CommandOutcome::Status::info);
  EXPECT_FALSE(outcome.showsScreen());
  for (const char* word : {"screen", "tap", "row", "back", "type", "return", "swipe", "shake",
                           "move", "alert", "sms", "wait", "help", "quit"}) {
    EXPECT_NE(outcome.message.find("\n  " + std::string(word) + " "), std::string::npos) << word;
  }
}

}  // namespace
