#include "platform/sound_blaster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <numeric>
#include <sstream>
#include <vector>

#include "platform/audio.h"
#include "platform/dma.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/opl.h"

namespace platform {
namespace {

// Without a sink the stream renders nothing; once it has lagged virtual time by this much,
// what the device hands the stream is settled at once instead of queued.
constexpr Time kRenderLagLimit = 250 * kMillisecond;

// Audio frame f begins at f * kFrameNs / kFrameDen nanoseconds (an exact ratio).
constexpr int64_t kFrameNs = kSecond / std::gcd(kSecond, int64_t{audio::kSampleRate});
constexpr int64_t kFrameDen = audio::kSampleRate / std::gcd(kSecond, int64_t{audio::kSampleRate});

// The mixer chip's volumes: each of the 16 steps of a nibble is 2 dB, 15 is full scale; 0 is
// silence (the Music and Sound Vol levels that write it mean "off"). Cards differ here; 2 dB
// keeps the magazine's default levels (12 of 16) at a listening level, the music 8 dB down.
constexpr int32_t kUnityGain = 1 << 16;
constexpr double kDecibelsPerStep = 2.0;

int32_t VolumeGain(int step) {
  if (step == 0) return 0;
  return static_cast<int32_t>(
      std::lround(kUnityGain * std::pow(10.0, (step - 15) * kDecibelsPerStep / 20.0)));
}

// ---- What the audio source plays, under the audio lock.
//
// The DSP's output is a queue of blocks of samples, each at its moment. Only the machine's
// thread fills it: the DSP takes a block's bytes through the DMA controller as the block starts
// (FetchBlock). The source runs on the machine's thread, or on an audio device's thread that
// produces ahead of the machine; it reads only this queue, never the memory a program's
// interrupt handler is writing, and frames beyond what the machine has fetched are silent.

// A block as the DSP plays it. Sample k sounds from first + k * period for one period; the
// last one is held one period more, so that the next block of a restarted transfer joins it
// without a gap. A halt or reset cuts the block.
struct Block {
  Time first;
  Time period;
  std::vector<uint8_t> samples;
  Time cut = INT64_MAX;

  Time End() const { return std::min(cut, first + static_cast<Time>(samples.size() + 1) * period); }
};

// A change of the output's gain (voice volume, speaker) from `when` on.
struct GainChange {
  Time when;
  int32_t left, right;
};

struct Output {
  std::deque<Block> blocks;      // in time order
  std::deque<GainChange> gains;  // changes the stream has not reached yet
  int32_t left = 0, right = 0;   // the gain now
  Time renderedTo = 0;           // where the stream's last block ended
};
Output output;

int64_t FrameAtOrAfter(Time t) {
  return static_cast<int64_t>((static_cast<Int128>(t) * audio::kSampleRate + kSecond - 1) /
                              kSecond);
}

// The DSP's output at moment t, as a 16-bit level (0 when nothing sounds). Drops the blocks
// that are over by then.
int32_t LevelAt(Time t) {
  auto& blocks = output.blocks;
  while (!blocks.empty() &&
         (t >= blocks.front().End() || (blocks.size() > 1 && blocks[1].first <= t))) {
    blocks.pop_front();
  }
  if (blocks.empty() || t < blocks.front().first) return 0;
  const Block& b = blocks.front();
  const size_t k = std::min(static_cast<size_t>((t - b.first) / b.period), b.samples.size() - 1);
  return (b.samples[k] - 0x80) * 256;
}

// The audio source, resampling by sample and hold: every frame of the stream takes the sample
// that sounds at the frame's moment. It renders only what the machine has fetched; frames
// beyond that (a device producing ahead of the machine) are silent.
void Render(int32_t* mix, size_t frames, Time start) {
  output.renderedTo = start + static_cast<Time>(frames) * kSecond / audio::kSampleRate;
  if (output.blocks.empty() && output.gains.empty()) return;
  const int64_t first = FrameAtOrAfter(start);
  for (size_t i = 0; i < frames; ++i) {
    const Time t = (first + static_cast<int64_t>(i)) * kFrameNs / kFrameDen;
    while (!output.gains.empty() && output.gains.front().when <= t) {
      output.left = output.gains.front().left;
      output.right = output.gains.front().right;
      output.gains.pop_front();
    }
    const int64_t level = LevelAt(t);
    if (level == 0) continue;
    mix[2 * i] += static_cast<int32_t>(level * output.left / kUnityGain);
    mix[2 * i + 1] += static_cast<int32_t>(level * output.right / kUnityGain);
  }
}

// With the stream lagging (no sink), settles everything before `now`; the lock is held.
void SettleIfLagging(Time now) {
  if (now - output.renderedTo <= kRenderLagLimit) return;
  for (const GainChange& g : output.gains) {
    output.left = g.left;
    output.right = g.right;
  }
  output.gains.clear();
  while (!output.blocks.empty() && output.blocks.front().End() <= now) output.blocks.pop_front();
}

// ---- The card, on the machine's thread.

enum class Transfer { kNone, kSingleCycle, kAutoInit };

struct Dsp {
  uint16_t base = 0;
  int irq = 5;
  int channel = 1;
  uint8_t major = 0, minor = 0;

