// The tune player on damaged tune images: started with StartTune and played for a thousand
// music ticks (run with interrupts disabled, as the timer interrupt runs them), with a fade on
// the way, and then for a while by the timer itself.
//
// A tune image carries no length: it is compiled into the program, and the player reads it
// where it is stored, up to the terminators the tune format has (the description's zero, the
// instrument list's zero, a line's and a pattern's last-entry bits). The image is therefore
// framed here as a stored one is by what follows it: the input, then zeros that end the
// description and the instrument list, then bytes with the last-entry bit that end every line
// and pattern, reaching past the furthest place a 16-bit pattern offset can name. The
// sanitizer sees the end of that frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_machine.h"
#include "sound/settings.h"
#include "sound/tune_player.h"

using namespace skarnvale;

namespace {

constexpr size_t kZeros = 64;
constexpr size_t kFrame = 65536 + 1024;
constexpr int kTicks = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(size + kZeros + kFrame, 0x80);
  if (size > 0) std::memcpy(image.data(), data, size);
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(size), kZeros, 0);

  fuzz::BootMachine();
  RotateMusic = false;
  MusicMuted = false;
  try {
    InstallMusicTimer();
    SetMasterVolume(64);
    if (StartTune(image.data()) == 0) {
      for (int tick = 0; tick < kTicks; ++tick) {
        if (tick == kTicks / 2) FadeMasterVolume(8, 200);
        platform::DisableInterrupts();
        MusicTick();
        platform::EnableInterrupts();
      }
      platform::Delay(200);
    }
    StopTune();
  } catch (const test::Ended&) {
  }
  return 0;
}
