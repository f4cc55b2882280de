#include "platform/keyboard.h"

#include <array>
#include <cctype>
#include <deque>

#include "platform/machine.h"

namespace platform {
namespace {

// ---- Keyboard controller --------------------------------------------------------------------

// How long the keyboard takes to send the next byte once the controller's output register has
// been read: about one serial frame.
constexpr Time kByteGap = kMillisecond;

constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;   // set after the self-test
constexpr uint8_t kStatusNotInhibited = 0x10;  // the keylock is open

struct Controller {
  std::deque<uint8_t> pending;  // bytes the keyboard has still to send
  uint8_t output = 0;           // port 60h
  bool outputFull = false;      // status bit 0: a byte waits to be read
  EventSlot nextByte = -1;      // the keyboard sends the next byte after a read
};
Controller controller;

// Moves the next byte into the output register when the previous one was taken and the
// keyboard has had its time to send, and requests the keyboard interrupt for it.
void LoadNextByte() {
  if (controller.outputFull || EventArmed(controller.nextByte) || controller.pending.empty()) {
    return;
  }
  controller.output = controller.pending.front();
  controller.pending.pop_front();
  controller.outputFull = true;
  RaiseIrq(1);
}

uint8_t ControllerRead(uint16_t port) {
  if (port == 0x64) {
    return static_cast<uint8_t>(kStatusSystemFlag | kStatusNotInhibited |
                                (controller.outputFull ? kStatusOutputFull : 0));
  }
  if (controller.outputFull) {
    controller.outputFull = false;
    ArmEvent(controller.nextByte, Now() + kByteGap);
  }
  return controller.output;
}

// ---- BIOS translation of scan code set 1 ----------------------------------------------------

// Shift flags (0040:0017h).
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
constexpr uint8_t kScrollLock = 0x10;
constexpr uint8_t kNumLock = 0x20;
constexpr uint8_t kCapsLock = 0x40;
constexpr uint8_t kInsert = 0x80;

enum class Group : uint8_t { kPlain, kLetter, kKeypad };

// The words a key puts into the buffer, scan code << 8 | ASCII; 0 where the key gives nothing.
// Letters swap normal and shift under Caps Lock, keypad keys under Num Lock.
struct KeyRow {
  uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
  Group group = Group::kPlain;
};

constexpr KeyRow Letter(uint8_t scan, char lower) {
  uint16_t high = static_cast<uint16_t>(scan << 8);
  auto ascii = static_cast<uint16_t>(lower);
  return {static_cast<uint16_t>(high | ascii), static_cast<uint16_t>(high | (ascii - 0x20)),
          static_cast<uint16_t>(high | (ascii - 0x60)), high, Group::kLetter};
}

constexpr KeyRow FunctionKey(uint8_t normal, uint8_t shift, uint8_t ctrl, uint8_t alt) {
  return {static_cast<uint16_t>(normal << 8), static_cast<uint16_t>(shift << 8),
          static_cast<uint16_t>(ctrl << 8), static_cast<uint16_t>(alt << 8), Group::kPlain};
}

constexpr KeyRow Keypad(uint16_t function, uint16_t digit, uint16_t ctrl) {
  return {function, digit, ctrl, 0, Group::kKeypad};
}

constexpr uint8_t kLastScan = 0x58;

constexpr std::array<KeyRow, kLastScan + 1> kKeys = {{
    {},                                      // 00h
    {0x011B, 0x011B, 0x011B, 0x0100},        // Esc
    {0x0231, 0x0221, 0, 0x7800},             // 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},        // 2 @
    {0x0433, 0x0423, 0, 0x7A00},             // 3 #
    {0x0534, 0x0524, 0, 0x7B00},             // 4 $
    {0x0635, 0x0625, 0, 0x7C00},             // 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},        // 6 ^
    {0x0837, 0x0826, 0, 0x7E00},             // 7 &
    {0x0938, 0x092A, 0, 0x7F00},             // 8 *
    {0x0A39, 0x0A28, 0, 0x8000},             // 9 (
    {0x0B30, 0x0B29, 0, 0x8100},             // 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},        // - _
    {0x0D3D, 0x0D2B, 0, 0x8300},             // = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},        // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},        // Tab
    Letter(0x10, 'q'), Letter(0x11, 'w'), Letter(0x12, 'e'), Letter(0x13, 'r'),
    Letter(0x14, 't'), Letter(0x15, 'y'), Letter(0x16, 'u'), Letter(0x17, 'i'),
    Letter(0x18, 'o'), Letter(0x19, 'p'),
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},        // [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},        // ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},        // Enter
    {},                                      // 1Dh Ctrl
    Letter(0x1E, 'a'), Letter(0x1F, 's'), Letter(0x20, 'd'), Letter(0x21, 'f'),
    Letter(0x22, 'g'), Letter(0x23, 'h'), Letter(0x24, 'j'), Letter(0x25, 'k'),
    Letter(0x26, 'l'),
    {0x273B, 0x273A, 0, 0x2700},             // ; :
    {0x2827, 0x2822, 0, 0x2800},             // ' "
    {0x2960, 0x297E, 0, 0x2900},             // ` ~
    {},                                      // 2Ah left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},        // \ |
    Letter(0x2C, 'z'), Letter(0x2D, 'x'), Letter(0x2E, 'c'), Letter(0x2F, 'v'),
    Letter(0x30, 'b'), Letter(0x31, 'n'), Letter(0x32, 'm'),
    {0x332C, 0x333C, 0, 0x3300},             // , <
    {0x342E, 0x343E, 0, 0x3400},             // . >
    {0x352F, 0x353F, 0, 0x3500},             // / ?
    {},                                      // 36h right Shift
    {0x372A, 0x372A, 0x9600, 0x3700},        // keypad *
    {},                                      // 38h Alt
    {0x3920, 0x3920, 0x3920, 0x3920},        // Space
    {},                                      // 3Ah Caps Lock
    FunctionKey(0x3B, 0x54, 0x5E, 0x68), FunctionKey(0x3C, 0x55, 0x5F, 0x69),  // F1 F2
    FunctionKey(0x3D, 0x56, 0x60, 0x6A), FunctionKey(0x3E, 0x57, 0x61, 0x6B),  // F3 F4
    FunctionKey(0x3F, 0x58, 0x62, 0x6C), FunctionKey(0x40, 0x59, 0x63, 0x6D),  // F5 F6
    FunctionKey(0x41, 0x5A, 0x64, 0x6E), FunctionKey(0x42, 0x5B, 0x65, 0x6F),  // F7 F8
    FunctionKey(0x43, 0x5C, 0x66, 0x70), FunctionKey(0x44, 0x5D, 0x67, 0x71),  // F9 F10
    {},                                      // 45h Num Lock
    {},                                      // 46h Scroll Lock
    Keypad(0x4700, 0x4737, 0x7700),          // Home 7
    Keypad(0x4800, 0x4838, 0x8D00),          // Up 8
    Keypad(0x4900, 0x4939, 0x8400),          // PgUp 9
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},        // keypad -
    Keypad(0x4B00, 0x4B34, 0x7300),          // Left 4
    Keypad(0, 0x4C35, 0x8F00),               // 5
    Keypad(0x4D00, 0x4D36, 0x7400),          // Right 6
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},        // keypad +
    Keypad(0x4F00, 0x4F31, 0x7500),          // End 1
    Keypad(0x5000, 0x5032, 0x9100),          // Down 2
    Keypad(0x5100, 0x5133, 0x7600),          // PgDn 3
    Keypad(0x5200, 0x5230, 0x9200),          // Ins 0
    Keypad(0x5300, 0x532E, 0x9300),          // Del .
    {},                                      // 54h SysRq
    {},                                      // 55h
    {0x565C, 0x567C, 0, 0},                  // the 102nd key \ |
    FunctionKey(0x85, 0x87, 0x89, 0x8B),     // F11
    FunctionKey(0x86, 0x88, 0x8A, 0x8C),     // F12
}};

