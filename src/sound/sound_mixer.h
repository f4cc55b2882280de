// The Sound Blaster driver and the eight-voice mixer: the DSP's reset and version, the card's
// interrupt, and the samples streamed from extended memory in blocks of 128, added up, clipped
// and played by 8-bit DMA from a double buffer in conventional memory.
#pragma once

#include <cstdint>

namespace skarnvale {

// One sound effect in extended memory: `length` bytes of signed 8-bit samples at `offset` of
// the block `handle`.
struct SoundSample {
  uint16_t handle = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

constexpr int kMixVoices = 8;
constexpr int kMixBlock = 128;  // samples mixed at each interrupt

// The driver's start-up step: no card open, no voice playing. Touches no hardware.
void InitSoundDriver();

// Resets the DSP at `base`, reads its version and installs the interrupt handler on `irq`,
// with an exit step that stops the card's output when the program ends. False when the DSP
// does not answer; nothing else is changed then.
bool OpenSoundCard(uint16_t base, uint8_t irq, uint8_t dma);
// Unhooks the interrupt (the IRQ stays masked) and resets the DSP.
void CloseSoundCard();
// Allocates the DMA buffer and starts the DSP playing it: silence until a voice starts. False
// when the DSP stopped answering on the way (the card then counts as gone).
bool StartMixer();
// Halts the DSP's output, switches the speaker off, masks the DMA channel and releases the
// buffers.
void StopMixer();
// Plays the sample on the lowest free voice; with all eight busy the sample is dropped.
void StartVoice(const SoundSample* sample);

// What the card's description holds, for the set-up and for tests.
uint16_t DspVersion();        // major * 256 + minor, 0 before a card answered
bool AutoInitTransfers();     // auto-init output (a DSP above 2.00), else single-cycle
bool DspAnswering();          // the DSP answered its reset and every wait since
uint32_t DmaBufferAddress();  // physical address of the 256 bytes played, 0 when none
bool VoiceActive(int voice);
// The clip table's entry for a sum of -1024..1024: the sum clamped to -128..127, plus 128.
uint8_t ClipEntry(int sum);

}  // namespace skarnvale
