#include "platform/device/CommandInterpreter.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/device/DeviceInput.h"
#include "platform/device/IconNames.h"
#include "platform/device/ScreenElements.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberReading.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/NetworkConditions.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;
using Status = CommandOutcome::Status;

// The longest `wait` a command may ask for: a day.
constexpr double kLongestWait = 24 * 60 * 60;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Splits off the first word; `rest` gets the trimmed remainder.
std::string_view firstWord(std::string_view line, std::string_view& rest) {
  const auto space = line.find_first_of(" \t");
  if (space == std::string_view::npos) {
    rest = {};
    return line;
  }
  rest = trimmed(line.substr(space));
  return line.substr(0, space);
}

ParsedLine invalid(std::string error) {
  return ParsedLine{std::nullopt, std::move(error)};
}

Command commandOf(Command::Kind kind) {
  Command c;
  c.kind = kind;
  return c;
}

ParsedLine command(Command c) {
  return ParsedLine{std::move(c), ""};
}

std::optional<UISwipeGestureRecognizerDirection> directionNamed(std::string_view name) {
  if (name == "left") return UISwipeGestureRecognizerDirection::left;
  if (name == "right") return UISwipeGestureRecognizerDirection::right;
  if (name == "up") return UISwipeGestureRecognizerDirection::up;
  if (name == "down") return UISwipeGestureRecognizerDirection::down;
  return std::nullopt;
}

std::optional<MessageComposeResult> resultNamed(std::string_view name) {
  if (name == "sent") return MessageComposeResult::sent;
  if (name == "cancelled") return MessageComposeResult::cancelled;
  if (name == "failed") return MessageComposeResult::failed;
  return std::nullopt;
}

CommandOutcome outcomeOf(const InputOutcome& input) {
  return {input.done ? Status::done : Status::refused, input.message};
}

// The visible elements of the key window that satisfy `wanted`: the top-most layer first, each
// layer in reading order.
std::vector<ScreenElement> visibleElements(
    const std::function<bool(const ScreenElement&)>& wanted) {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {};
  std::vector<ScreenElement> found;
  for (auto& e : screenElements(*window)) {
    if (e.visible && wanted(e)) found.push_back(std::move(e));
  }
  std::stable_sort(found.begin(), found.end(), [](const ScreenElement& a, const ScreenElement& b) {
    return a.layer > b.layer;
  });
  return found;
}

std::string nameOf(Command::Kind kind);

// --- How each command reads what follows its name.

ParsedLine readNothing(Command c, std::string_view rest) {
  if (!rest.empty()) return invalid(nameOf(c.kind) + " takes nothing after it");
  return command(std::move(c));
}

ParsedLine readText(Command c, std::string_view rest) {
  if (rest.empty()) return invalid(nameOf(c.kind) + " needs a text");
  c.text = std::string(rest);
  return command(std::move(c));
}

// What names something on the screen: the rest of the line, or a text written as the screen
// shows it, in its quoted debug form (`tap "Places"`, `index "#"`, `tap "T\nCall"`). A quoted
// text that does not read back whole stays as written.
std::string targetText(std::string_view rest) {
  return platform::fromDebugForm(rest).value_or(std::string(rest));
}

ParsedLine readTarget(Command c, std::string_view rest) {
  if (rest.empty()) return invalid(nameOf(c.kind) + " needs a text");
  c.text = targetText(rest);
  if (c.text.empty()) return invalid(nameOf(c.kind) + " needs a text");
  return command(std::move(c));
}

ParsedLine readRow(Command c, std::string_view rest) {
  std::string_view rowText;
  const std::string_view sectionText = firstWord(rest, rowText);
  const auto section = readInteger(sectionText);
  const auto row = readInteger(rowText);
  if (!section || !row || *section < 0 || *row < 0 || *section > INT32_MAX || *row > INT32_MAX)
    return invalid("row needs a section and a row: two whole numbers from 0");
  c.section = int(*section);
  c.row = int(*row);
  return command(std::move(c));
}

