#include "sound/tune_player.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"
#include "sound/music_control.h"
#include "sound/settings.h"

namespace skarnvale {

volatile bool MusicMuted = false;
volatile uint8_t MasterVolume = 64;

namespace {

constexpr uint32_t kTimerBase = 1193080;
constexpr uint16_t kMusicRate = 50;

constexpr uint16_t OplPort = 0x388;
// Status reads after a register number, after a value, and after a value during detection.
constexpr int kRegisterSettleReads = 6;
constexpr int kValueSettleReads = 22;
constexpr int kDetectionSettleReads = 35;

constexpr int kChannels = 9;
constexpr int kInstruments = 31;  // numbered 1..31
constexpr int kPatterns = 32;
constexpr int kLines = 64;
// The image leaves out the file's signature and version; stored offsets still count them.
constexpr int kFileHeaderBytes = 17;
constexpr int kInstrumentEntryBytes = 12;  // the number, then the 11 register values

constexpr uint8_t kModulatorOffsets[kChannels] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
// F-numbers of the notes 1..12: C sharp up to the C above.
constexpr uint16_t kNoteFrequencies[12] = {363, 385, 408, 432, 458, 485,
                                           514, 544, 577, 611, 647, 686};
constexpr uint8_t kKeyOffNote = 15;
constexpr uint8_t kKeyOnBit = 0x20;
constexpr uint16_t kOctaveSpan = 344;  // pitch values per octave
constexpr uint16_t kLowestFNumber = 342;

enum Effect : uint8_t {
  kPortamentoUp = 0x1,
  kPortamentoDown = 0x2,
  kToneSlide = 0x3,
  kToneAndVolumeSlide = 0x5,
  kVolumeSlide = 0xA,
  kSetVolume = 0xC,
  kPatternBreak = 0xD,
  kSetSpeed = 0xF,
};
constexpr uint8_t kVolumeSlideNone = 50;  // parameters below slide down, above slide up

struct Channel {
  uint8_t carrierLevel = 0;  // 40h group: key scale level in bits 6-7, attenuation 0-5
  uint8_t modulatorLevel = 0;
  uint8_t frequencyLow = 0;    // A0h group
  uint8_t keyOnBlock = 0;      // B0h group: key on, octave, F-number bits 8-9
  uint8_t connection = 0;      // bit 0 set: both operators sound (additive)
  int8_t portamento = 0;       // pitch values per tick, for the current line
  int8_t volumeSlide = 0;      // levels per tick, positive down, for the current line
  uint8_t toneSlideSpeed = 0;  // used sign-extended
  uint16_t toneSlideTarget = 0;
  bool toneSlideActive = false;
};

// The playing tune. Pointers reach into the tune image where it is stored.
const uint8_t* tuneBase = nullptr;
uint8_t speed = 0;  // ticks per line, 0 meaning 256
uint8_t speedCounter = 0;
const uint8_t* instruments[kInstruments] = {};
const uint8_t* orderList = nullptr;
uint16_t orderLength = 0;
uint16_t orderPosition = 0;
const uint8_t* patternTable = nullptr;
const uint8_t* readPosition = nullptr;  // the next stored line of the pattern, or none
uint8_t line = 0;
Channel channels[kChannels];

volatile bool playing = false;
bool synthesiserPresent = false;
bool timerInstalled = false;
bool fastTimer = false;
bool normalSpeed = true;  // clear for tunes that play at the slow 18.2 Hz rate
uint16_t timerDivisor = 0;
uint16_t tickAccumulator = 0;
platform::InterruptHandler savedTimerVector = nullptr;
platform::dos::ExitStep savedExitStep = nullptr;

int16_t fadeStep = 0;  // 1/256 volume units per tick, positive down; 0 = no fade
uint8_t fadeFraction = 0;
uint8_t fadeTarget = 0;

// One synthesiser register: the number to the address port, the value to the data port, with
// status reads after each as the chip's settling time. Interrupts are held off for the pair so
// that a tick cannot slip its own register number between a foreground number and value.
void WriteOplRegister(uint8_t reg, uint8_t value, int valueSettleReads) {
  bool enabled = platform::InterruptsEnabled();
  platform::DisableInterrupts();
  platform::Out8(OplPort, reg);
  for (int i = 0; i < kRegisterSettleReads; ++i) platform::In8(OplPort);
  platform::Out8(static_cast<uint16_t>(OplPort + 1), value);
  for (int i = 0; i < valueSettleReads; ++i) platform::In8(OplPort);
  if (enabled) platform::EnableInterrupts();
}

void WriteRegister(int reg, uint8_t value) {
  WriteOplRegister(static_cast<uint8_t>(reg), value, kValueSettleReads);
}

// The chip's timer 1 is started and must have run out 80 ms later; without a chip the status
// port reads FFh.
bool DetectSynthesiser() {
  auto write = [](uint8_t reg, uint8_t value) {
    WriteOplRegister(reg, value, kDetectionSettleReads);
  };
  write(0x04, 0x60);  // mask both timers
  write(0x04, 0x80);  // clear the status flags
  uint8_t before = platform::In8(OplPort);
  write(0x02, 0xFF);  // timer 1 runs out after one step
  write(0x04, 0x21);  // start timer 1, timer 2 masked
  platform::Delay(80);
  uint8_t after = platform::In8(OplPort);
  write(0x04, 0x60);
  write(0x04, 0x80);
  return (before & 0xE0) == 0x00 && (after & 0xE0) == 0xC0;
}

uint16_t PitchValue(uint8_t octave, uint16_t fNumber) {
  return static_cast<uint16_t>(octave * kOctaveSpan + fNumber - kLowestFNumber);
}

uint16_t CurrentPitch(const Channel& ch) {
  uint8_t octave = (ch.keyOnBlock >> 2) & 7;
  uint16_t fNumber = static_cast<uint16_t>(((ch.keyOnBlock & 3) << 8) | ch.frequencyLow);
  return PitchValue(octave, fNumber);
}

void WritePitch(int c, uint16_t pitch) {
  Channel& ch = channels[c];
  int octave = pitch / kOctaveSpan;
  int fNumber = pitch % kOctaveSpan + kLowestFNumber;
  ch.keyOnBlock = static_cast<uint8_t>((ch.keyOnBlock & 0xE0) | (octave << 2) | (fNumber >> 8));
  ch.frequencyLow = static_cast<uint8_t>(fNumber & 0xFF);
  WriteRegister(0xB0 + c, ch.keyOnBlock);
  WriteRegister(0xA0 + c, ch.frequencyLow);
}

// Levels already written are scaled by the master volume; reading one back and scaling it
// again is how re-application works (a no-op only at 64).
int ChannelVolume(const Channel& ch) {
  return 63 - (ch.carrierLevel & 0x3F);
}

void SetChannelVolume(int c, int volume) {
  Channel& ch = channels[c];
  int scaled = std::min(63, (MasterVolume * volume) >> 6);
  int op = kModulatorOffsets[c];
  ch.carrierLevel = static_cast<uint8_t>((ch.carrierLevel & 0xC0) | (63 - scaled));
  WriteRegister(0x40 + op + 3, ch.carrierLevel);
  if (ch.connection & 1) {
    ch.modulatorLevel = static_cast<uint8_t>((ch.modulatorLevel & 0xC0) | (63 - scaled));
    WriteRegister(0x40 + op, ch.modulatorLevel);
  }
}

void ReapplyMasterVolume() {
  for (int c = kChannels - 1; c >= 0; --c) SetChannelVolume(c, ChannelVolume(channels[c]));
}

void LoadInstrument(int c, const uint8_t* bytes) {
  Channel& ch = channels[c];
  int op = kModulatorOffsets[c];
  ch.carrierLevel = bytes[2];
  ch.modulatorLevel = bytes[3];
  ch.connection = bytes[8];
  // Register groups in ascending order, modulator before carrier.
  static constexpr struct {
    int group, modulatorByte, carrierByte;
  } kGroups[] = {{0x20, 1, 0}, {0x40, 3, 2}, {0x60, 5, 4}, {0x80, 7, 6}, {0xE0, 10, 9}};
  for (const auto& g : kGroups) {
    WriteRegister(g.group + op, bytes[g.modulatorByte]);
    WriteRegister(g.group + op + 3, bytes[g.carrierByte]);
  }
  WriteRegister(0xC0 + c, bytes[8]);
}

void SetVolumeSlide(Channel& ch, uint8_t parameter) {
  ch.volumeSlide =
      static_cast<int8_t>(parameter < kVolumeSlideNone ? parameter : kVolumeSlideNone - parameter);
}

// The read position of a pattern: none for an empty pattern. An order entry that is not a
// pattern number (0..31) and an offset that would lie before the image count as empty too.
const uint8_t* PatternPosition(uint8_t pattern) {
  if (pattern >= kPatterns) return nullptr;
  int offset = patternTable[2 * pattern] | (patternTable[2 * pattern + 1] << 8);
  if (offset < kFileHeaderBytes) return nullptr;
  return tuneBase + (offset - kFileHeaderBytes);
}

// An entry past the list reads as a jump nowhere.
uint8_t OrderEntry(uint16_t position) {
  return position < orderLength ? orderList[position] : 0xFF;
}

void NextOrderEntry() {
  bool ended = false;
  if (++orderPosition >= orderLength) {
    orderPosition = 0;
    ended = true;
  }
  uint8_t entry = OrderEntry(orderPosition);
  // Jumps are followed at most once per entry, so a list of nothing but jumps cannot hold
  // the interrupt; it then plays as empty patterns.
  for (int hops = 0; (entry & 0x80) && hops < orderLength; ++hops) {
    orderPosition = entry & 0x7F;
    ended = true;
    entry = OrderEntry(orderPosition);
  }
  readPosition = PatternPosition(entry);
  if (ended && RotateMusic) SongEnded();
}

const uint8_t* SkipStoredLine(const uint8_t* position) {
  const uint8_t* p = position + 1;
  uint8_t channel;
  do {
    channel = p[0];
    p += (p[2] & 0x0F) != 0 ? 4 : 3;
  } while ((channel & 0x80) == 0);
  return (position[0] & 0x80) ? nullptr : p;
}

// Plays one channel entry. Returns the line of a pattern break, or -1.
int PlayEvent(uint8_t channelByte, uint8_t noteByte, uint8_t instrumentEffect, uint8_t parameter) {
  int c = channelByte & 0x0F;
  if (c >= kChannels) return -1;  // no such channel: the entry is passed over
  Channel& ch = channels[c];
  uint8_t note = noteByte & 0x0F;
  uint8_t octave = (noteByte >> 4) & 7;
  bool tunedNote = note >= 1 && note <= 12;
  uint8_t effect = instrumentEffect & 0x0F;

  // A tone slide with a note only sets where the slide goes.
  if (effect == kToneSlide && noteByte != 0) {
    if (tunedNote) {
      ch.toneSlideTarget = PitchValue(octave, kNoteFrequencies[note - 1]);
      ch.toneSlideActive = true;
      if (parameter != 0) ch.toneSlideSpeed = parameter;
    }
    return -1;
  }

  if (noteByte != 0) {
    ch.keyOnBlock &= static_cast<uint8_t>(~kKeyOnBit);
    WriteRegister(0xB0 + c, ch.keyOnBlock);
    int instrument = ((noteByte & 0x80) >> 3) | (instrumentEffect >> 4);
    if (instrument != 0 && instruments[instrument - 1] != nullptr) {
      LoadInstrument(c, instruments[instrument - 1]);
    }
    // Key-off leaves the channel silent; so do note fields outside 1..12, which no tune uses.
    if (note != kKeyOffNote && tunedNote) {
      SetChannelVolume(c, ChannelVolume(ch));
      uint16_t fNumber = kNoteFrequencies[note - 1];
      ch.keyOnBlock = static_cast<uint8_t>(kKeyOnBit | (octave << 2) | (fNumber >> 8));
      ch.frequencyLow = static_cast<uint8_t>(fNumber & 0xFF);
      WriteRegister(0xA0 + c, ch.frequencyLow);
      WriteRegister(0xB0 + c, ch.keyOnBlock);
    }
  }

  switch (effect) {
    case kPortamentoUp:
      ch.portamento = static_cast<int8_t>(parameter);
      break;
    case kPortamentoDown:
      ch.portamento = static_cast<int8_t>(-parameter);
      break;
    case kToneSlide:
      if (parameter != 0) ch.toneSlideSpeed = parameter;
      ch.toneSlideActive = true;
      break;
    case kToneAndVolumeSlide:
      SetVolumeSlide(ch, parameter);
      ch.toneSlideActive = true;
      break;
    case kVolumeSlide:
      SetVolumeSlide(ch, parameter);
      break;
    case kSetVolume:
      SetChannelVolume(c, parameter);
      break;
    case kPatternBreak:
      if (parameter < kLines) return parameter;
      break;
    case kSetSpeed:
      speed = parameter;
      break;
    default:
      break;
  }
  return -1;
}

// Plays the stored line at the read position if it is the current line. Returns the line of a
// pattern break, or -1; the entries after a break are not played.
int PlayLine() {
  if (readPosition == nullptr || (readPosition[0] & 0x7F) != line) return -1;
  const uint8_t* p = readPosition + 1;
  uint8_t channelByte;
  do {
    channelByte = p[0];
    uint8_t noteByte = p[1];
    uint8_t instrumentEffect = p[2];
    uint8_t parameter = 0;
    p += 3;
    if ((instrumentEffect & 0x0F) != 0) parameter = *p++;
    int breakLine = PlayEvent(channelByte, noteByte, instrumentEffect, parameter);
    if (breakLine >= 0) return breakLine;
  } while ((channelByte & 0x80) == 0);
  readPosition = (readPosition[0] & 0x80) ? nullptr : p;
  return -1;
}

void TickEffects() {
  for (int c = 0; c < kChannels; ++c) {
    Channel& ch = channels[c];
    if (ch.portamento != 0) {
      WritePitch(c, static_cast<uint16_t>(CurrentPitch(ch) + ch.portamento));
    }
    if (ch.volumeSlide != 0) {
      int volume = ChannelVolume(ch) - ch.volumeSlide;
      SetChannelVolume(c, std::clamp(volume, 0, 63));
    }
    if (ch.toneSlideActive) {
      int pitch = CurrentPitch(ch);
      int target = ch.toneSlideTarget;
      int step = static_cast<int8_t>(ch.toneSlideSpeed);
      bool finished = pitch == target;
      if (pitch > target) {
        pitch -= step;
        finished = pitch <= target;
      } else if (pitch < target) {
        pitch += step;
        finished = pitch >= target;
      }
      if (finished) {
        pitch = target;
        ch.toneSlideActive = false;
      }
      WritePitch(c, static_cast<uint16_t>(pitch));
    }
  }
}

// Moves the master volume one tick along its fade. Returns true when the fade completed with a
// rotation pending and the next track has been started in this tick.
bool FadeTick() {
  int s;
  int volume;
  bool complete;
  if (fadeStep > 0) {
    s = fadeFraction + fadeStep;
    volume = MasterVolume - (s >> 8);
    complete = volume < fadeTarget;
  } else {
    s = fadeFraction - fadeStep;
    volume = MasterVolume + (s >> 8);
    complete = volume > fadeTarget;
  }
  fadeFraction = static_cast<uint8_t>(s & 0xFF);
  if (complete) {
    MasterVolume = fadeTarget;
    fadeStep = 0;
    if (RotationPending) {
      AdvanceTrack();
      return true;
    }
  } else {
    MasterVolume = static_cast<uint8_t>(volume);
  }
  ReapplyMasterVolume();
  return false;
}

void SetTimerRate(uint16_t divisor) {
  platform::Out8(0x43, 0x36);  // channel 0, low then high byte, mode 3, binary
  platform::Out8(0x40, static_cast<uint8_t>(divisor & 0xFF));
  platform::Out8(0x40, static_cast<uint8_t>(divisor >> 8));
  timerDivisor = divisor;
  tickAccumulator = 0;
}

void MusicTimerHandler() {
  tickAccumulator = static_cast<uint16_t>(tickAccumulator + timerDivisor);
  bool wrapped = tickAccumulator < timerDivisor;
  if (!MusicMuted && (normalSpeed || !fastTimer || wrapped)) MusicTick();
  if (!fastTimer || wrapped) {
    savedTimerVector();  // the BIOS clock's share; it acknowledges the interrupt
  } else {
    platform::Out8(0x20, 0x20);
  }
}

void MusicExitStep() {
  platform::dos::SetExitProc(savedExitStep);
  StopTune();
  RemoveMusicTimer();
}

}  // namespace

void InstallMusicTimer() {
  if (timerInstalled) return;
  synthesiserPresent = DetectSynthesiser();
  if (synthesiserPresent) ResetSynthesiserRegisters();
  platform::DisableInterrupts();
  savedTimerVector = platform::GetVector(0x08);
  savedExitStep = platform::dos::GetExitProc();
  platform::dos::SetExitProc(MusicExitStep);
  platform::SetVector(0x08, MusicTimerHandler);
  SetTimerRate(static_cast<uint16_t>(kTimerBase / kMusicRate));
  timerInstalled = true;
  fastTimer = true;
  platform::EnableInterrupts();
}

void RemoveMusicTimer() {
  if (!timerInstalled) return;
  platform::DisableInterrupts();
  platform::SetVector(0x08, savedTimerVector);
  if (fastTimer) SetTimerRate(0);
  fastTimer = false;
  timerInstalled = false;
  platform::EnableInterrupts();
}

void ResetSynthesiserRegisters() {
  for (int reg = 0x20; reg <= 0xF5; ++reg) {
    WriteRegister(reg, (reg >= 0x43 && reg <= 0x54) ? 0x3F : 0x00);
  }
}

uint8_t StartTune(const uint8_t* image) {
  if (!synthesiserPresent) return 1;
  if (!timerInstalled) return 2;
  StopTune();
  WriteRegister(0x01, 0x20);  // the operators may choose their waveform
  WriteRegister(0x08, 0x00);
  WriteRegister(0xBD, 0x00);  // melodic mode, no deep tremolo or vibrato

  // From here on nothing reaches the machine, so no tick sees the tune half set up.
  tuneBase = image;
  const uint8_t* p = image;
  uint8_t flags = *p++;
  speed = flags & 0x1F;
  normalSpeed = (flags & 0x40) == 0;
  if (flags & 0x80) {
    while (*p++ != 0) {
    }
  }
  // Each tune starts from an empty instrument table: an instrument a tune uses without
  // defining it stays silent rather than sounding like whatever an earlier tune left there, so
  // every tune sounds the same whichever tune played before it, and the table never points
  // into another tune's image.
  std::fill(std::begin(instruments), std::end(instruments), nullptr);
  for (; *p != 0; p += kInstrumentEntryBytes) {
    if (*p <= kInstruments) instruments[*p - 1] = p + 1;
  }
  ++p;
  orderLength = *p++;
  orderList = p;
  patternTable = p + orderLength;
  readPosition = PatternPosition(OrderEntry(0));
  orderPosition = 0;
  speedCounter = 0;
  line = 0;
  playing = true;
  return 0;
}

void StopTune() {
  playing = false;
  ResetSynthesiserRegisters();
}

bool IsTunePlaying() {
  return playing;
}

void SetMasterVolume(uint8_t volume) {
  if (volume > 64) return;
  fadeStep = 0;
  MasterVolume = volume;
  ReapplyMasterVolume();
}

void FadeMasterVolume(uint8_t target, uint16_t ticks) {
  if (!playing || ticks == 0 || target == MasterVolume || target > 64) {
    StopTune();
    return;
  }
  fadeFraction = 0;
  fadeTarget = target;
  fadeStep = static_cast<int16_t>((MasterVolume - target) * 256 / ticks);
}

void MusicTick() {
  if (fadeStep != 0 && FadeTick()) return;
  if (!playing) return;
  if (speedCounter != 0) {
    --speedCounter;
  } else {
    for (Channel& ch : channels) {
      ch.portamento = 0;
      ch.volumeSlide = 0;
      ch.toneSlideActive = false;
    }
    int breakLine = PlayLine();
    if (breakLine >= 0) {
      // The line holding the break lasts one tick longer than the others.
      speedCounter = speed;
      line = static_cast<uint8_t>(breakLine);
      NextOrderEntry();
      while (readPosition != nullptr && (readPosition[0] & 0x7F) < line) {
        readPosition = SkipStoredLine(readPosition);
      }
    } else {
      speedCounter = static_cast<uint8_t>(speed - 1);
      if (++line == kLines) {
        line = 0;
        NextOrderEntry();
      }
    }
  }
  TickEffects();
}

}  // namespace skarnvale
