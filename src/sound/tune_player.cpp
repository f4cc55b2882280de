#include "sound/tune_player.h"

#include "platform/dos.h"
#include "platform/machine.h"

namespace skarnvale {

volatile bool MusicMuted = false;

namespace {

constexpr uint32_t kTimerBase = 1193080;
constexpr uint16_t kMusicRate = 50;

bool timerInstalled = false;
bool fastTimer = false;
bool normalSpeed = true;  // clear for tunes that play at the slow 18.2 Hz rate
bool playing = false;     // a tune is playing (none is started yet)
uint16_t timerDivisor = 0;
uint16_t tickAccumulator = 0;
platform::InterruptHandler savedTimerVector = nullptr;
platform::dos::ExitStep savedExitStep = nullptr;

void MusicTick() {
  if (!playing) return;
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
  RemoveMusicTimer();
}

}  // namespace

void InstallMusicTimer() {
  if (timerInstalled) return;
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

}  // namespace skarnvale