ParsedLine readSwipe(Command c, std::string_view rest) {
  std::string_view target;
  const auto direction = directionNamed(firstWord(rest, target));
  if (!direction) return invalid("swipe needs a direction: left, right, up or down");
  c.text = targetText(target);
  c.direction = *direction;
  return command(std::move(c));
}

ParsedLine readSms(Command c, std::string_view rest) {
  const auto result = resultNamed(rest);
  if (!result) return invalid("sms needs an answer: sent, cancelled or failed");
  c.result = *result;
  return command(std::move(c));
}

ParsedLine readMove(Command c, std::string_view rest) {
  std::string_view longitudeText;
  const auto latitude = readNumber(firstWord(rest, longitudeText));
  const auto longitude = readNumber(longitudeText);
  if (!latitude || !longitude) return invalid("move needs a latitude and a longitude");
  c.latitude = *latitude;
  c.longitude = *longitude;
  return command(std::move(c));
}

ParsedLine readZoom(Command c, std::string_view rest) {
  if (rest != "in" && rest != "out") return invalid("zoom needs a direction: in or out");
  c.text = std::string(rest);
  return command(std::move(c));
}

ParsedLine readRotate(Command c, std::string_view rest) {
  if (rest == "portrait") {
    c.orientation = UIInterfaceOrientation::portrait;
  } else if (rest == "left") {
    c.orientation = UIInterfaceOrientation::landscapeLeft;
  } else if (rest == "right") {
    c.orientation = UIInterfaceOrientation::landscapeRight;
  } else if (rest == "upside-down") {
    c.orientation = UIInterfaceOrientation::portraitUpsideDown;
  } else {
    return invalid("rotate needs an orientation: portrait, left, right or upside-down");
  }
  return command(std::move(c));
}

ParsedLine readNetwork(Command c, std::string_view rest) {
  if (rest != "on" && rest != "off") return invalid("network needs a state: on or off");
  c.text = std::string(rest);
  return command(std::move(c));
}

ParsedLine readWait(Command c, std::string_view rest) {
  const auto seconds = readNumber(rest);
  if (!seconds || *seconds < 0 || *seconds > kLongestWait)
    return invalid("wait needs a number of seconds from 0 to 86400");
  c.seconds = *seconds;
  return command(std::move(c));
}

// --- The commands, in the order help lists them.

struct CommandSpec {
  Command::Kind kind;
  const char* name;
  const char* arguments;  // as help shows them
  const char* help;       // one line
  ParsedLine (*read)(Command c, std::string_view rest);
};

using K = Command::Kind;
constexpr CommandSpec kCommands[] = {
    {K::screen, "screen", "", "print the screen", readNothing},
    {K::tap, "tap", "TEXT",
     "tap what shows TEXT (else the first that contains it; case and accents aside)", readTarget},
    {K::doubleTap, "doubletap", "TEXT", "double-tap what shows TEXT: a picture zooms in or out",
     readTarget},
    {K::toggle, "toggle", "TEXT", "flip the switch of the row (or label) showing TEXT", readTarget},
    {K::row, "row", "SECTION ROW", "tap a row of the front table", readRow},
    {K::hold, "hold", "TEXT", "hold a finger on what shows TEXT (a long press)", readTarget},
    {K::index, "index", "TITLE", "tap a title of the front list's section index", readTarget},
    {K::minus, "minus", "TEXT", "tap the red minus of an editing row: it shows Delete", readTarget},
    {K::back, "back", "", "the navigation bar's back button", readNothing},
    {K::type, "type", "TEXT", "type into the field being edited", readText},
    {K::pressReturn, "return", "", "the keyboard's return key", readNothing},
    {K::deleteBackward, "delete", "", "the keyboard's delete key", readNothing},
    {K::clear, "clear", "", "the clear button of the field being edited", readNothing},
    {K::swipe, "swipe", "left|right|up|down [TEXT]",
     "swipe across TEXT, else the screen's middle; up and down scroll a list; drags a map",
     readSwipe},
    {K::shake, "shake", "", "shake the device", readNothing},
    {K::rotate, "rotate", "portrait|left|right|upside-down", "turn the device", readRotate},
    {K::move, "move", "LATITUDE LONGITUDE", "walk: the device's known position changes", readMove},
    {K::network, "network", "on|off", "the device finds or loses its network", readNetwork},
    {K::pin, "pin", "TEXT|ID", "tap the map's pin of the place named TEXT (or of place ID)",
     readTarget},
    {K::zoom, "zoom", "in|out", "pinch the map one zoom level in or out", readZoom},
    {K::alert, "alert", "TITLE", "tap an action of the alert on screen", readTarget},
    {K::sms, "sms", "sent|cancelled|failed", "answer the message composer", readSms},
    {K::copyIn, "copy-in", "FILE",
     "copy a file into the app's Documents as file sharing does (half, then the rest)", readText},
    {K::wait, "wait", "SECONDS", "let time pass", readWait},
    {K::help, "help", "", "this list", readNothing},
    {K::quit, "quit", "", "end the session", readNothing},
};