// The grey keys (E0h prefix). Shift and Num Lock do not change them; what they put into the
// buffer is what INT 16h function 00h returns for them.
struct GreyKey {
  uint8_t scan;
  uint16_t normal, ctrl, alt;
};
constexpr std::array<GreyKey, 12> kGreyKeys = {{
    {0x1C, 0x1C0D, 0x1C0A, 0xA600},  // Enter
    {0x35, 0x352F, 0x9500, 0xA400},  // /
    {0x47, 0x4700, 0x7700, 0x9700},  // Home
    {0x48, 0x4800, 0x8D00, 0x9800},  // Up
    {0x49, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x4B, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4F, 0x4F00, 0x7500, 0x9F00},  // End
    {0x50, 0x5000, 0x9100, 0xA000},  // Down
    {0x51, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x52, 0x5200, 0x9200, 0xA200},  // Ins
    {0x53, 0x5300, 0x9300, 0xA300},  // Del
}};

// The keypad digit of a keypad key, for Alt + keypad digits; -1 for other keys.
int KeypadDigit(uint8_t scan) {
  switch (scan) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
  }
}

constexpr size_t kBufferSize = 16;  // one slot stays free: 15 keys

struct Bios {
  uint8_t shiftFlags = 0;  // 0040:0017h
  // Keys held down, so that a repeated make code neither toggles a lock again nor loses a
  // Ctrl or Alt that the other side still holds.
  bool leftCtrl = false, rightCtrl = false, leftAlt = false, rightAlt = false;
  bool capsHeld = false, numHeld = false, scrollHeld = false, insertHeld = false;
  bool extendedPrefix = false;  // E0h seen
  int pauseBytesLeft = 0;       // bytes of an E1h sequence still to swallow
  int altNumber = 0;            // Alt + keypad digits typed so far
  bool altNumberTyped = false;
  std::array<uint16_t, kBufferSize> buffer{};
  size_t head = 0, tail = 0;
  uint8_t pendingScan = 0;  // second half of an extended key read by ReadKey
};
Bios bios;

