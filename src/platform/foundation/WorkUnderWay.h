// Work of the app that it names by kind ("search", "pictures", …), counted by kind, so that
// whoever drives the device can tell which kinds of work are still under way: the device's
// command line waits for the kinds a screen waits for before it answers a person.
//
// A piece of work is under way from beginWork() until the last copy of its token goes. The token
// travels with the work: captured by the block that runs off the main thread and handed on to
// the main-queue task that shows the result, so the work counts until its result is on screen.
// A block that is dropped (a superseded request, a queue reset) drops its token with it.
// A piece may say when something waits for it (`awaited`, such as "the list it fills is in the
// window"): work for a screen out of sight is under way but not awaited. It may also say what it
// fills (`fills`: the view whose content it brings, such as a list's table or a map), so that
// whoever acts on the screen can tell whether what it acts on lies there; a piece that names
// nothing fills the whole screen.
// Work is late when whoever shows the screen cannot wait for it any longer (the device's command
// line, giving a person's answer while awaited work goes on): what it fills then shows its
// loading state at once (workIsLate), rather than after the moment a screen waits before it
// shows one so that what follows each keystroke does not blink.
// The kinds are the app's own texts; nothing here knows them.
// Thread contract: any thread, except workAwaited, workAwaitedFills and workIsLate (main thread:
// they ask the pieces' `awaited` and `fills`, which read the screen, or change it).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a piece of work fills, asked on the main thread: the address of the view it fills, as a
// `const UIView*` converted (uikit's views, which this layer does not know), or nullptr for the
// whole screen.
using WorkFills = std::function<const void*()>;

// Starts a piece of work of `kind`; it ends when the last copy of the token goes. `awaited` says
// whether something waits for it now (asked on the main thread); empty: always. `fills`: what it
// fills; empty: the whole screen.
std::shared_ptr<void> beginWork(std::string_view kind, std::function<bool()> awaited = {},
                                WorkFills fills = {});

// How many pieces of work of `kind` are under way.
size_t workUnderWay(std::string_view kind);

// How many pieces of work of `kind` under way something waits for now.
// REQUIRES: main thread.
size_t workAwaited(std::string_view kind);

// What each piece of work of `kind` under way that something waits for now fills (its `fills`
// answer; nullptr for the whole screen), one entry a piece.
// REQUIRES: main thread.
std::vector<const void*> workAwaitedFills(std::string_view kind);

// Registers `showLoading` to be called at each workIsLate() while the returned token lives (a
// screen that shows a loading state keeps it with its view). Any thread.
std::shared_ptr<void> whenWorkLate(std::function<void()> showLoading);

// The screen is shown now while awaited work is under way: every function registered with
// whenWorkLate is called (each shows its loading state if its own work is still coming).
// REQUIRES: main thread.
void workIsLate();

}  // namespace platform