std::string nameOf(Command::Kind kind) {
  for (const CommandSpec& spec : kCommands) {
    if (spec.kind == kind) return spec.name;
  }
  return "?";
}

// The refusal of a command whose target may still be on its way to the screen.
std::string refusedForNow(Command::Kind kind, const std::vector<std::string>& coming) {
  std::string what;
  for (size_t i = 0; i < coming.size(); ++i) {
    if (i > 0) what += i + 1 == coming.size() ? " and " : ", ";
    what += coming[i];
  }
  return nameOf(kind) + " refused for now: the screen is still filling in with " + what +
         " (wait 1, then try again)";
}

}  // namespace

namespace {

// The slice of real time after which a wait hears that the session is to end.
constexpr double kEndHeardWithin = 0.05;

// `background` whose wait for the app's work ends once `ending` is set.
BackgroundWork endable(BackgroundWork background, std::shared_ptr<std::atomic<bool>> ending) {
  if (!background.waitUntilFinished) return background;
  background.waitUntilFinished = [wait = std::move(background.waitUntilFinished), ending](
                                     double seconds, const std::set<uint64_t>& passedOver) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (*ending) return false;
      const double left =
          std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
      if (wait(std::clamp(left, 0.0, kEndHeardWithin), passedOver)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
    }
  };
  return background;
}

}  // namespace

CommandInterpreter::CommandInterpreter(BackgroundWork background)
    : rule_(endable(std::move(background), ending_)) {}

ParsedLine CommandInterpreter::parse(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || line.front() == '#') return {};
  std::string_view rest;
  const std::string_view word = firstWord(line, rest);
  for (const CommandSpec& spec : kCommands) {
    if (word == spec.name) return spec.read(commandOf(spec.kind), rest);
  }
  return invalid("unknown command " + debugForm(std::string(word)) + " (help lists the commands)");
}

std::optional<CommandOutcome> CommandInterpreter::performLine(std::string_view line) {
  ParsedLine parsed = parse(line);
  if (parsed.isBlank()) return std::nullopt;
  if (!parsed.command) {
    ++failures_;
    return CommandOutcome{Status::invalid, parsed.error};
  }
  return perform(*parsed.command);
}

namespace {

// Commands that name or point at something on the screen.
bool actsOnWhatIsShown(Command::Kind kind) {
  switch (kind) {
    case Command::Kind::tap:
    case Command::Kind::doubleTap:
    case Command::Kind::toggle:
    case Command::Kind::minus:
    case Command::Kind::row:
    case Command::Kind::hold:
    case Command::Kind::index:
    case Command::Kind::swipe:
    case Command::Kind::pin:
      return true;
    default:
      return false;
  }
}

}  // namespace

