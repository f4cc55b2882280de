// Small helpers for tests that run the magazine's code on a booted machine: a key pressed at a
// moment of virtual time, and the colour-table loads seen while something runs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"

namespace skarnvale::test {

// Space goes down and up at `when`, as the keyboard controller delivers it.
inline void PressKeyAt(platform::Time when) {
  const platform::EventSlot slot = platform::RegisterEvent("test key", [] {
    platform::PcKey key;
    platform::KeyFromName("Space", key);
    platform::KeyEvent(key, true);
    platform::KeyEvent(key, false);
  });
  platform::ArmEvent(slot, when);
}

// A colour-table load: when its index went to 3C8h, and the data byte number `byteIndex` of
// the load (0 when the load sent fewer).
struct DacLoad {
  platform::Time when;
  int value;
};

inline std::vector<DacLoad> DacLoads(const std::function<void()>& action, int byteIndex) {
  std::vector<DacLoad> loads;
  int index = 0;
  platform::SetPortRecorder([&](platform::Time when, uint16_t port, uint8_t value) {
    if (port == 0x3C8) {
      loads.push_back({when, 0});
      index = 0;
    } else if (port == 0x3C9 && index++ == byteIndex && !loads.empty()) {
      loads.back().value = value;
    }
  });
  action();
  platform::SetPortRecorder(nullptr);
  return loads;
}

}  // namespace skarnvale::test
