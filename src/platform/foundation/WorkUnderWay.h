// Work of the app that it names by kind ("search", "pictures", …), counted by kind, so that
// whoever drives the device can tell which kinds of work are still under way: the device's
// command line waits for the kinds a screen waits for before it answers a person.
//
// A piece of work is under way from beginWork() until the last copy of its token goes. The token
// travels with the work: captured by the block that runs off the main thread and handed on to
// the main-queue task that shows the result, so the work counts until its result is on screen.
// A block that is dropped (a superseded request, a queue reset) drops its token with it.
// A piece may say when something waits for it (`awaited`, such as "the list it fills is in the
// window"): work for a screen out of sight is under way but not awaited.
// The kinds are the app's own texts; nothing here knows them.
// Thread contract: any thread, except workAwaited (main thread: it asks the pieces' `awaited`,
// which read the screen).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Starts a piece of work of `kind`; it ends when the last copy of the token goes. `awaited` says
// whether something waits for it now (asked on the main thread); empty: always.
std::shared_ptr<void> beginWork(std::string_view kind, std::function<bool()> awaited = {});

// How many pieces of work of `kind` are under way.
size_t workUnderWay(std::string_view kind);

// How many pieces of work of `kind` under way something waits for now.
// REQUIRES: main thread.
size_t workAwaited(std::string_view kind);

}  // namespace platform
