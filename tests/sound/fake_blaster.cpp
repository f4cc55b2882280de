/*
 * Emulates a card's sixteen ports with one file-scope FakeBlaster, which Read and Write dispatch
 * on by offset from its base. Fake hands that card to tests, and InstallFakeBlaster replaces it
 * with the given settings before claiming the ports. InstallAbsentBlaster claims a range that
 * answers nothing.
 */
#include "sound/fake_blaster.h"

#include "platform/machine.h"

namespace skarnvale::test {
namespace {

FakeBlaster card;

// With busyAfter 2, the status turns busy once two command bytes are stored, and later command
// writes are dropped; 0 makes it busy from the start.
bool Busy() {
  return card.busyAfter >= 0 && static_cast<int>(card.commands.size()) >= card.busyAfter;
}

uint8_t Read(uint16_t port) {
  switch (port - card.base) {
    case 0x05:
      return card.mixer[card.mixerIndex];
    case 0x0A: {
      if (card.output.empty()) return 0;
      const uint8_t byte = card.output.front();
      card.output.pop_front();
      return byte;
    }
    case 0x0C:
      return Busy() ? 0xFF : 0x7F;
    case 0x0E:
      ++card.acknowledged;
      return card.output.empty() ? 0x7F : 0xFF;
    default:
      return 0xFF;
  }
}

void Write(uint16_t port, uint8_t value) {
  switch (port - card.base) {
    case 0x04:
      card.mixerIndex = value;
      break;
    case 0x05:
      card.mixer[card.mixerIndex] = value;
      break;
    case 0x06:
      // A reset is a write of 1 followed by a write of 0. Only then is pending output cleared and
      // AAh queued, if the card answers resets.
      if (value == 1) {
        card.resetting = true;
      } else if (value == 0 && card.resetting) {
        card.resetting = false;
        card.output.clear();
        if (card.answersReset) card.output.push_back(0xAA);
      }
      break;
    case 0x0C:
      if (Busy()) break;
      card.commands.push_back(value);
      if (value == 0xE1) {
        card.output.push_back(static_cast<uint8_t>(card.version >> 8));
        card.output.push_back(static_cast<uint8_t>(card.version & 0xFF));
      }
      break;
    default:
      break;
  }
}

uint8_t ReadNothing(uint16_t) {
  return 0xFF;
}
void WriteNothing(uint16_t, uint8_t) {}

}  // namespace

FakeBlaster& Fake() {
  return card;
}

void InstallFakeBlaster(const FakeBlaster& settings) {
  card = settings;
  platform::ClaimPorts(card.base, static_cast<uint16_t>(card.base + 0x0F), Read, Write);
}

void InstallAbsentBlaster(uint16_t base) {
  platform::ClaimPorts(base, static_cast<uint16_t>(base + 0x0F), ReadNothing, WriteNothing);
}

}  // namespace skarnvale::test