void Store(uint16_t word) {
  size_t next = (bios.tail + 1) % kBufferSize;
  if (next == bios.head) return;  // full: the key is lost
  bios.buffer[bios.tail] = word;
  bios.tail = next;
}

bool BufferEmpty() { return bios.head == bios.tail; }

void SetFlag(uint8_t flag, bool on) {
  bios.shiftFlags = static_cast<uint8_t>(on ? bios.shiftFlags | flag : bios.shiftFlags & ~flag);
}

bool Shifted() { return (bios.shiftFlags & (kLeftShift | kRightShift)) != 0; }

// Ctrl-Break empties the buffer and leaves a single 0000h entry.
void CtrlBreak() {
  bios.head = bios.tail = 0;
  Store(0x0000);
}

// A lock key's make toggles its state once per press; typematic repeats change nothing.
void LockKey(bool make, bool& held, uint8_t flag) {
  if (make && !held) bios.shiftFlags ^= flag;
  held = make;
}

// Shift, Ctrl, Alt and the lock keys. True when the byte was one of them.
bool ShiftKey(uint8_t code, bool make, bool extended) {
  bool ctrl = (bios.shiftFlags & kCtrl) != 0;
  switch (code) {
    case 0x2A:
    case 0x36:
      // The keyboard's own E0h 2Ah / E0h AAh around grey keys are not shift keys.
      if (!extended) SetFlag(code == 0x2A ? kLeftShift : kRightShift, make);
      return true;
    case 0x1D:
      (extended ? bios.rightCtrl : bios.leftCtrl) = make;
      SetFlag(kCtrl, bios.leftCtrl || bios.rightCtrl);
      return true;
    case 0x38: {
      bool wasAlt = (bios.shiftFlags & kAlt) != 0;
      (extended ? bios.rightAlt : bios.leftAlt) = make;
      SetFlag(kAlt, bios.leftAlt || bios.rightAlt);
      bool isAlt = (bios.shiftFlags & kAlt) != 0;
      if (!wasAlt && isAlt) {
        bios.altNumber = 0;
        bios.altNumberTyped = false;
      } else if (wasAlt && !isAlt && bios.altNumberTyped && bios.altNumber != 0) {
        Store(static_cast<uint16_t>(bios.altNumber));
      }
      return true;
    }
    case 0x3A:
      LockKey(make, bios.capsHeld, kCapsLock);
      return true;
    case 0x45:
      if (extended) return false;
      if (make && ctrl) return true;  // Ctrl + Num Lock is the old Pause key
      LockKey(make, bios.numHeld, kNumLock);
      return true;
    case 0x46:
      if (make && ctrl) {
        CtrlBreak();
      } else if (!extended) {
        LockKey(make, bios.scrollHeld, kScrollLock);
      }
      return true;
    default:
      return false;
  }
}

