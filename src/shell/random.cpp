/*
 * Clock-seeded linear congruential generator, each step scaled into a range.
 */
#include "shell/random.h"

#include "platform/dos.h"

namespace skarnvale {

uint32_t RandSeed = 0;

void Randomize() {
  platform::TimeOfDay t = platform::dos::GetTime();
  RandSeed = static_cast<uint32_t>((t.hour << 8 | t.minute) << 16 | (t.second << 8 | t.hundredths));
}

uint16_t Random(uint16_t range) {
  RandSeed = RandSeed * 134775813u + 1u;
  // High half of seed times range: seed 80000000h with range 10 gives 5.
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * range) >> 32);
}

}  // namespace skarnvale