CommandOutcome CommandInterpreter::act(const Command& c) {
  switch (c.kind) {
    case Command::Kind::screen:
      return {Status::done, ""};
    case Command::Kind::tap:
      return outcomeOf(DeviceInput::tap(c.text));
    case Command::Kind::doubleTap:
      return outcomeOf(DeviceInput::doubleTap(c.text));
    case Command::Kind::rotate:
      return outcomeOf(DeviceInput::rotate(c.orientation));
    case Command::Kind::toggle:
      return outcomeOf(DeviceInput::toggle(c.text));
    case Command::Kind::minus:
      return outcomeOf(DeviceInput::tapDeleteControl(c.text));
    case Command::Kind::row:
      return outcomeOf(DeviceInput::tapRow(c.section, c.row));
    case Command::Kind::hold:
      return outcomeOf(DeviceInput::hold(c.text));
    case Command::Kind::index:
      return outcomeOf(DeviceInput::tapIndexTitle(c.text));
    case Command::Kind::back:
      return outcomeOf(DeviceInput::back());
    case Command::Kind::type:
      return type(c.text);
    case Command::Kind::pressReturn:
      return outcomeOf(DeviceInput::pressReturn());
    case Command::Kind::deleteBackward:
      return outcomeOf(DeviceInput::deleteBackward());
    case Command::Kind::clear:
      return outcomeOf(DeviceInput::clear());
    case Command::Kind::swipe:
      return swipe(c);
    case Command::Kind::shake:
      return outcomeOf(DeviceInput::shake());
    case Command::Kind::move:
      return outcomeOf(DeviceInput::moveTo(c.latitude, c.longitude));
    case Command::Kind::network:
      setNetworkOnline(c.text == "on");
      return {Status::done, "network " + c.text};
    case Command::Kind::pin:
      // While the pins are coming a refusal is for now, whatever lies beyond the view: those
      // pins are not gone over only to word it.
      return outcomeOf(
          DeviceInput::choosePin(c.text, !rule_.forPerson() || rule_.answerWorkUnderWay().empty()));
    case Command::Kind::zoom:
      return outcomeOf(DeviceInput::zoomMap(c.text == "in"));
    case Command::Kind::alert:
      return outcomeOf(DeviceInput::answerAlert(c.text));
    case Command::Kind::sms:
      return outcomeOf(DeviceInput::answerComposer(c.result));
    case Command::Kind::copyIn:
      return copyIn(c.text);
    case Command::Kind::wait:
      return wait(c.seconds);
    case Command::Kind::help:
      return {Status::info, help()};
    case Command::Kind::quit:
      return {Status::quit, ""};
  }
  return {Status::invalid, "unknown command"};  // every kind is handled above
}

