// The run-time library's random numbers: a 32-bit linear congruential generator seeded from
// the time of day, so that a headless run (whose clock starts at a fixed time) repeats.
#pragma once

#include <cstdint>

namespace skarnvale {

extern uint32_t RandSeed;
void Randomize();
// A number in 0..range-1 (0 when range is 0).
uint16_t Random(uint16_t range);

}  // namespace skarnvale
