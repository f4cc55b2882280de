#include "platform/opl.h"

#include <adplug/nemuopl.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"

namespace platform {
namespace {

// The chip's output is stereo, 16 bits a side. Its full scale comes out at three quarters of
// the stream's (about -2.5 dB), so that the synthesiser alone never clips the stream, even
// when nine voices at full level drive the chip to its own limit.
constexpr int kGainNumerator = 3;
constexpr int kGainDenominator = 4;

// The stream renders only while a sink is attached, and then never lags virtual time by more
// than one step of the machine. When it has rendered nothing for this long, writes go to the
// chip at once instead of waiting in the queue.
constexpr Time kRenderLagLimit = 250 * kMillisecond;

// One of the two timers: an 8-bit counter that counts up from its preset in fixed steps and
// reloads the preset each time it runs out.
struct Timer {
  Time step = 0;
  uint8_t preset = 0;  // register 02h (timer 1) or 03h (timer 2)
  bool running = false;
  bool masked = false;
  bool flag = false;
  Time overflow = 0;  // while running: when the counter next runs out

  Time Period() const { return (256 - preset) * step; }

  // Accounts for every time the counter ran out up to `now`.
  void CatchUp(Time now) {
    if (!running || now < overflow) return;
    if (!masked) flag = true;
    overflow += ((now - overflow) / Period() + 1) * Period();
  }
};

// A register write, or a change of the gain the card's mixer puts on the output.
struct Write {
  Time when;
  uint8_t reg;
  uint8_t value;
  bool gain = false;
  int32_t left = 0, right = 0;
};

struct Opl {
  uint8_t index = 0;  // the register selected at 388h
  Timer timer1{80 * kMicrosecond};
  Timer timer2{320 * kMicrosecond};
  std::unique_ptr<CNemuopl> chip;
  std::deque<Write> pending;   // writes the stream has not reached yet, in time order
  std::vector<short> scratch;  // one block of the chip's output
  Time renderedTo = 0;         // where the stream's last block ended
  int32_t gainLeft = kOplUnityGain, gainRight = kOplUnityGain;
};
Opl opl;

// The first audio frame at or after virtual time t (a write lands on this frame).
int64_t FrameAtOrAfter(Time t) {
  return static_cast<int64_t>((static_cast<Int128>(t) * audio::kSampleRate + kSecond - 1) /
                              kSecond);
}

void RenderChip(int32_t* mix, size_t frames) {
  if (frames == 0) return;
  opl.scratch.resize(frames * 2);
  opl.chip->update(opl.scratch.data(), static_cast<int>(frames));  // interleaved stereo
  for (size_t i = 0; i < frames * 2; ++i) {
    const int64_t gain = i % 2 == 0 ? opl.gainLeft : opl.gainRight;
    mix[i] += static_cast<int32_t>(opl.scratch[i] * kGainNumerator / kGainDenominator * gain /
                                   kOplUnityGain);
  }
}

void Apply(const Write& w) {
  if (w.gain) {
    opl.gainLeft = w.left;
    opl.gainRight = w.right;
  } else {
    opl.chip->write(w.reg, w.value);
  }
}

// The audio source: renders the chip block by block, applying each queued write when the
// stream reaches its moment.
void Render(int32_t* mix, size_t frames, Time start) {
  const int64_t first = FrameAtOrAfter(start);
  size_t done = 0;
  while (!opl.pending.empty()) {
    const Write& w = opl.pending.front();
    int64_t at = std::max<int64_t>(FrameAtOrAfter(w.when) - first, 0);
    if (at >= static_cast<int64_t>(frames)) break;
    RenderChip(mix + 2 * done, static_cast<size_t>(at) - done);
    done = static_cast<size_t>(at);
    Apply(w);
    opl.pending.pop_front();
  }
  RenderChip(mix + 2 * done, frames - done);
  opl.renderedTo = start + static_cast<Time>(frames) * kSecond / audio::kSampleRate;
}

void ApplyPending() {
  for (const Write& w : opl.pending) Apply(w);
  opl.pending.clear();
}

void WriteTimerControl(uint8_t value, Time now) {
  opl.timer1.CatchUp(now);
  opl.timer2.CatchUp(now);
  if (value & 0x80) {  // IRQ reset: clears both flags, the other bits are ignored
    opl.timer1.flag = false;
    opl.timer2.flag = false;
    return;
  }
  auto control = [now](Timer& timer, bool masked, bool start) {
    timer.masked = masked;
    if (masked) timer.flag = false;
    if (start && !timer.running) timer.overflow = now + timer.Period();
    timer.running = start;
  };
  control(opl.timer1, value & 0x40, value & 0x01);
  control(opl.timer2, value & 0x20, value & 0x02);
}

// Queues a write for the stream to reach, or applies it at once when the stream lags.
void Queue(const Write& w) {
  auto lock = audio::LockSources();
  if (w.when - opl.renderedTo > kRenderLagLimit) {
    ApplyPending();
    Apply(w);
  } else {
    opl.pending.push_back(w);
  }
}

void WriteRegister(uint8_t reg, uint8_t value) {
  const Time now = Now();
  switch (reg) {
    case 0x02:
      opl.timer1.CatchUp(now);
      opl.timer1.preset = value;
      break;
    case 0x03:
      opl.timer2.CatchUp(now);
      opl.timer2.preset = value;
      break;
    case 0x04:
      WriteTimerControl(value, now);
      break;
    default:
      break;
  }
  Queue(Write{now, reg, value});
}

uint8_t ReadStatus() {
  const Time now = Now();
  opl.timer1.CatchUp(now);
  opl.timer2.CatchUp(now);
  uint8_t status = 0;
  if (opl.timer1.flag) status |= kOplStatusTimer1;
  if (opl.timer2.flag) status |= kOplStatusTimer2;
  if (status) status |= kOplStatusIrq;
  return status;
}

uint8_t ReadPort(uint16_t port) {
  return port == kOplAddressPort ? ReadStatus() : 0xFF;
}

void WritePort(uint16_t port, uint8_t value) {
  if (port == kOplAddressPort) {
    opl.index = value;
  } else {
    WriteRegister(opl.index, value);
  }
}

}  // namespace

void SetOplGain(int32_t left, int32_t right) {
  if (opl.chip) Queue(Write{Now(), 0, 0, true, left, right});
}

void ResetOpl(bool present) {
  opl = Opl{};
  if (!present) return;
  opl.chip = std::make_unique<CNemuopl>(audio::kSampleRate);
  audio::AddSource(Render);
  ClaimPorts(kOplAddressPort, kOplDataPort, ReadPort, WritePort);
}

}  // namespace platform