// The word of a grey key's make code, 0 for none.
uint16_t GreyKeyWord(uint8_t code) {
  for (const GreyKey& key : kGreyKeys) {
    if (key.scan != code) continue;
    if (bios.shiftFlags & kAlt) return key.alt;
    if (bios.shiftFlags & kCtrl) return key.ctrl;
    return key.normal;
  }
  return 0;
}

// The word of a make code of the main block, keypad or function keys, 0 for none.
uint16_t KeyWord(uint8_t code) {
  if (code > kLastScan) return 0;
  const KeyRow& row = kKeys[code];
  if (bios.shiftFlags & kAlt) return row.alt;
  if (bios.shiftFlags & kCtrl) return row.ctrl;
  bool shifted = Shifted();
  if (row.group == Group::kLetter && (bios.shiftFlags & kCapsLock)) shifted = !shifted;
  if (row.group == Group::kKeypad && (bios.shiftFlags & kNumLock)) shifted = !shifted;
  return shifted ? row.shift : row.normal;
}

void Translate(uint8_t byte) {
  if (bios.pauseBytesLeft > 0) {
    --bios.pauseBytesLeft;
    return;
  }
  if (byte == 0xE1) {  // Pause: E1h 1Dh 45h, then E1h 9Dh C5h
    bios.pauseBytesLeft = 2;
    return;
  }
  if (byte == 0xE0) {
    bios.extendedPrefix = true;
    return;
  }
  if (byte == 0x00 || byte == 0xFF) return;  // keyboard buffer overrun

  bool extended = bios.extendedPrefix;
  bios.extendedPrefix = false;
  bool make = (byte & 0x80) == 0;
  auto code = static_cast<uint8_t>(byte & 0x7F);

  if (ShiftKey(code, make, extended)) return;
  if (!make) {
    if (code == 0x52) bios.insertHeld = false;
    return;
  }

  bool alt = (bios.shiftFlags & kAlt) != 0;
  int digit = extended ? -1 : KeypadDigit(code);
  if (alt && digit >= 0) {
    bios.altNumber = (bios.altNumber * 10 + digit) % 256;
    bios.altNumberTyped = true;
    return;
  }
  bios.altNumberTyped = false;
  bios.altNumber = 0;

  uint16_t word = extended ? GreyKeyWord(code) : KeyWord(code);
  if (word == 0x5200) {  // Insert toggles once per press
    if (bios.insertHeld) return;
    bios.insertHeld = true;
    bios.shiftFlags ^= kInsert;
  }
  if (word != 0) Store(word);
}

