// The Sound Blaster: the DSP and the mixer chip at the base port the BLASTER string names.
//
// The DSP plays 8-bit unsigned samples (80h = silence) that it takes through the DMA
// controller, at the rate its time constant sets, and raises its IRQ at the end of every block;
// its output joins the machine's audio stream on the sample of its virtual moment. The mixer
// chip's voice volume scales that output and its FM volume the FM synthesiser's.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Ports, as offsets from the card's base.
constexpr uint16_t kSbMixerIndexPort = 0x04;
constexpr uint16_t kSbMixerDataPort = 0x05;
constexpr uint16_t kSbResetPort = 0x06;  // 1 then 0 resets the DSP
constexpr uint16_t kSbReadDataPort = 0x0A;
constexpr uint16_t kSbWritePort = 0x0C;       // commands and their data; status when read
constexpr uint16_t kSbReadStatusPort = 0x0E;  // reading it acknowledges the 8-bit interrupt

constexpr uint8_t kSbStatusBit = 0x80;  // read status: a byte waits; write status: busy
constexpr uint8_t kSbResetAnswer = 0xAA;

// DSP commands.
constexpr uint8_t kDspSingleCycle = 0x14;   // then length - 1, low and high byte
constexpr uint8_t kDspAutoInit = 0x1C;      // blocks of the block size until halted
constexpr uint8_t kDspTimeConstant = 0x40;  // then 256 - 1000000 / rate
constexpr uint8_t kDspBlockSize = 0x48;     // then size - 1, low and high byte
constexpr uint8_t kDspHalt = 0xD0;
constexpr uint8_t kDspSpeakerOn = 0xD1;
constexpr uint8_t kDspSpeakerOff = 0xD3;
constexpr uint8_t kDspVersion = 0xE1;  // answers the major and then the minor number

// Mixer chip registers: volumes with the left channel in the high nibble, the right in the low.
constexpr uint8_t kMixerReset = 0x00;
constexpr uint8_t kMixerVoiceVolume = 0x04;
constexpr uint8_t kMixerFmVolume = 0x26;
constexpr uint8_t kMixerVolumeAtReset = 0xCC;

// Internal to the machine: set up at boot, after the audio stream, the FM synthesiser and the
// DMA controller. `blaster` is the BLASTER string, whose A (hexadecimal), I and D fields place
// the card, in either case; without an I from 3 to 15 or a D from 0 to 3 the card keeps
// IRQ 5 or DMA 1. Without an A field that names a base a card can be set to (210h to 280h in
// steps of 10h; so also with an empty string) there is no card: its ports stay unclaimed and
// read FFh. `dspVersion` is what the DSP answers to E1h (major in the high byte).
void ResetSoundBlaster(const std::string& blaster, int dspVersion);

}  // namespace platform
