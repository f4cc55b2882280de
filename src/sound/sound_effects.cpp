#include "sound/sound_effects.h"

#include "platform/machine.h"

namespace skarnvale {

bool SoundCardReady = false;

namespace {

// The card's base port. It is the BLASTER setting's address once the card set-up reads it;
// 220h is the address the card comes with.
constexpr uint16_t kBlasterBasePort = 0x220;

}  // namespace

void PlaySoundEffect(int) {}

void WriteMixerRegister(uint8_t reg, uint8_t value) {
  platform::Out8(kBlasterBasePort + 4, reg);
  platform::Delay(1);
  platform::Out8(kBlasterBasePort + 5, value);
  platform::Delay(1);
}

}  // namespace skarnvale
