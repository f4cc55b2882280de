#include "sound/sound_effects.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/xms.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "shell/startup.h"
#include "sound/music_control.h"
#include "sound/sample_area_format.h"
#include "sound/settings.h"
#include "sound/sound_mixer.h"

namespace skarnvale {

BlasterSettings Blaster;
bool SoundCardReady = false;
bool SamplesLoaded = false;

namespace {

constexpr int kRunErrorHeapOverflow = 203;
constexpr uint8_t kStartLevel = 12;
constexpr uint16_t kNotGiven = 255;  // a field that is missing or unreadable
constexpr uint8_t kHighestIrq = 15;
constexpr uint8_t kHighestDmaChannel = 3;
constexpr size_t kBlasterLimit = 255;

constexpr uint8_t kMixerFmVolume = 0x26;
constexpr uint8_t kMixerVoiceVolume = 0x04;
constexpr int kMessagePause = 2000;  // ms

constexpr uint32_t kLoadChunk = 2048;

uint8_t savedFmVolume = 0;
uint8_t savedVoiceVolume = 0;

// The samples by effect number; entry 0 is unused.
std::array<std::unique_ptr<SoundSample>, kSoundEffects + 1> SampleTable;
// The one extended-memory block that holds all ten, and how much of it they fill.
uint16_t storeHandle = 0;
bool storeAllocated = false;
uint32_t storeSize = 0;

platform::dos::ExitStep savedExitStep = nullptr;

// A field of the BLASTER value: the text after the first `letter` up to the next blank, as a
// hexadecimal or decimal number of at most 16 bits.
uint16_t Field(std::string_view text, char letter, bool hexadecimal) {
  const size_t at = text.find(letter);
  if (at == std::string_view::npos) return kNotGiven;
  std::string_view digits = text.substr(at + 1);
  digits = digits.substr(0, digits.find(' '));
  if (digits.empty()) return kNotGiven;
  const uint32_t base = hexadecimal ? 16 : 10;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hexadecimal && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return kNotGiven;
    }
    value = value * base + digit;
    if (value > 0xFFFF) return kNotGiven;
  }
  return static_cast<uint16_t>(value);
}

// A start-up message: a line on the text screen (and on standard output), then a pause so that
// the reader can read it before the intro starts.
void Message(const std::string& line) {
  platform::console::WriteLn(line);
  platform::dos::StdoutLine(line);
  platform::Delay(kMessagePause);
}

void ReleaseSampleStore() {
  for (auto& sample : SampleTable) sample.reset();
  if (storeAllocated) platform::xms::Free(storeHandle);
  storeAllocated = false;
  storeHandle = 0;
  storeSize = 0;
}

// Moves `count` bytes (even) from conventional memory at `segment` into the store.
void MoveToStore(uint16_t segment, uint32_t offset, uint32_t count) {
  platform::xms::Move move;
  move.length = count;
  move.sourceOffset = static_cast<uint32_t>(segment) << 16;
  move.destHandle = storeHandle;
  move.destOffset = offset;
  platform::xms::MoveMemory(move);
}

// Loads one sample of `length` bytes from the file's position into the store, through the
// conventional buffer at `buffer`. False when the store cannot grow to hold it.
bool LoadSample(int effect, uint32_t length, uint16_t buffer) {
  auto sample = std::make_unique<SoundSample>();
  sample->length = length;
  sample->handle = storeHandle;
  sample->offset = storeSize;
  const uint64_t size = uint64_t{storeSize} + length;
  // The store keeps one byte beyond the samples: a move that ends on an odd last byte
  // carries one more, and a move past the block's end would be refused.
  const uint64_t kb = (size + 1 + 1023) / 1024;
  if (kb > 0xFFFF || !platform::xms::Resize(storeHandle, static_cast<uint16_t>(kb))) {
    return false;
  }
  storeSize = static_cast<uint32_t>(size);
  const uint32_t offset = sample->offset;
  SampleTable[static_cast<size_t>(effect)] = std::move(sample);

  uint8_t* bytes = platform::dos::Pointer(buffer, kLoadChunk);
  int64_t remaining = length;
  uint32_t done = 0;
  while (remaining > 0) {
    const auto chunk = static_cast<uint32_t>(std::min<int64_t>(remaining, kLoadChunk));
    if (!ReadArchiveBytes(bytes, chunk)) EndProgram(1);
    // An odd chunk moves one byte more; the next sample starts on that byte and overwrites it.
    const uint32_t rounded = (chunk + 1) & ~1u;
    MoveToStore(buffer, offset + done, rounded);
    done += rounded;
    remaining -= rounded;
  }
  return true;
}

