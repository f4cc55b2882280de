// What the virtual PC's devices share with the core and nothing else sees.
#pragma once

#include <cstdint>

namespace platform {

// Runs the handler of `vector` as the processor would: interrupts off from entry to exit.
void RunInterrupt(uint8_t vector);
// Interrupts may be delivered now (enabled, and not inside a handler).
bool DeliveryAllowed();
// Counts port accesses, so that a device can tell that nothing happened between two reads.
uint64_t& PortAccessCounter();

}  // namespace platform

namespace platform {
// Wide intermediates for exact time conversions.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;
}  // namespace platform
