// The FM synthesiser: an AdLib-compatible OPL2 at ports 388h (register number; status when read)
// and 389h (register value). The status register and the two timers are modelled here; the
// sound comes from an emulated chip whose output is mixed into the machine's audio stream, each
// register write landing on the sample of the virtual moment it was made.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint16_t kOplAddressPort = 0x388;
constexpr uint16_t kOplDataPort = 0x389;

// Status register bits.
constexpr uint8_t kOplStatusIrq = 0x80;     // a timer flag is set
constexpr uint8_t kOplStatusTimer1 = 0x40;  // timer 1 ran out
constexpr uint8_t kOplStatusTimer2 = 0x20;  // timer 2 ran out

// The gain of a mixer stage after the chip, in 1/65536: the Sound Blaster's mixer chip sets it
// with its FM volume. Without a card the output stays at unity.
constexpr int32_t kOplUnityGain = 1 << 16;

// Internal to the machine: the card's mixer sets the gain of the synthesiser's left and right
// output from the current moment on, landing on the stream's sample like a register write.
void SetOplGain(int32_t left, int32_t right);

// Internal to the machine: set up at boot, after the audio stream (the chip becomes one of its
// sources). Without the chip its ports stay unclaimed: they read FFh, as on a machine without one.
void ResetOpl(bool present);

}  // namespace platform
