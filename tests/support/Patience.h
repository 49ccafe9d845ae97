// How long a test waits before it takes what it waits for as never coming, and how many of a
// program's steps a test cuts it at.
//
// These limits guard against a hang; they never measure anything. They lie far above what the
// slowest build (the sanitizers) takes on a loaded machine (CI runs twice as many tests as it has
// processors, and a helper's machine may run several suites at once), and they nest, so that the
// inner one fails first and says what hung: a thread's wait for another thread or a server,
// within a program's run (whose scripts wait for its work within their own work limit,
// ZarbutoProgram.h), within the case's timeout under ctest (tests/CMakeLists.txt, 1,200 s).
// Header-only. Thread contract: constants; any thread.
#pragma once

#include <chrono>

namespace test {

// A thread's wait for another thread, a child's server to answer, a file to arrive.
inline constexpr std::chrono::seconds kThreadWait{120};
// A program's whole run (the app, the guide tool, a child), unless a test gives its own.
inline constexpr double kProgramRunSeconds = 300;

// The cases that cut a program at each of its steps (a kill, a signal) take every step in the
// plain build and every other step in the sanitizer build, where each step's run costs several
// times as much: what is cut is the same code, and the plain build covers each moment.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr long kCutStepStride = 2;
#else
inline constexpr long kCutStepStride = 1;
#endif

}  // namespace test
