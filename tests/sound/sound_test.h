// The sound tests' fixture: a virtual PC with the FM synthesiser, the tune player hooked to the
// timer, every port write recorded, the synthesiser's register writes with the timer interrupt
// they came in, and
// the twelve tracks as writable images.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "shell/issue_data.h"
#include "sound/rad_image.h"

namespace skarnvale::test {

// The tracks' images, filled by the tests; track 7 has no tune.
constexpr int kMissingTrack = 7;
constexpr size_t kTrackImageBytes = 4096;
extern uint8_t trackImages[kTrackCount][kTrackImageBytes];

// Carrier level 50h: key scale level 1, volume 47; frequency modulation.
constexpr Instrument kLead{1, {0x21, 0x31, 0x50, 0x1A, 0xF2, 0xE3, 0x54, 0x65, 0x06, 0x01, 0x02}};
// Modulator level 9Ah (key scale level 2), both operators sounding.
constexpr Instrument kOrgan{2, {0x22, 0x32, 0x48, 0x9A, 0xF3, 0xE4, 0x55, 0x66, 0x07, 0x00, 0x03}};

struct RegisterWrite {
  int interrupt;     // timer interrupts counted before the write
  bool inInterrupt;  // written by the timer interrupt, else by the foreground
  uint8_t reg;
  uint8_t value;
};

// Boots a fresh machine. The tune player's state outlives a machine, so its hold on the timer of
// the machine before is given up first.
void BootMachine(const platform::MachineConfig& config);

struct PortWrite {
  platform::Time when;
  uint16_t port;
  uint8_t value;
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the tune, starts it and makes the next timer interrupt music tick 1.
  uint8_t Start(const Tune& tune);
  // Puts the tune into a track's image.
  static void LoadTrack(int track, const Tune& tune);
  // Lets n timer interrupts run.
  void RunTicks(int n);
  // The music tick (counted from the last Start) a write came in.
  int TickOf(const RegisterWrite& w) const { return w.interrupt - startInterrupt; }
  // The writes the timer interrupt made in one tick, in order.
  std::vector<RegisterWrite> TickWrites(int tick) const;
  // The values written to `reg` by the timer interrupt, with their ticks.
  std::vector<std::pair<int, uint8_t>> History(uint8_t reg) const;
  // The notes keyed on in channel c (tick and note name), from the A0h/B0h writes.
  std::vector<std::pair<int, std::string>> KeyOns(int c) const;
  int CurrentInterrupt() const;

  std::vector<RegisterWrite> writes;
  std::vector<PortWrite> ports;  // every port write, to any device
  uint8_t chip[256] = {};        // the last value written to each register
  int startInterrupt = 0;

 private:
  std::vector<std::vector<uint8_t>> images_;
};

// The name of the note whose F-number and octave a channel was keyed on with, e.g. "A-4".
std::string NoteName(uint8_t frequencyLow, uint8_t keyOnBlock);

}  // namespace skarnvale::test
