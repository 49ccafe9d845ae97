// A fuzz target: one parser of outside input, fed bytes by libFuzzer (clang, `make fuzz`) or by
// the random-input driver of FuzzDriver.cpp (any compiler; the tests run it briefly).
//
// Each target file defines the three functions below. An input may be refused, read in part or
// read whole; what it must never do is crash, read or write out of bounds, leak, hang or take
// time out of proportion to its size: the sanitizers and the fuzzer's time-outs report those.
// Seeds are made at run time, as the tests make their fixtures; none is kept in the repository.
// Thread contract: the fuzzing thread is the process's main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Runs one input. Returns 0 (libFuzzer's contract).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// Once, before the first input: a data container, settings, the main thread.
void setUp();
// Inputs that reach deep into the parser: the corpus a run starts from.
std::vector<std::string> seeds();

// What most targets need of the platform: the calling thread is the main thread, the manual
// clock, a fresh data container in a temporary folder (removed at exit), the test guide key
// and archive password, and no update server.
void setUpPlatform();

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
