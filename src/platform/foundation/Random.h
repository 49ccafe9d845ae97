// Random numbers: the platform's arc4random_uniform, replaceable by tests.
//
// Models the C library's arc4random_uniform (a uniform draw in [0, upper), 0 when upper is 0)
// behind a process-wide source that a test can replace to script the draws; the reset hook
// puts the real source back. Call it qualified (platform::arc4random_uniform): glibc declares
// a function of the same name in the global namespace.
// Thread contract: any thread; replacing the source is meant for tests, while no other thread
// draws.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

uint32_t arc4random_uniform(uint32_t upper);

// Replaces the source (called with the bound; must answer a value below it, or 0 for 0). An
// empty function restores the real source.
void setRandomSource(std::function<uint32_t(uint32_t)> source);

}  // namespace platform
