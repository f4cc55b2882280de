// The keyboard: the controller's port 60h delivering scan code set 1 bytes through the 09h
// chain, and the BIOS keyboard handler and buffer at the bottom of that chain.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr uint8_t kKeyboardVector = 0x09;

// A key of the PC keyboard as the host sees it: its set 1 scan code and whether it sends the
// E0h prefix. Pause is special (it sends E1h 1Dh 45h E1h 9Dh C5h on press, nothing on release).
struct PcKey {
  uint8_t scan = 0;
  bool extended = false;
  bool pause = false;
};

// Host side: a key goes down or up. The bytes it sends are queued in the controller and each
// raises the keyboard interrupt in turn.
void KeyEvent(PcKey key, bool down);
// Queues one raw scan byte.
void KeyboardScanByte(uint8_t byte);
// The key of a script key name ("Esc", "F1", "A", "7", "LShift", "Pause", ...); false if none.
bool KeyFromName(const std::string& name, PcKey& key);

// BIOS keyboard services.
bool KeyPressed();           // a key is waiting (or the second half of an extended key)
uint8_t ReadKey();           // waits; an extended key reads as 0, then its scan code
uint16_t BiosReadKeyWord();  // waits; INT 16h function 00h: scan code << 8 | ASCII
uint8_t BiosShiftFlags();    // 0040:0017h

// Internal to the machine: set up at boot.
void ResetKeyboard();

}  // namespace platform
