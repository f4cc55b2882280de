// A small stand-in for a Sound Blaster at a base port, for the mixer's and the sound effects'
// tests: a DSP that answers its reset with AAh and E1h with its version, takes commands, says
// when an interrupt was acknowledged, and a mixer chip of 256 registers. It can also be made
// absent (every port reads FFh), deaf to its reset, or to stop answering after some commands.
// The DMA controller is left to the machine: the tests read the mixer's buffer from memory.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace skarnvale::test {

struct FakeBlaster {
  uint16_t base = 0x220;
  uint16_t version = 0x0405;
  bool answersReset = true;
  // The write status stays busy once this many command bytes were taken (-1: never).
  int busyAfter = -1;

  std::vector<uint8_t> commands;  // every byte written to the DSP
  std::deque<uint8_t> output;     // bytes the DSP has for the program
  uint8_t mixer[256] = {};
  uint8_t mixerIndex = 0;
  int acknowledged = 0;  // reads of the read-status port
  bool resetting = false;
};

// The card the claimed ports talk to.
FakeBlaster& Fake();
// Claims base..base+0Fh for a fresh card with these settings (after the machine booted).
void InstallFakeBlaster(const FakeBlaster& settings);
// Claims base..base+0Fh for nothing: every port reads FFh and writes are lost.
void InstallAbsentBlaster(uint16_t base);

}  // namespace skarnvale::test
