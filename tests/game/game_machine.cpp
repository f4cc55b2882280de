#include "game_machine.h"

#include "common/ended.h"
#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "shell/random.h"
#include "shell/startup.h"

// The game's sound effects are recorded instead of played: the test executable is linked with
// --wrap for PlaySoundEffect, so every call from the magazine's code arrives here.
extern "C" void __wrap__ZN9skarnvale15PlaySoundEffectEi(int effect) {
  skarnvale::test::PlayedEffects().push_back({effect, platform::Now()});
}

namespace skarnvale::test {

std::vector<PlayedEffect>& PlayedEffects() {
  static std::vector<PlayedEffect> played;
  return played;
}

void StartGameMachine() {
  platform::MachineConfig config;
  config.rtcSet = true;  // 12:00:00, as on the headless host: the same random numbers each run
  platform::Boot(config, nullptr);
  platform::SetTerminateHandler(ThrowEnded);
  ResetDisplayDriver();
  FadeLevel = 2;  // as a menu's fade-out leaves it
  WorkBufferSegment = platform::dos::AllocateMemory(kWorkBufferBytes / 16);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  InstallFarewellStep();                // saves the keyboard vector the handler chains to
  platform::dos::SetExitProc(nullptr);  // an end of the program needs no farewell here
  platform::Out8(0x43, 0x36);           // 50 Hz: divisor 23861
  platform::Out8(0x40, 0x35);
  platform::Out8(0x40, 0x5D);
  TickCount = 0;
  Paused = false;
  HookHandlers();
  PlayedEffects().clear();
}

void StopGameMachine() {
  platform::SetTerminateHandler(nullptr);
}

namespace {
void KeyChange(const char* name, bool down) {
  platform::PcKey key;
  if (platform::KeyFromName(name, key)) platform::KeyEvent(key, down);
}
}  // namespace

void KeyDown(const char* name) {
  KeyChange(name, true);
}
void KeyUp(const char* name) {
  KeyChange(name, false);
}

void PressAt(const char* name, platform::Time when) {
  const platform::EventSlot down =
      platform::RegisterEvent("test key down", [name] { KeyDown(name); });
  const platform::EventSlot up = platform::RegisterEvent("test key up", [name] { KeyUp(name); });
  platform::ArmEvent(down, when);
  platform::ArmEvent(up, when + 50 * platform::kMillisecond);
}

}  // namespace skarnvale::test
