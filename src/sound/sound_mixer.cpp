#include "sound/sound_mixer.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/xms.h"
#include "sound/sample_area_format.h"

namespace skarnvale {
namespace {

constexpr int kRunErrorHeapOverflow = 203;

constexpr uint8_t kResetAnswer = 0xAA;
constexpr int kResetReads = 101;  // the answer counts only within the first 100
// A DSP clears its busy bit within microseconds; one whose status has not changed after this
// many reads (about 10 ms) has stopped answering.
constexpr int kStatusReadLimit = 10000;
constexpr uint8_t kStatusBit = 0x80;

enum DspCommand : uint8_t {
  kSetTimeConstant = 0x40,
  kSetBlockSize = 0x48,
  kSingleCycleOutput = 0x14,
  kAutoInitOutput = 0x1C,
  kHaltDma = 0xD0,
  kSpeakerOn = 0xD1,
  kSpeakerOff = 0xD3,
  kGetVersion = 0xE1,
};
constexpr uint8_t kBlockSizeLow = kMixBlock - 1;
constexpr uint8_t kBlockSizeHigh = 0x00;

// The 8-bit DMA controller and the interrupt controllers.
constexpr uint16_t kDmaMaskPort = 0x0A;
constexpr uint16_t kDmaModePort = 0x0B;
constexpr uint16_t kDmaFlipFlopPort = 0x0C;
constexpr uint16_t kDmaPagePorts[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint8_t kAutoInitMode = 0x58;     // single transfer, auto-initialise, memory to device
constexpr uint8_t kSingleCycleMode = 0x48;  // the same without auto-initialise
constexpr uint16_t kMasterPic = 0x20;
constexpr uint16_t kSlavePic = 0xA0;
constexpr uint8_t kEndOfInterrupt = 0x20;

constexpr uint16_t kDmaBufferParagraphs = 512 / 16;
constexpr uint32_t kDmaBufferBytes = 2 * kMixBlock;
// The fetch buffer has room for one byte more: moves from extended memory are of even length.
constexpr uint16_t kFetchBufferParagraphs = (kMixBlock + 1 + 15) / 16;
constexpr uint8_t kSilence = 0x80;

// The card's description, set by OpenSoundCard.
struct Card {
  uint16_t resetPort = 0, readPort = 0, writePort = 0, readStatusPort = 0;
  uint16_t version = 0;
  bool autoInit = false;
  bool answering = false;
  uint8_t vector = 0;
  uint16_t maskPort = 0;
  uint8_t maskBit = 0;
  uint8_t channel = 0;
  uint16_t addressPort = 0, countPort = 0, pagePort = 0;
  uint8_t mode = 0;
  uint16_t transferLength = 0;
  bool installed = false;
  platform::InterruptHandler savedVector = nullptr;
};

struct MixVoice {
  volatile bool active = false;
  const SoundSample* sample = nullptr;
  uint32_t position = 0;
};

// Where a buffer lies for the DMA controller: bits 16-23 of the physical address, and the
// 16-bit offset within that page.
struct DmaAddress {
  uint8_t page = 0;
  uint16_t offset = 0;
};

Card card;
bool exitStepInstalled = false;
platform::dos::ExitStep savedExitStep = nullptr;

MixVoice voices[kMixVoices];
bool mixing = false;  // the buffers exist and the handler fills them
uint16_t dmaBufferSegment = 0;
uint32_t dmaBufferAddress = 0;  // the 256 bytes used of the 512 allocated
DmaAddress bufferAt, halfAt[2];
int currentHalf = 0;  // the next half to fill: 0 is half 1, 1 is half 2
uint16_t fetchBufferSegment = 0;
int16_t MixAccumulator[kMixBlock];
uint8_t ClipTable[2049];  // indexed -1024..1024 through ClipTable[sum + 1024]

DmaAddress AddressOf(uint32_t physical) {
  return {static_cast<uint8_t>(physical >> 16), static_cast<uint16_t>(physical & 0xFFFF)};
}

// ---- The DSP ----

// Waits until the status bit at `port` is `wanted`. A DSP that never gets there has stopped
// answering: from then on it counts as absent and is no longer waited for.
bool WaitForStatus(uint16_t port, bool wanted) {
  if (!card.answering) return false;
  for (int i = 0; i < kStatusReadLimit; ++i) {
    if (((platform::In8(port) & kStatusBit) != 0) == wanted) return true;
  }
  card.answering = false;
  return false;
}

void WriteDsp(uint8_t value) {
  if (WaitForStatus(card.writePort, false)) platform::Out8(card.writePort, value);
}

uint8_t ReadDsp() {
  if (!WaitForStatus(card.readStatusPort, true)) return 0;
  return platform::In8(card.readPort);
}

// Pulses the reset line and reads until the DSP says AAh.
bool ResetDsp() {
  card.answering = true;
  platform::Out8(card.resetPort, 1);
  platform::Delay(1);
  platform::Out8(card.resetPort, 0);
  int reads = 0;
  uint8_t answer = 0;
  do {
    answer = ReadDsp();
    ++reads;
  } while (answer != kResetAnswer && reads < kResetReads && card.answering);
  card.answering = answer == kResetAnswer && reads < kResetReads;
  return card.answering;
}

// ---- The interrupt controller and the DMA controller ----

void MaskIrq() {
  platform::Out8(card.maskPort, static_cast<uint8_t>(platform::In8(card.maskPort) | card.maskBit));
}

void UnmaskIrq() {
  platform::Out8(card.maskPort, static_cast<uint8_t>(platform::In8(card.maskPort) & ~card.maskBit));
}

void MaskDmaChannel() {
  platform::Out8(kDmaMaskPort, static_cast<uint8_t>(card.channel + 4));
}

void ProgramDma(DmaAddress at, uint16_t count) {
  MaskDmaChannel();
  platform::Out8(kDmaFlipFlopPort, 0);
  platform::Out8(kDmaModePort, card.mode);
  platform::Out8(card.addressPort, static_cast<uint8_t>(at.offset & 0xFF));
  platform::Out8(card.addressPort, static_cast<uint8_t>(at.offset >> 8));
  platform::Out8(card.countPort, static_cast<uint8_t>(count & 0xFF));
  platform::Out8(card.countPort, static_cast<uint8_t>(count >> 8));
  platform::Out8(card.pagePort, at.page);
  platform::Out8(kDmaMaskPort, card.channel);
}

void PlayOneBlock() {
  WriteDsp(kSingleCycleOutput);
  WriteDsp(kBlockSizeLow);
  WriteDsp(kBlockSizeHigh);
}

// ---- Mixing ----

void BuildClipTable() {
  for (int x = -1024; x <= 1024; ++x) {
    ClipTable[x + 1024] = static_cast<uint8_t>(std::clamp(x, -128, 127) + 128);
  }
}

void FillCurrentHalf() {
  uint8_t* half =
      platform::dos::LinearPointer(dmaBufferAddress, kDmaBufferBytes) + currentHalf * kMixBlock;
  for (int i = 0; i < kMixBlock; ++i) half[i] = ClipTable[MixAccumulator[i] + 1024];
  currentHalf ^= 1;
}

void ReleaseFinishedVoices() {
  for (MixVoice& voice : voices) {
    if (voice.active && voice.position >= voice.sample->length) voice.active = false;
  }
}

// Adds the next block of every active voice, fetched from extended memory.
void MixNextBlock() {
  std::fill(std::begin(MixAccumulator), std::end(MixAccumulator), int16_t{0});
  const auto* fetched =
      reinterpret_cast<const int8_t*>(platform::dos::Pointer(fetchBufferSegment, kMixBlock + 1));
  for (MixVoice& voice : voices) {
    if (!voice.active) continue;
    const SoundSample& sample = *voice.sample;
    const uint32_t n = std::min<uint32_t>(kMixBlock, sample.length - voice.position);
    platform::xms::Move move;
    move.length = (n + 1) & ~1u;
    move.sourceHandle = sample.handle;
    move.sourceOffset = sample.offset + voice.position;
    move.destOffset = static_cast<uint32_t>(fetchBufferSegment) << 16;
    platform::xms::MoveMemory(move);
    voice.position += n;
    for (uint32_t i = 0; i < n; ++i) {
      MixAccumulator[i] = static_cast<int16_t>(MixAccumulator[i] + fetched[i]);
    }
  }
}

// At the end of every block the DSP played. Interrupts stay off throughout.
void MixerInterruptHandler() {
  if (mixing) {
    if (!card.autoInit) {
      // A single-cycle DSP stops after each block: start the next on the half filled now.
      ProgramDma(halfAt[currentHalf], kMixBlock - 1);
      PlayOneBlock();
      FillCurrentHalf();
    }
    ReleaseFinishedVoices();
    MixNextBlock();
    if (card.autoInit) FillCurrentHalf();
  }
  platform::In8(card.readStatusPort);  // acknowledges the 8-bit interrupt
  platform::Out8(kSlavePic, kEndOfInterrupt);
  platform::Out8(kMasterPic, kEndOfInterrupt);
}

// At every end of the program: the card's output stops and its interrupt is given back.
void SoundCardExitStep() {
  platform::dos::SetExitProc(savedExitStep);
  exitStepInstalled = false;
  WriteDsp(kHaltDma);
  WriteDsp(kSpeakerOff);
  MaskDmaChannel();
  CloseSoundCard();
}

void ReleaseBuffers() {
  if (dmaBufferSegment != 0) platform::dos::FreeMemory(dmaBufferSegment);
  if (fetchBufferSegment != 0) platform::dos::FreeMemory(fetchBufferSegment);
  dmaBufferSegment = fetchBufferSegment = 0;
  dmaBufferAddress = 0;
}

}  // namespace

void InitSoundDriver() {
  card = Card{};
  exitStepInstalled = false;
  savedExitStep = nullptr;
  for (MixVoice& voice : voices) voice = MixVoice{};
  mixing = false;
  dmaBufferSegment = fetchBufferSegment = 0;
  dmaBufferAddress = 0;
}

bool OpenSoundCard(uint16_t base, uint8_t irq, uint8_t dma) {
  const Card before = card;
  card.resetPort = static_cast<uint16_t>(base + 0x06);
  card.readPort = static_cast<uint16_t>(base + 0x0A);
  card.writePort = static_cast<uint16_t>(base + 0x0C);
  card.readStatusPort = static_cast<uint16_t>(base + 0x0E);
  // A DSP that answers its reset but not the version request counts as absent too.
  bool answered = ResetDsp();
  if (answered) {
    WriteDsp(kGetVersion);
    const uint8_t major = ReadDsp();
    const uint8_t minor = ReadDsp();
    card.version = static_cast<uint16_t>(major << 8 | minor);
    answered = card.answering;
  }
  if (!answered) {
    card = before;
    return false;
  }
  card.autoInit = (card.version >> 8) * 100 + (card.version & 0xFF) > 200;

  card.vector = static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8);
  card.maskPort = irq < 8 ? 0x21 : 0xA1;
  card.maskBit = static_cast<uint8_t>(1 << (irq % 8));
  card.channel = dma;
  card.addressPort = static_cast<uint16_t>(dma * 2);
  card.countPort = static_cast<uint16_t>(dma * 2 + 1);
  card.pagePort = kDmaPagePorts[dma & 3];
  card.mode = static_cast<uint8_t>((card.autoInit ? kAutoInitMode : kSingleCycleMode) + dma);
  card.transferLength = card.autoInit ? 2 * kMixBlock : kMixBlock;