  bool inReset = false;
  std::deque<uint8_t> toRead;  // bytes the program reads at base + 0Ah
  uint8_t lastRead = 0xFF;

  uint8_t command = 0;  // the command whose data bytes are still coming
  uint8_t data[2] = {0, 0};
  int dataCount = 0, dataLeft = 0;

  uint8_t timeConstant = 0;  // until a program sets one: the slowest rate
  uint32_t blockSize = 0x800;
  bool speaker = false;
  bool irqPending = false;  // raised and not yet acknowledged: the line stays up

  Transfer transfer = Transfer::kNone;
  Time blockStart = 0;
  Time period = 0;
  uint32_t blockLength = 0;
  EventSlot fetchEvent = -1;
  EventSlot endEvent = -1;

  uint8_t mixerIndex = 0;
  uint8_t voiceVolume = kMixerVolumeAtReset;
  uint8_t fmVolume = kMixerVolumeAtReset;
};
Dsp dsp;

// The gain on the DSP's output changes now: the voice volume, or the speaker switched.
void ChangeOutputGain() {
  GainChange g{Now(), 0, 0};
  if (dsp.speaker) {
    g.left = VolumeGain(dsp.voiceVolume >> 4);
    g.right = VolumeGain(dsp.voiceVolume & 0x0F);
  }
  auto lock = audio::LockSources();
  output.gains.push_back(g);
  SettleIfLagging(g.when);
}

void ApplyFmVolume() {
  SetOplGain(VolumeGain(dsp.fmVolume >> 4), VolumeGain(dsp.fmVolume & 0x0F));
}

// A halt or reset: no more blocks, and the output stops now.
void StopOutput() {
  dsp.transfer = Transfer::kNone;
  DisarmEvent(dsp.fetchEvent);
  DisarmEvent(dsp.endEvent);
  const Time now = Now();
  auto lock = audio::LockSources();
  for (Block& b : output.blocks) b.cut = std::min(b.cut, now);
  SettleIfLagging(now);
}

// A block starts at `when`. Its samples are fetched by the fetch event, armed for that moment.
// Every event fires after the interrupt handler that is running when it falls due has
// returned, so a handler that starts a transfer and then fills the buffer (a single-cycle
// restart) has its samples heard, as it would on a card that needs a few microseconds before
// its first DMA request. The block sounds one sample period after it starts: the time the DSP
// takes to receive its first byte and convert it.
void StartBlock(Transfer transfer, uint32_t length, Time when) {
  DisarmEvent(dsp.endEvent);
  dsp.transfer = transfer;
  dsp.blockStart = when;
  dsp.blockLength = length;
  dsp.period = (256 - dsp.timeConstant) * kMicrosecond;
  ArmEvent(dsp.fetchEvent, when);
}

// The DSP takes the whole block through the DMA controller and queues it for the source. A
// channel that cannot deliver the whole block (masked, or stopped at terminal count) leaves
// the DSP waiting: it plays what it got and never ends the block.
void FetchBlock() {
  std::vector<uint8_t> samples(dsp.blockLength);
  samples.resize(dma::DeviceRead(dsp.channel, samples.data(), samples.size()));
  const bool whole = samples.size() == dsp.blockLength;
  if (!samples.empty()) {
    auto lock = audio::LockSources();
    output.blocks.push_back(Block{dsp.blockStart + dsp.period, dsp.period, std::move(samples)});
    SettleIfLagging(Now());
  }
  if (whole) {
    ArmEvent(dsp.endEvent, dsp.blockStart + static_cast<Time>(dsp.blockLength) * dsp.period);
  } else {
    dsp.transfer = Transfer::kNone;
  }
}

// The end of a block: the interrupt (unless the last one is still unacknowledged: the line is
// still up, so there is no new edge), and in auto-init mode the next block at once.
void EndBlock() {
  if (!dsp.irqPending) {
    dsp.irqPending = true;
    RaiseIrq(dsp.irq);
  }
  const Time end = dsp.blockStart + static_cast<Time>(dsp.blockLength) * dsp.period;
  if (dsp.transfer == Transfer::kAutoInit) {
    StartBlock(Transfer::kAutoInit, dsp.blockSize, end);
  } else {
    dsp.transfer = Transfer::kNone;
  }
}

int DataBytes(uint8_t command) {
  switch (command) {
    case kDspTimeConstant:
      return 1;
    case kDspSingleCycle:
    case kDspBlockSize:
      return 2;
    default:
      return 0;
  }
}

void Execute() {
  const uint32_t length = (dsp.data[0] | dsp.data[1] << 8) + 1u;
  switch (dsp.command) {
    case kDspSingleCycle:
      StartBlock(Transfer::kSingleCycle, length, Now());
      break;
    case kDspAutoInit:
      StartBlock(Transfer::kAutoInit, dsp.blockSize, Now());
      break;
    case kDspTimeConstant:
      dsp.timeConstant = dsp.data[0];
      break;
    case kDspBlockSize:
      dsp.blockSize = length;
      break;
    case kDspHalt:
      StopOutput();
      break;
    case kDspSpeakerOn:
    case kDspSpeakerOff:
      dsp.speaker = dsp.command == kDspSpeakerOn;
      ChangeOutputGain();
      break;
    case kDspVersion:
      dsp.toRead.push_back(dsp.major);
      dsp.toRead.push_back(dsp.minor);
      break;
    default:  // commands this program has no use for are ignored
      break;
  }
}

void WriteDsp(uint8_t value) {
  if (dsp.inReset) return;
  if (dsp.dataLeft > 0) {
    dsp.data[dsp.dataCount++] = value;
    if (--dsp.dataLeft == 0) Execute();
    return;
  }
  dsp.command = value;
  dsp.dataCount = 0;
  dsp.dataLeft = DataBytes(value);
  if (dsp.dataLeft == 0) Execute();
}

// The reset line: while it is up the DSP stops everything; when it falls the DSP answers AAh.
void WriteReset(uint8_t value) {
  if (value & 1) {
    if (dsp.inReset) return;
    dsp.inReset = true;
    StopOutput();
    dsp.toRead.clear();
    dsp.dataLeft = 0;
    dsp.irqPending = false;
    dsp.speaker = false;
    ChangeOutputGain();
  } else if (dsp.inReset) {
    dsp.inReset = false;
    dsp.toRead.push_back(kSbResetAnswer);
  }
}

void WriteMixer(uint8_t value) {
  switch (dsp.mixerIndex) {
    case kMixerReset:
      dsp.voiceVolume = kMixerVolumeAtReset;
      dsp.fmVolume = kMixerVolumeAtReset;
      ChangeOutputGain();
      ApplyFmVolume();
      break;
    case kMixerVoiceVolume:
      dsp.voiceVolume = value;
      ChangeOutputGain();
      break;
    case kMixerFmVolume:
      dsp.fmVolume = value;
      ApplyFmVolume();
      break;
    default:  // registers nothing here uses
      break;
  }
}

uint8_t ReadMixer() {
  switch (dsp.mixerIndex) {
    case kMixerVoiceVolume:
      return dsp.voiceVolume;
    case kMixerFmVolume:
      return dsp.fmVolume;
    default:
      return 0xFF;
  }
}

void WritePort(uint16_t port, uint8_t value) {
  switch (port - dsp.base) {
    case kSbMixerIndexPort:
      dsp.mixerIndex = value;
      break;
    case kSbMixerDataPort:
      WriteMixer(value);
      break;
    case kSbResetPort:
      WriteReset(value);
      break;
    case kSbWritePort:
      WriteDsp(value);
      break;
    default:
      break;
  }
}

uint8_t ReadPort(uint16_t port) {
  switch (port - dsp.base) {
    case kSbMixerIndexPort:
      return dsp.mixerIndex;
    case kSbMixerDataPort:
      return ReadMixer();
    case kSbReadDataPort:
      if (!dsp.toRead.empty()) {
        dsp.lastRead = dsp.toRead.front();
        dsp.toRead.pop_front();
      }
      return dsp.lastRead;
    case kSbWritePort:  // always ready for the next byte
      return 0x7F;
    case kSbReadStatusPort:
      dsp.irqPending = false;
      return dsp.toRead.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

// The value of field `letter` of a BLASTER string (a word starting with it, in either case),
// or -1 when there is none or it is not a number.
long BlasterField(const std::string& blaster, char letter, int base) {
  std::istringstream words(blaster);
  std::string word;
  while (words >> word) {
    if (std::toupper(static_cast<unsigned char>(word[0])) != letter) continue;
    const std::string digits = word.substr(1);
    char* end = nullptr;
    long value = std::strtol(digits.c_str(), &end, base);
    return digits.empty() || *end != '\0' || value < 0 ? -1 : value;
  }
  return -1;
}

}  // namespace

void ResetSoundBlaster(const std::string& blaster, int dspVersion) {
  {
    auto lock = audio::LockSources();
    output = Output{};
  }
  dsp = Dsp{};
  const long base = BlasterField(blaster, 'A', 16);
  if (base < 0x210 || base > 0x280 || base % 0x10 != 0) return;
  const long irq = BlasterField(blaster, 'I', 10);
  const long channel = BlasterField(blaster, 'D', 10);
  dsp.base = static_cast<uint16_t>(base);
  if (irq >= 3 && irq <= 15) dsp.irq = static_cast<int>(irq);
  if (channel >= 0 && channel <= 3) dsp.channel = static_cast<int>(channel);
  dsp.major = static_cast<uint8_t>(dspVersion >> 8);
  dsp.minor = static_cast<uint8_t>(dspVersion & 0xFF);

  dsp.fetchEvent = RegisterEvent("dsp fetch", FetchBlock);
  dsp.endEvent = RegisterEvent("dsp block end", EndBlock);
  audio::AddSource(Render);
  ClaimPorts(static_cast<uint16_t>(dsp.base + kSbMixerIndexPort),
             static_cast<uint16_t>(dsp.base + kSbResetPort), ReadPort, WritePort);
  ClaimPorts(static_cast<uint16_t>(dsp.base + kSbReadDataPort),
             static_cast<uint16_t>(dsp.base + kSbReadStatusPort), ReadPort, WritePort);
  ApplyFmVolume();
}

}  // namespace platform
