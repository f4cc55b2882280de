// The programmable interval timer (channel 0), the interrupt controllers and the BIOS clock.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace platform {

constexpr uint32_t kPitHz = 1193182;
constexpr uint8_t kTimerVector = 0x08;
// Ticks of the BIOS clock in one day (the count wraps at midnight).
constexpr uint32_t kBiosTicksPerDay = 0x1800B0;

// The BIOS day count (0040:006Ch), advanced by the BIOS timer handler at 18.2 Hz.
uint32_t BiosTickCount();

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
// The time of day as DOS derives it from the BIOS day count.
TimeOfDay GetTimeOfDay();

// Channel 0's current reload value (0 means 65536) and the period it gives.
uint32_t PitDivisor();
Time PitPeriod();

// The interrupt controllers' registers, for tests.
uint8_t PicMask(int controller);
uint8_t PicInService(int controller);

// Internal to the machine: set up at boot.
void ResetTimer(uint32_t startSecondsOfDay);
// Called by the machine when interrupts may be delivered: runs pending requests.
void DeliverPendingInterrupts();
void PicRaise(int irq);

}  // namespace platform
