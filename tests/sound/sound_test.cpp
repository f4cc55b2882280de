/*
 * Sets up and reads back the sound fixture. It boots a machine with the music timer hooked and
 * wraps the timer vector with a counter. Every port write is recorded, and writes to 388h/389h are
 * paired into register writes tagged with that count. From this log the fixture derives music
 * ticks, per-register histories and the notes keyed on.
 */
#include "sound/sound_test.h"

#include <cstring>

#include "platform/machine.h"
#include "sound/music_control.h"
#include "sound/settings.h"
#include "sound/sound_effects.h"
#include "sound/tune_player.h"

namespace skarnvale::test {
namespace {

// CountingTimerHandler bumps this before chaining to the music handler. A write made inside
// interrupt n is therefore tagged n, and TickOf gives 1 for the first interrupt after Start.
int interrupts = 0;
platform::InterruptHandler nextTimerHandler = nullptr;

void CountingTimerHandler() {
  ++interrupts;
  nextTimerHandler();
}

// The F-numbers of the twelve notes, C# up to the C above it; NoteName names only exact matches.
constexpr uint16_t kFNumbers[12] = {363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};
constexpr const char* kNoteNames[12] = {"C#", "D-", "D#", "E-", "F-", "F#",
                                        "G-", "G#", "A-", "A#", "B-", "C-"};

}  // namespace

std::string NoteName(uint8_t frequencyLow, uint8_t keyOnBlock) {
  // F-number bits 8-9 come from bits 0-1 of the B0h value, and the octave from bits 2-4. A0h = 63h
  // with B0h = 2Eh gives 611 and octave 3, which is "A#3". An F-number not in the table prints as,
  // say, "F342/5".
  int fNumber = ((keyOnBlock & 3) << 8) | frequencyLow;
  int octave = (keyOnBlock >> 2) & 7;
  for (int i = 0; i < 12; ++i) {
    if (kFNumbers[i] == fNumber) return kNoteNames[i] + std::to_string(octave);
  }
  return "F" + std::to_string(fNumber) + "/" + std::to_string(octave);
}

void BootMachine(const platform::MachineConfig& config) {
  RemoveMusicTimer();
  platform::Boot(config, nullptr);
}

void SoundTest::SetUp() {
  BootMachine(platform::MachineConfig{});
  MusicMuted = false;
  RotationPending = false;
  RotateMusic = false;
  CurrentTrack = 0;
  MusicLevel = 12;
  SoundLevel = 12;
  SoundCardReady = false;
  // The register number last written to 388h is held in the lambda, captured by value and mutable,
  // so each value on 389h is paired with it. chip mirrors the latest value of each register.
  uint8_t pending = 0;
  platform::SetPortRecorder(
      [this, pending](platform::Time when, uint16_t port, uint8_t value) mutable {
        ports.push_back({when, port, value});
        if (port == 0x388) pending = value;
        if (port == 0x389) {
          writes.push_back({interrupts, platform::InInterrupt(), pending, value});
          chip[pending] = value;
        }
      });
  // The recorder is set before InstallMusicTimer, so the detection and reset writes are logged.
  // The counter is hooked afterwards so that it wraps the music handler rather than the other way
  // round.
  InstallMusicTimer();
  SetMasterVolume(64);
  interrupts = 0;
  nextTimerHandler = platform::GetVector(0x08);
  platform::SetVector(0x08, CountingTimerHandler);
}

void SoundTest::TearDown() {
  StopTune();
  RemoveMusicTimer();
  platform::SetPortRecorder(nullptr);
}

uint8_t SoundTest::Start(const Tune& tune) {
  images_.push_back(BuildImage(tune));
  writes.clear();
  // images_ keeps each built image alive because StartTune receives only its address. writes is
  // cleared first, so the start's own foreground writes are kept.
  uint8_t result = StartTune(images_.back().data());
  startInterrupt = interrupts;
  return result;
}

void SoundTest::LoadTrack(int track, const Tune& tune) {
  std::vector<uint8_t> image = BuildImage(tune);
  ASSERT_LE(image.size(), kTrackImageBytes);
  std::memcpy(trackImages[track], image.data(), image.size());
}

void SoundTest::RunTicks(int n) {
  int target = interrupts + n;
  while (interrupts < target) platform::Idle();
}

int SoundTest::CurrentInterrupt() const {
  return interrupts;
}

std::vector<RegisterWrite> SoundTest::TickWrites(int tick) const {
  std::vector<RegisterWrite> out;
  for (const RegisterWrite& w : writes) {
    if (w.inInterrupt && TickOf(w) == tick) out.push_back(w);
  }
  return out;
}

std::vector<std::pair<int, uint8_t>> SoundTest::History(uint8_t reg) const {
  std::vector<std::pair<int, uint8_t>> out;
  for (const RegisterWrite& w : writes) {
    if (w.inInterrupt && w.reg == reg) out.emplace_back(TickOf(w), w.value);
  }
  return out;
}

std::vector<std::pair<int, std::string>> SoundTest::KeyOns(int c) const {
  std::vector<std::pair<int, std::string>> out;
  uint8_t frequencyLow = 0;
  uint8_t keyOnBlock = 0;
  for (const RegisterWrite& w : writes) {
    if (w.reg == 0xA0 + c) frequencyLow = w.value;
    if (w.reg != 0xB0 + c) continue;
    // A key-on is a B0h write with bit 20h set where the channel's previous B0h value had it
    // clear. Foreground writes count too, and the note is named from the last A0h value written to
    // the channel.
    if ((w.value & 0x20) && !(keyOnBlock & 0x20)) {
      out.emplace_back(TickOf(w), NoteName(frequencyLow, w.value));
    }
    keyOnBlock = w.value;
  }
  return out;
}

}  // namespace skarnvale::test
