// Reset hooks for the platform's process-wide state.
//
// Every static of the stand-in (standard user defaults, default notification centre, main
// queue, clock, bundle, device settings, analytics recorder, …) registers a hook that puts it
// back in its initial state; the test runner calls resetForTests() after each test.
// Thread contract: main thread only; no other thread may be using the platform during a reset.
#pragma once

#include <functional>

namespace platform {

// Registers a hook; hooks run in reverse order of registration.
void addResetHook(std::function<void()> hook);

// Runs every hook. Test-only.
void resetForTests();

}  // namespace platform