  const bool enabled = platform::InterruptsEnabled();
  platform::DisableInterrupts();
  MaskIrq();
  card.savedVector = platform::GetVector(card.vector);
  platform::SetVector(card.vector, MixerInterruptHandler);
  UnmaskIrq();
  card.installed = true;
  if (enabled) platform::EnableInterrupts();

  // Installed once, however often the card is opened, so that the chain never loops.
  if (!exitStepInstalled) {
    savedExitStep = platform::dos::GetExitProc();
    platform::dos::SetExitProc(SoundCardExitStep);
    exitStepInstalled = true;
  }
  return true;
}

void CloseSoundCard() {
  if (card.installed) {
    const bool enabled = platform::InterruptsEnabled();
    platform::DisableInterrupts();
    MaskIrq();
    platform::SetVector(card.vector, card.savedVector);
    card.installed = false;
    if (enabled) platform::EnableInterrupts();
  }
  ResetDsp();
}

bool StartMixer() {
  for (MixVoice& voice : voices) voice = MixVoice{};
  ReleaseBuffers();
  dmaBufferSegment = platform::dos::AllocateMemory(kDmaBufferParagraphs);
  if (dmaBufferSegment == 0) platform::dos::RunError(kRunErrorHeapOverflow);
  fetchBufferSegment = platform::dos::AllocateMemory(kFetchBufferParagraphs);
  if (fetchBufferSegment == 0) platform::dos::RunError(kRunErrorHeapOverflow);
  // The DMA controller cannot cross a 64 KB page: the upper 256 bytes are used when the lower
  // ones would.
  dmaBufferAddress = uint32_t{dmaBufferSegment} * 16;
  if ((dmaBufferAddress >> 16) != ((dmaBufferAddress + kDmaBufferBytes - 1) >> 16)) {
    dmaBufferAddress += kDmaBufferBytes;
  }
  bufferAt = AddressOf(dmaBufferAddress);
  halfAt[0] = bufferAt;
  halfAt[1] = AddressOf(dmaBufferAddress + kMixBlock);

  std::memset(platform::dos::LinearPointer(dmaBufferAddress, kDmaBufferBytes), kSilence,
              kDmaBufferBytes);
  BuildClipTable();
  std::fill(std::begin(MixAccumulator), std::end(MixAccumulator), int16_t{0});
  currentHalf = 0;
  mixing = true;

  ProgramDma(bufferAt, static_cast<uint16_t>(card.transferLength - 1));
  WriteDsp(kSpeakerOn);
  WriteDsp(kSetTimeConstant);
  WriteDsp(kSampleTimeConstant);  // about 11.1 kHz, the rate the samples are made for
  if (card.autoInit) {
    WriteDsp(kSetBlockSize);
    WriteDsp(kBlockSizeLow);
    WriteDsp(kBlockSizeHigh);
    WriteDsp(kAutoInitOutput);
  } else {
    PlayOneBlock();
  }
  if (!card.answering) mixing = false;
  return card.answering;
}

void StopMixer() {
  mixing = false;  // an interrupt still due finds nothing to fill
  WriteDsp(kHaltDma);
  WriteDsp(kSpeakerOff);
  MaskDmaChannel();
  ReleaseBuffers();
  for (MixVoice& voice : voices) voice = MixVoice{};
}

void StartVoice(const SoundSample* sample) {
  if (sample == nullptr) return;
  for (MixVoice& voice : voices) {
    if (voice.active) continue;
    voice.sample = sample;
    voice.position = 0;
    voice.active = true;  // last: the handler never sees a voice half set up
    return;
  }
}

uint16_t DspVersion() {
  return card.version;
}
bool AutoInitTransfers() {
  return card.autoInit;
}
bool DspAnswering() {
  return card.answering;
}
uint32_t DmaBufferAddress() {
  return dmaBufferAddress;
}
bool VoiceActive(int voice) {
  return voice >= 0 && voice < kMixVoices && voices[voice].active;
}
uint8_t ClipEntry(int sum) {
  return ClipTable[std::clamp(sum, -1024, 1024) + 1024];
}

}  // namespace skarnvale