CommandOutcome CommandInterpreter::perform(const Command& c) {
  CommandOutcome outcome;
  // What the app hands to the phone to open (a link, a number to dial) shows in the answer.
  const size_t openedBefore = UIApplication::sharedApplication().openedURLs().size();
  stillComing_.clear();
  // A person acts on the screen as the earlier commands left it: what they started for later and
  // their answers named as still coming happens first, when it is due within the answer's wait
  // (a menu's selection half a second after its row was tapped).
  if (rule_.forPerson() && actsOnWhatIsShown(c.kind)) {
    try {
      rule_.letEarlierActionsRun();
    } catch (const std::exception& error) {
      ++failures_;
      return {Status::refused, std::string("the app failed: ") + error.what()};
    }
  }
  rule_.commandCame();
  // What the command's handling posts to the main queue carries its mark: its answer waits for
  // what it posted for later.
  const MainTaskMarking marking(rule_.commandMark());
  // A person's command is handled within its answer's time: what an input sets off runs, but
  // work done a step a task that the command finds going on (the map's pins, placed a few
  // thousand a task) goes on after the answer once it is due, not inside the command's input.
  std::optional<RunUntilIdleDeadline> chainsWait;
  if (rule_.forPerson()) chainsWait.emplace(rule_.answerDue());
  try {
    // Help and quit are no input: nothing settles after them.
    if (c.kind == Command::Kind::help || c.kind == Command::Kind::quit) return act(c);
    // A person acts on the screen as it shows once it has filled in: a command typed while the
    // part of the screen it acts on is still filling (the map's pins, the list's rows of the
    // search typed before) waits for that work first, within the answer's own wait; and one
    // that finds nothing to act on while such work began meanwhile waits for it and tries once
    // more. Work that the main queue is about to start (a task already posted, such as the
    // map's set-up one turn after it appears) counts as well: those tasks run first, as they
    // would on the phone before the touch arrives.
    // Only work that may bring what a command names counts (a list's rows, the map's pins; not
    // pictures), and only where it fills: a command on what lies elsewhere (a side menu's row
    // over a map whose pins come, a bar button, a tab) acts at once, and the transition it
    // brings begins then rather than when the wait ends. While such work goes on a command that
    // finds nothing is refused "for now", and once it has ended the refusal says why, as for a
    // screen that has filled in.
    // The tasks already posted run once, as the loop's turn before the touch: what they post in
    // turn (the next step of a chain) comes after it, so a chain going on elsewhere does not
    // hold the command back by the answer's whole wait before its transition begins.
    const bool onScreen = rule_.forPerson() && actsOnWhatIsShown(c.kind);
    if (onScreen) runUntilIdleWithin(now());
    if (onScreen && actsWhereWorkFills(c)) rule_.settle();
    outcome = act(c);
    if (onScreen && outcome.status == Status::refused && !rule_.targetWorkUnderWay().empty()) {
      rule_.settle();
      if (rule_.targetWorkUnderWay().empty()) outcome = act(c);
    }
    // What it names may be among what is still coming: the refusal says so, not that it is
    // missing.
    if (onScreen && outcome.status == Status::refused) {
      const std::vector<std::string> coming = rule_.targetWorkUnderWay();
      if (!coming.empty()) outcome.message = refusedForNow(c.kind, coming);
    }
    stillComing_ = rule_.settle();
  } catch (const std::exception& error) {
    // The app or the stand-in failed while handling the input: say so and go on.
    outcome = {Status::refused, std::string("the app failed: ") + error.what()};
  }
  const std::vector<std::string>& opened = UIApplication::sharedApplication().openedURLs();
  for (size_t i = openedBefore; i < opened.size(); ++i)
    outcome.message += "; opened " + debugForm(opened[i]);
  if (outcome.failed()) ++failures_;
  return outcome;
}

bool CommandInterpreter::actsWhereWorkFills(const Command& c) const {
  const std::vector<const void*> fills = rule_.targetWorkFills();
  if (fills.empty()) return false;
  using Aim = DeviceInput::Aim;
  switch (c.kind) {
    case Command::Kind::tap:
      // The screen's frame (a bar button, a tab) no work fills in, whatever it fills.
      return !DeviceInput::namesTheFrame(c.text) &&
             DeviceInput::aimsWithin(Aim::named, c.text, fills);
    case Command::Kind::row:
      return DeviceInput::aimsWithin(Aim::frontTable, "", fills);
    case Command::Kind::pin:
      return DeviceInput::aimsWithin(Aim::frontMap, "", fills);
    case Command::Kind::swipe:
      // A swipe at the screen's middle may land on anything.
      return c.text.empty() || DeviceInput::aimsWithin(Aim::named, c.text, fills);
    default:
      return DeviceInput::aimsWithin(Aim::named, c.text, fills);
  }
}

std::string CommandInterpreter::settle() {
  rule_.commandCame();
  stillComing_ = rule_.settle();
  return stillComing_;
}

CommandOutcome CommandInterpreter::type(const std::string& text) {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  UIResponder* responder = window ? window->firstResponder() : nullptr;
  if (dynamic_cast<UITextField*>(responder) || dynamic_cast<UITextView*>(responder))
    return outcomeOf(DeviceInput::type(text));
  // Nothing is being edited: the front text field or view takes the typing.
  auto fields = visibleElements(
      [](const ScreenElement& e) { return e.kind == Kind::textField || e.kind == Kind::textView; });
  if (fields.empty()) return outcomeOf(DeviceInput::type(text));
  return outcomeOf(DeviceInput::typeInto(fields.front().text, text));
}

