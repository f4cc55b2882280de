/*
 * Drives the emulated PC keyboard with raw scan bytes or named key events, then checks what the
 * BIOS side makes of them. It covers the key words placed in the buffer, the shift and lock flags,
 * the buffer's size limit, Ctrl-Break, and the Pause sequence passing through the keyboard
 * interrupt chain. Bytes enter through KeyboardScanByte or KeyEvent but reach the program only
 * once machine time moves on. They are then read through KeyPressed, ReadKey, BiosReadKeyWord and
 * BiosShiftFlags. Table cases reboot before each entry so that lock and shift states from one
 * entry do not carry into the next. Key names are checked on their own at the end.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  // Each test starts from a freshly booted machine with the default configuration, so the buffer
  // is empty and no shift or lock flag is set.
  void SetUp() override { Boot(MachineConfig{}, nullptr); }

  // Lets the keyboard send everything it holds through the 09h chain.
  static void Settle() { Delay(50); }

  // Feeds raw make and break bytes straight to the controller, then lets time pass so that each
  // byte has gone through the interrupt before the test reads anything.
  static void Send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) KeyboardScanByte(b);
    Settle();
  }

  // Looks the key up by name and sends a full press and release, so a test only has to name the
  // key; the assertion stops the test on an unknown name.
  static void Press(const char* name) {
    PcKey key;
    ASSERT_TRUE(KeyFromName(name, key)) << name;
    KeyEvent(key, true);
    KeyEvent(key, false);
    Settle();
  }
};

// ---- Translation into buffer words ----------------------------------------------------------

struct Translation {
  const char* what;
  std::vector<uint8_t> bytes;
  // The expected buffer word: scan code in the high byte and character in the low byte, as in
  // 0x1E61 for a plain a.
  uint16_t word;
};

// In the held Caps Lock case, three make codes come before one break and only the first toggles
// the lock, so a still reads 0x1E41. Alt with keypad 6 then 5 gives no word until Alt is released,
// and then a word with scan byte 0 and character 65.
TEST_F(KeyboardTest, TranslatesScanCodesAsTheBiosDoes) {
  const Translation cases[] = {
      {"a", {0x1E, 0x9E}, 0x1E61},
      {"Shift+a", {0x2A, 0x1E, 0x9E, 0xAA}, 0x1E41},
      {"right Shift+a", {0x36, 0x1E, 0x9E, 0xB6}, 0x1E41},
      {"Caps Lock, a", {0x3A, 0xBA, 0x1E, 0x9E}, 0x1E41},
      {"Caps Lock, Shift+a", {0x3A, 0xBA, 0x2A, 0x1E}, 0x1E61},
      {"Caps Lock twice, a", {0x3A, 0xBA, 0x3A, 0xBA, 0x1E}, 0x1E61},
      {"Caps Lock held (repeats), a", {0x3A, 0x3A, 0x3A, 0xBA, 0x1E}, 0x1E41},
      {"Caps Lock, 1", {0x3A, 0xBA, 0x02}, 0x0231},
      {"Shift+1", {0x2A, 0x02}, 0x0221},
      {"Shift+2", {0x2A, 0x03}, 0x0340},
      {"Shift+;", {0x2A, 0x27}, 0x273A},
      {"Enter", {0x1C}, 0x1C0D},
      {"Esc", {0x01}, 0x011B},
      {"Backspace", {0x0E}, 0x0E08},
      {"Tab", {0x0F}, 0x0F09},
      {"Shift+Tab", {0x2A, 0x0F}, 0x0F00},
      {"Space", {0x39}, 0x3920},
      {"Ctrl+C", {0x1D, 0x2E}, 0x2E03},
      {"right Ctrl+C", {0xE0, 0x1D, 0x2E}, 0x2E03},
      {"Ctrl+2", {0x1D, 0x03}, 0x0300},
      {"Ctrl+Enter", {0x1D, 0x1C}, 0x1C0A},
      {"Ctrl+Backspace", {0x1D, 0x0E}, 0x0E7F},
      {"Alt+X", {0x38, 0x2D}, 0x2D00},
      {"Alt+1", {0x38, 0x02}, 0x7800},
      {"Alt+=", {0x38, 0x0D}, 0x8300},
      {"Ctrl+Alt+X is Alt+X", {0x1D, 0x38, 0x2D}, 0x2D00},
      {"F1", {0x3B}, 0x3B00},
      {"Shift+F1", {0x2A, 0x3B}, 0x5400},
      {"Ctrl+F1", {0x1D, 0x3B}, 0x5E00},
      {"Alt+F1", {0x38, 0x3B}, 0x6800},
      {"F10", {0x44}, 0x4400},
      {"Alt+F10", {0x38, 0x44}, 0x7100},
      {"F11", {0x57}, 0x8500},
      {"Shift+F11", {0x2A, 0x57}, 0x8700},
      {"Ctrl+F11", {0x1D, 0x57}, 0x8900},
      {"Alt+F11", {0x38, 0x57}, 0x8B00},
      {"F12", {0x58}, 0x8600},
      {"Alt+F12", {0x38, 0x58}, 0x8C00},
      {"keypad 8", {0x48}, 0x4800},
      {"Num Lock, keypad 8", {0x45, 0xC5, 0x48}, 0x4838},
      {"Num Lock, Shift+keypad 8", {0x45, 0xC5, 0x2A, 0x48}, 0x4800},
      {"Shift+keypad 8", {0x2A, 0x48}, 0x4838},
      {"Ctrl+keypad Left", {0x1D, 0x4B}, 0x7300},
      {"keypad -", {0x4A}, 0x4A2D},
      {"Alt+keypad 6 5 is A", {0x38, 0x4D, 0xCD, 0x4C, 0xCC, 0xB8}, 0x0041},
      {"grey Up", {0xE0, 0x48}, 0x4800},
      {"grey Up with Num Lock and fake shift", {0x45, 0xC5, 0xE0, 0x2A, 0xE0, 0x48}, 0x4800},
      {"Shift+grey Home", {0x2A, 0xE0, 0xAA, 0xE0, 0x47}, 0x4700},
      {"grey Del", {0xE0, 0x53}, 0x5300},
      {"Ctrl+grey Left", {0x1D, 0xE0, 0x4B}, 0x7300},
      {"Ctrl+grey Right", {0x1D, 0xE0, 0x4D}, 0x7400},
      {"Ctrl+grey Up", {0x1D, 0xE0, 0x48}, 0x8D00},
      {"Ctrl+grey Down", {0x1D, 0xE0, 0x50}, 0x9100},
      {"Ctrl+grey PgUp", {0x1D, 0xE0, 0x49}, 0x8400},
      {"Alt+grey Home", {0x38, 0xE0, 0x47}, 0x9700},
      {"grey Enter", {0xE0, 0x1C}, 0x1C0D},
      {"grey /", {0xE0, 0x35}, 0x352F},
      {"break codes give nothing, then b", {0x9E, 0xAA, 0xC8, 0x30}, 0x3062},
  };
  for (const Translation& c : cases) {
    SCOPED_TRACE(c.what);
    // Reboots for every entry so that a lock toggled in one case does not change the next.
    Boot(MachineConfig{}, nullptr);
    for (uint8_t b : c.bytes) KeyboardScanByte(b);
    Settle();
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(BiosReadKeyWord(), c.word);
    // Each byte list must leave exactly one word; break codes and lone modifier keys add none.
    EXPECT_FALSE(KeyPressed());
  }
}

struct FlagCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // Expected BIOS shift byte; the table uses right Shift 0x01, left Shift 0x02, Ctrl 0x04, Alt
  // 0x08, Scroll Lock 0x10, Num Lock 0x20, Caps Lock 0x40 and Insert 0x80.
  uint8_t flags;
};

TEST_F(KeyboardTest, KeepsShiftAndLockStates) {
  // Releasing a key clears only its own side: with both Shifts down, the left break 0xAA leaves
  // 0x01 for the right. Lock keys toggle once per press however often the make code repeats, and a
  // second full press clears the bit again.
  const FlagCase cases[] = {
      {"left Shift", {0x2A}, 0x02},
      {"right Shift", {0x36}, 0x01},
      {"both Shifts, left released", {0x2A, 0x36, 0xAA}, 0x01},
      {"Ctrl", {0x1D}, 0x04},
      {"Alt", {0x38}, 0x08},
      {"both Ctrls, left released", {0x1D, 0xE0, 0x1D, 0x9D}, 0x04},
      {"both Alts, both released", {0x38, 0xE0, 0x38, 0xB8, 0xE0, 0xB8}, 0x00},
      {"fake shifts", {0xE0, 0x2A, 0xE0, 0x36}, 0x00},
      {"fake shift release keeps the real one", {0x2A, 0xE0, 0xAA}, 0x02},
      {"Scroll Lock", {0x46, 0xC6}, 0x10},
      {"Num Lock", {0x45, 0xC5}, 0x20},
      {"Caps Lock", {0x3A, 0xBA}, 0x40},
      {"Caps Lock twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0x00},
      {"Caps Lock repeating", {0x3A, 0x3A, 0x3A}, 0x40},
      {"grey Ins", {0xE0, 0x52, 0xE0, 0xD2}, 0x80},
      {"grey Ins repeating", {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0x52}, 0x80},
      {"grey Ins twice", {0xE0, 0x52, 0xE0, 0xD2, 0xE0, 0x52, 0xE0, 0xD2}, 0x00},
      {"keypad 0 with Num Lock is no Ins", {0x45, 0xC5, 0x52, 0xD2}, 0x20},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, 0x00},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    Boot(MachineConfig{}, nullptr);
    for (uint8_t b : c.bytes) KeyboardScanByte(b);
    Settle();
    EXPECT_EQ(BiosShiftFlags(), c.flags);
  }
}

// ---- Reading keys ---------------------------------------------------------------------------

TEST_F(KeyboardTest, ExtendedKeyReadsAsZeroThenItsScanCode) {
  Press("Up");
  // An extended key takes two reads: a 0 first, then its scan code 0x48.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());  // the second half is still to come
  EXPECT_EQ(ReadKey(), 0x48);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, ReadKeyWaitsForTheKeyboard) {
  KeyEvent(PcKey{0x1E}, true);  // queued: the interrupt has not run yet
  // The test never calls Settle here, so ReadKey itself has to let time pass until the queued
  // press has been translated.
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
}

TEST_F(KeyboardTest, BufferKeepsFifteenKeysAndDropsTheRest) {
  const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                         "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T"};
  // Twenty presses go in before anything is read; only the first fifteen, A to O, are kept.
  for (const char* name : names) Press(name);
  // Letter names give unshifted keys, so A reads as 'a'.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadKey(), 'a' + i) << i;
  EXPECT_FALSE(KeyPressed());
  // Once emptied, the buffer takes keys again.
  Press("Z");
  EXPECT_EQ(ReadKey(), 'z');
}

// Turns any call of the terminate handler into an exception, which makes the test fail rather than
// end.
[[noreturn]] void ThrowOnTerminate(int code) {
  throw std::runtime_error("terminated with " + std::to_string(code));
}

TEST_F(KeyboardTest, CtrlBreakLeavesOneZeroEntryAndEndsNothing) {
  SetTerminateHandler(ThrowOnTerminate);
  Press("A");
  // The sequence is Ctrl down, extended Scroll Lock make and break, then Ctrl up. The pending a is
  // discarded and one zero word stands in its place.
  Send({0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D});
  EXPECT_EQ(BiosReadKeyWord(), 0x0000);
  EXPECT_FALSE(KeyPressed());
  Send({0x1D, 0x46, 0xC6, 0x9D});  // Ctrl + Scroll Lock is Ctrl-Break as well
  EXPECT_EQ(BiosReadKeyWord(), 0x0000);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(BiosShiftFlags(), 0x00);  // Scroll Lock did not toggle
  // Removes the throwing handler so it does not outlast this test.
  SetTerminateHandler(nullptr);
}

// ---- The 09h chain --------------------------------------------------------------------------

std::vector<uint8_t> chainBytes;
// Holds the vector that was in place before the recording handler, so the chain can go on to the
// BIOS translation.
InterruptHandler savedKeyboardVector = nullptr;

// Reads data port 0x60 before passing control on. The byte stays readable after that read, so the
// chained handler still gets it.
void RecordingKeyboardHandler() {
  chainBytes.push_back(In8(0x60));
  savedKeyboardVector();
}

TEST_F(KeyboardTest, PauseReachesTheChainAndLeavesTheBufferEmpty) {
  chainBytes.clear();
  // The old vector must be saved before the new one is set, since the recording handler calls
  // whatever was saved.
  savedKeyboardVector = GetVector(kKeyboardVector);
  SetVector(kKeyboardVector, RecordingKeyboardHandler);
  PcKey pause;
  ASSERT_TRUE(KeyFromName("Pause", pause));
  KeyEvent(pause, true);
  KeyEvent(pause, false);
  Settle();
  // All six Pause bytes reach the chain, yet none of them produces a buffer word.
  EXPECT_EQ(chainBytes, (std::vector<uint8_t>{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  EXPECT_FALSE(KeyPressed());
  // The keys after it are read as usual.
  Press("Space");
  EXPECT_EQ(ReadKey(), ' ');
  // Space adds its make and break bytes to the six of Pause.
  EXPECT_EQ(chainBytes.size(), 8u);
}

TEST_F(KeyboardTest, ControllerHoldsAByteUntilItIsRead) {
  DisableInterrupts();  // nothing takes the bytes
  KeyboardScanByte(0x1E);
  KeyboardScanByte(0x9E);
  Delay(20);
  // Bit 0 of status port 0x64 shows that a byte is waiting at port 0x60.
  EXPECT_EQ(In8(0x64) & 0x01, 0x01);
  EXPECT_EQ(In8(0x60), 0x1E);
  EXPECT_EQ(In8(0x60), 0x1E);  // reading again gives the same byte
  // Reading the data port clears the waiting bit; the next byte, 0x9E, is sent only after that,
  // once more time has passed.
  EXPECT_EQ(In8(0x64) & 0x01, 0x00);
  Delay(20);
  EXPECT_EQ(In8(0x64) & 0x01, 0x01);
  EXPECT_EQ(In8(0x60), 0x9E);
  EnableInterrupts();
}

// ---- Key names ------------------------------------------------------------------------------

TEST(KeyFromNameTest, NamesTheScriptKeys) {
  struct Named {
    const char* name;
    uint8_t scan;
    bool extended;
  };
  const Named cases[] = {
      {"Esc", 0x01, false},   {"Enter", 0x1C, false},  {"Space", 0x39, false},
      {"Tab", 0x0F, false},   {"Backspace", 0x0E, false}, {"Up", 0x48, true},
      {"Down", 0x50, true},   {"Left", 0x4B, true},    {"Right", 0x4D, true},
      {"Home", 0x47, true},   {"End", 0x4F, true},     {"PgUp", 0x49, true},
      {"PgDn", 0x51, true},   {"Ins", 0x52, true},     {"Del", 0x53, true},
      {"F1", 0x3B, false},    {"F10", 0x44, false},    {"F11", 0x57, false},
      {"F12", 0x58, false},   {"LShift", 0x2A, false}, {"RShift", 0x36, false},
      {"Ctrl", 0x1D, false},  {"Alt", 0x38, false},    {"CapsLock", 0x3A, false},
      {"A", 0x1E, false},     {"a", 0x1E, false},      {"Q", 0x10, false},
      {"Z", 0x2C, false},     {"M", 0x32, false},      {"1", 0x02, false},
      {"0", 0x0B, false},     {"9", 0x0A, false},
  };
  // Letter names match in either case, and only the cursor keys, Ins and Del are extended.
  for (const Named& c : cases) {
    SCOPED_TRACE(c.name);
    PcKey key;
    ASSERT_TRUE(KeyFromName(c.name, key));
    EXPECT_EQ(key.scan, c.scan);
    EXPECT_EQ(key.extended, c.extended);
    EXPECT_FALSE(key.pause);
  }
  PcKey key;
  ASSERT_TRUE(KeyFromName("Pause", key));
  EXPECT_TRUE(key.pause);
  // Every other name must match exactly: Up is known but up is not, and names outside the table
  // such as F13 or Escape are refused.
  for (const char* bad : {"", "F13", "Escape", "!", "AB", "up"}) {
    EXPECT_FALSE(KeyFromName(bad, key)) << bad;
  }
}

}  // namespace
}  // namespace platform