// Reads the sample area into the store, effect 1 first. A failed read ends the program with
// exit code 1; false when the store cannot hold the samples.
bool LoadSamples() {
  SeekArchive(LayoutOffsets[kLayoutSampleArea]);
  const uint16_t buffer = platform::dos::AllocateMemory(kLoadChunk / 16);
  if (buffer == 0) platform::dos::RunError(kRunErrorHeapOverflow);
  uint32_t field = 0;  // where the entry's length field lies in the area
  bool loaded = true;
  for (int effect = 1; effect <= kSoundEffects && loaded; ++effect) {
    uint8_t stored[kSampleLengthFieldBytes];
    if (!ReadArchiveBytes(stored, sizeof stored)) EndProgram(1);
    const uint32_t length = UnscrambleSampleLength(ReadSampleLengthField(stored), field);
    loaded = LoadSample(effect, length, buffer);
    field += static_cast<uint32_t>(kSampleLengthFieldBytes) + length;
  }
  platform::dos::FreeMemory(buffer);
  return loaded;
}

void SoundEffectsExitStep() {
  platform::dos::SetExitProc(savedExitStep);
  SoundShutdown();
}

}  // namespace

bool ParseBlaster(std::string_view text, BlasterSettings& settings) {
  std::string upper(text.substr(0, kBlasterLimit));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const uint16_t base = Field(upper, 'A', true);
  const uint16_t irq = Field(upper, 'I', false);
  const uint16_t dma = Field(upper, 'D', false);
  if (upper.empty() || base == kNotGiven || irq == kNotGiven || dma == kNotGiven) return false;
  // An IRQ beyond the two interrupt controllers, or a channel beyond the 8-bit DMA
  // controller's four, is a setting no card can have: the card is not used, as without a D.
  if (irq > kHighestIrq || dma > kHighestDmaChannel) return false;
  settings.Base = base;
  settings.Irq = static_cast<uint8_t>(irq);
  settings.Dma = static_cast<uint8_t>(dma);
  return true;
}

void InitSoundEffects() {
  MusicLevel = kStartLevel;
  SoundLevel = kStartLevel;
  SoundCardReady = false;
  SamplesLoaded = false;
  for (auto& sample : SampleTable) sample.reset();
  storeAllocated = false;
  storeHandle = 0;
  storeSize = 0;
  savedExitStep = platform::dos::GetExitProc();
  platform::dos::SetExitProc(SoundEffectsExitStep);
}

void SoundInit() {
  if (LayoutOffsets[kLayoutSampleArea] == 0) return;  // an issue without effects
  if (SoundCardReady) SoundShutdown();
  if (!ParseBlaster(platform::dos::GetEnv("BLASTER"), Blaster)) {
    ApplyVolumeLevels();
    return;
  }
  if (!OpenSoundCard(Blaster.Base, Blaster.Irq, Blaster.Dma)) {
    ApplyVolumeLevels();
    Message("Error initializing sound card");
    return;
  }
  SoundCardReady = true;
  savedFmVolume = ReadMixerRegister(kMixerFmVolume);
  savedVoiceVolume = ReadMixerRegister(kMixerVoiceVolume);
  ApplyVolumeLevels();
  if (!platform::xms::Present()) {
    Message("No XMS found: sound FX disabled");
    return;
  }
  const uint16_t freeKb = platform::xms::TotalFreeKb();
  if (freeKb < kSampleStoreLimitKB) {
    Message("Not enough XMS for sound FX: " + std::to_string(kSampleStoreLimitKB - freeKb) +
            "K more XMS required");
    return;
  }
  // A store that cannot be had or cannot grow to hold the samples leaves the magazine without
  // effects, as too little extended memory does.
  if (!platform::xms::Allocate(0, storeHandle)) return;
  storeAllocated = true;
  storeSize = 0;
  if (!LoadSamples()) {
    ReleaseSampleStore();
    return;
  }
  // A card that stopped answering on the way counts as gone: no effects.
  if (!StartMixer()) {
    StopMixer();
    ReleaseSampleStore();
    return;
  }
  SamplesLoaded = true;
}

void SoundShutdown() {
  if (!SoundCardReady) return;
  WriteMixerRegister(kMixerFmVolume, savedFmVolume);
  WriteMixerRegister(kMixerVoiceVolume, savedVoiceVolume);
  if (SamplesLoaded) {
    StopMixer();
    SamplesLoaded = false;
  }
  // Extended memory outlives the program under DOS: a store left by a sample area that could
  // not be read is given back too.
  ReleaseSampleStore();
  CloseSoundCard();
  SoundCardReady = false;
}

void PlaySoundEffect(int effect) {
  if (!SamplesLoaded || SoundLevel == 0) return;
  // Only the ten effects the issue carries; any other number plays nothing.
  if (effect < 1 || effect > kSoundEffects) return;
  if (const SoundSample* sample = SampleTable[static_cast<size_t>(effect)].get()) {
    StartVoice(sample);
  }
}

void WriteMixerRegister(uint8_t reg, uint8_t value) {
  platform::Out8(static_cast<uint16_t>(Blaster.Base + 4), reg);
  platform::Delay(1);
  platform::Out8(static_cast<uint16_t>(Blaster.Base + 5), value);
  platform::Delay(1);
}

uint8_t ReadMixerRegister(uint8_t reg) {
  platform::Out8(static_cast<uint16_t>(Blaster.Base + 4), reg);
  platform::Delay(1);
  const uint8_t value = platform::In8(static_cast<uint16_t>(Blaster.Base + 5));
  platform::Delay(1);
  return value;
}

}  // namespace skarnvale