CommandOutcome CommandInterpreter::swipe(const Command& c) {
  if (!c.text.empty()) return outcomeOf(DeviceInput::swipe(c.text, c.direction));
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {Status::refused, "swipe refused: no window on the screen"};
  const CGRect bounds = window->bounds();
  return outcomeOf(DeviceInput::swipeAt(
      CGPoint{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2},
      c.direction));
}

void CommandInterpreter::letTimePass(double seconds) {
  const double end = now() + seconds;
  for (;;) {
    if (*ending_) return;
    const std::optional<double> wake = nextParkDeadline();
    double stop = wake && *wake < end ? *wake : end;
    // On the real clock the time passes for real: in slices, so that an end is heard.
    if (!isManualClock()) stop = std::min(stop, now() + kEndHeardWithin);
    // A script's clock stops at each main-queue task too, and what the task started off the
    // main thread (a check a timer begins) is waited for before the clock moves on: a phone hears
    // its answer in moments, not after the clock has run past its time-outs.
    const std::optional<double> task = nextMainDeadline();
    if (!rule_.forPerson() && task && *task < stop) stop = std::max(*task, now());
    advance(std::max(0.0, stop - now()));
    if (now() >= end) return;
    if ((wake && stop >= *wake) || rule_.scriptWorkUnderWay()) rule_.settle();
  }
}

CommandOutcome CommandInterpreter::wait(double seconds) {
  const double start = now();
  letTimePass(seconds);
  char buffer[96];
  if (*ending_) {
    std::snprintf(buffer, sizeof buffer, "waited %.1f s of %g s: the session ends", now() - start,
                  seconds);
  } else {
    std::snprintf(buffer, sizeof buffer, "waited %g s", seconds);
  }
  return {Status::done, buffer};
}

CommandOutcome CommandInterpreter::copyIn(const std::string& path) {
  // File sharing copies files, not folders (reading a folder as a file throws).
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    return {Status::refused, "copy-in refused: " + debugForm(path) + " is a folder, not a file"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {Status::refused, "copy-in refused: cannot read " + debugForm(path)};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string documents = documentsPath();
  if (documents.empty()) return {Status::refused, "copy-in refused: the app has no Documents"};
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string target = documents + "/" + name;
  auto write = [&](size_t size) {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(size));
    return bool(out);
  };
  if (!write(bytes.size() / 2)) return {Status::refused, "copy-in failed: cannot write " + target};
  rule_.settle();
  letTimePass(kCopyInStep);  // the copy takes a while; the app sees the half file meanwhile
  rule_.settle();
  if (!write(bytes.size())) return {Status::refused, "copy-in failed: cannot write " + target};
  return {Status::done,
          "copied " + name + " into Documents (" + std::to_string(bytes.size()) + " bytes)"};
}

std::string CommandInterpreter::help() {
  std::vector<std::string> usages;
  size_t width = 0;
  for (const CommandSpec& spec : kCommands) {
    std::string usage = spec.name;
    if (*spec.arguments) usage += std::string(" ") + spec.arguments;
    width = std::max(width, usage.size());
    usages.push_back(std::move(usage));
  }
  std::string out = "commands:";
  for (size_t i = 0; i < usages.size(); ++i) {
    out += "\n  " + usages[i] + std::string(width + 1 - usages[i].size(), ' ') + kCommands[i].help;
  }
  const std::vector<IconGlyph>& icons = iconGlyphs();
  if (!icons.empty()) {
    out += "\nicons (the screen shows each by its name, which commands take: tap [menu]):";
    size_t nameWidth = 0;
    for (const IconGlyph& icon : icons) nameWidth = std::max(nameWidth, icon.name.size() + 2);
    for (const IconGlyph& icon : icons) {
      const std::string name = "[" + icon.name + "]";
      out += "\n  " + name + std::string(nameWidth + 1 - name.size(), ' ') + icon.what;
    }
  }
  return out;
}

std::vector<std::string> CommandInterpreter::commandNames() {
  std::vector<std::string> names;
  for (const CommandSpec& spec : kCommands) names.push_back(spec.name);
  return names;
}

}  // namespace platform