// The BIOS keyboard handler at the bottom of the 09h chain.
void BiosKeyboardHandler() {
  uint8_t byte = In8(0x60);
  Out8(0x20, 0x20);
  Translate(byte);
}

void WaitForKey() {
  Service();
  while (BufferEmpty()) Idle();
}

}  // namespace

void KeyboardScanByte(uint8_t byte) {
  controller.pending.push_back(byte);
  LoadNextByte();
}

void KeyEvent(PcKey key, bool down) {
  if (key.pause) {
    if (down) {
      static constexpr uint8_t kPauseBytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
      for (uint8_t byte : kPauseBytes) KeyboardScanByte(byte);
    }
    return;
  }
  if (key.extended) KeyboardScanByte(0xE0);
  KeyboardScanByte(static_cast<uint8_t>((key.scan & 0x7F) | (down ? 0x00 : 0x80)));
}

bool KeyFromName(const std::string& name, PcKey& key) {
  struct Named {
    const char* name;
    PcKey key;
  };
  static const Named kNamed[] = {
      {"Esc", {0x01}},        {"Enter", {0x1C}},     {"Space", {0x39}},
      {"Tab", {0x0F}},        {"Backspace", {0x0E}}, {"Up", {0x48, true}},
      {"Down", {0x50, true}}, {"Left", {0x4B, true}}, {"Right", {0x4D, true}},
      {"Home", {0x47, true}}, {"End", {0x4F, true}}, {"PgUp", {0x49, true}},
      {"PgDn", {0x51, true}}, {"Ins", {0x52, true}}, {"Del", {0x53, true}},
      {"F1", {0x3B}},         {"F2", {0x3C}},        {"F3", {0x3D}},
      {"F4", {0x3E}},         {"F5", {0x3F}},        {"F6", {0x40}},
      {"F7", {0x41}},         {"F8", {0x42}},        {"F9", {0x43}},
      {"F10", {0x44}},        {"F11", {0x57}},       {"F12", {0x58}},
      {"Pause", {0, false, true}},                   {"LShift", {0x2A}},
      {"RShift", {0x36}},     {"Ctrl", {0x1D}},      {"Alt", {0x38}},
      {"CapsLock", {0x3A}},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) {
      key = n.key;
      return true;
    }
  }
  if (name.size() != 1 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
  // Letters and digits: the key whose unshifted character it is.
  auto ascii = static_cast<uint16_t>(std::tolower(static_cast<unsigned char>(name[0])));
  for (uint8_t scan = 0; scan <= kLastScan; ++scan) {
    if ((kKeys[scan].normal & 0xFF) == ascii) {
      key = PcKey{scan};
      return true;
    }
  }
  return false;
}

bool KeyPressed() {
  Service();
  return bios.pendingScan != 0 || !BufferEmpty();
}

uint8_t ReadKey() {
  Service();
  if (bios.pendingScan != 0) {
    uint8_t scan = bios.pendingScan;
    bios.pendingScan = 0;
    return scan;
  }
  uint16_t word = BiosReadKeyWord();
  auto ascii = static_cast<uint8_t>(word & 0xFF);
  if (ascii == 0) bios.pendingScan = static_cast<uint8_t>(word >> 8);
  return ascii;
}

uint16_t BiosReadKeyWord() {
  WaitForKey();
  uint16_t word = bios.buffer[bios.head];
  bios.head = (bios.head + 1) % kBufferSize;
  return word;
}

uint8_t BiosShiftFlags() { return bios.shiftFlags; }

void ResetKeyboard() {
  controller = Controller{};
  controller.nextByte = RegisterEvent("keyboard", LoadNextByte);
  bios = Bios{};
  ClaimPorts(0x60, 0x60, ControllerRead, nullptr);
  ClaimPorts(0x64, 0x64, ControllerRead, nullptr);
  SetVector(kKeyboardVector, BiosKeyboardHandler);
}

}  // namespace platform
