/*
 * Implements the virtual PC core as one process-wide Machine record reached through M(): the
 * clock, the registered events, the 256 interrupt vectors with the interrupt flag and nesting
 * depth, and per-port handler tables. Platform calls enter through Service, which only charges
 * kCallCost when already inside an event or handler, and otherwise syncs with the host and calls
 * AdvanceTo to fire due events in time order, delivering pending interrupts after each. Idle and
 * WaitUntil move time to the next event or a target and let the host sleep. Boot must run first;
 * it resets the tables and devices before attaching the host.
 */
#include "platform/machine.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/audio.h"
#include "platform/console.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/keyboard.h"
#include "platform/machine_internal.h"
#include "platform/mouse.h"
#include "platform/opl.h"
#include "platform/sound_blaster.h"
#include "platform/timer.h"
#include "platform/vga.h"
#include "platform/xms.h"

namespace platform {
namespace {

// An event is cleared from armed before fire runs, so a callback that re-arms its own slot stays
// armed.
struct Event {
  const char* name;
  std::function<void()> fire;
  Time when = 0;
  bool armed = false;
};

struct Machine {
  MachineConfig config;
  Host* host = nullptr;
  Time now = 0;
  std::vector<Event> events;
  // No armed event is due before this (a bound that arming lowers and a full look renews), so
  // that the many platform calls between two events need not look at every event.
  Time earliest = INT64_MAX;
  std::array<InterruptHandler, 256> vectors{};
  bool interruptsEnabled = true;
  int interruptDepth = 0;
  bool advancing = false;
  // Indexed directly by the 16-bit port number; a null entry means the port is unclaimed.
  std::array<PortReadHandler, 65536> portRead{};
  std::array<PortWriteHandler, 65536> portWrite{};
  PortRecorder recorder;
};

Machine& M() {
  // Created on first use and never deleted.
  static Machine* machine = new Machine();  // lives for the whole process
  return *machine;
}

TerminateHandler terminateHandler = nullptr;
// A volatile sig_atomic_t, so RequestQuit may set it from a signal handler; CheckQuit reads and
// clears it.
volatile std::sig_atomic_t quitRequested = 0;

void Unhandled() {}
// The BIOS's handler for hardware interrupts nobody claimed: it only ends the interrupt.
void UnclaimedIrq() {
  // Sends the nonspecific end-of-interrupt command 20h to the secondary controller at A0h, then
  // the primary at 20h, covering a line on either controller.
  Out8(0xA0, 0x20);
  Out8(0x20, 0x20);
}

// Runs every event due by `target` in time order, delivering interrupts after each, and leaves
// the clock at `target` (or later, when handlers took time).
void AdvanceTo(Time target) {
  Machine& m = M();
  m.advancing = true;
  // Each pass picks the earliest armed event due by target, the lowest slot on ties since the test
  // is strict. Example: events at 5 and 12 ms, target 10 ms: the first pass fires the 5 ms event,
  // the second finds nothing due, sets earliest to 12 ms and stops.
  while (target >= m.earliest) {
    Event* due = nullptr;
    Time earliest = INT64_MAX;
    for (Event& e : m.events) {
      if (!e.armed) continue;
      earliest = std::min(earliest, e.when);
      if (e.when <= target && (!due || e.when < due->when)) due = &e;
    }
    if (!due) {
      m.earliest = earliest;
      break;
    }
    // A handler may already have moved the clock past due->when, so the clock never goes back.
    m.now = std::max(m.now, due->when);
    due->armed = false;
    due->fire();
    DeliverPendingInterrupts();
  }
  m.now = std::max(m.now, target);
  DeliverPendingInterrupts();
  audio::Advance(m.now);
  m.advancing = false;
}

Time NextEventTime() {
  // With no armed event the result is one millisecond ahead; otherwise it is the earliest armed
  // event's time, even if that is further off. An overdue event yields now.
  Time next = M().now + kMillisecond;
  bool any = false;
  for (const Event& e : M().events) {
    if (e.armed && (!any || e.when < next)) {
      next = e.when;
      any = true;
    }
  }
  return std::max(next, M().now);
}

// A quit asked for by the host or a signal ends the program through its exit path, from the
// foreground only.
void CheckQuit() {
  // Only the foreground may halt, never from inside an event or interrupt handler.
  if (quitRequested && !M().advancing && M().interruptDepth == 0) {
    quitRequested = 0;
    dos::Halt(0);
  }
}

}  // namespace

bool ParseMachineConfig(const std::string& text, MachineConfig& cfg, std::string* error) {
  std::stringstream in(text);
  std::string item;
  // Empty items are skipped; an unknown key leaves ok false and fails, with earlier entries
  // already written to cfg.
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    auto eq = item.find('=');
    std::string key = item.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    auto number = [&](int& out, int lo, int hi) {
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      // Rejects an empty value, trailing characters such as "12x", and values outside lo..hi.
      if (value.empty() || *end != '\0' || v < lo || v > hi) return false;
      out = static_cast<int>(v);
      return true;
    };
    auto flag = [&](bool& out) {
      if (value != "0" && value != "1") return false;
      out = value == "1";
      return true;
    };
    bool ok = false;
    if (key == "xms") {
      ok = number(cfg.xmsKb, 0, 65535);
    } else if (key == "conv") {
      ok = number(cfg.convKb, 0, 640);
    } else if (key == "vga") {
      ok = flag(cfg.vga);
    } else if (key == "vesa") {
      ok = flag(cfg.vesa);
    } else if (key == "opl") {
      ok = flag(cfg.opl);
    } else if (key == "mouse") {
      ok = flag(cfg.mouse);
    } else if (key == "cpu") {
      int cpu = 0;
      ok = number(cpu, 86, 986);
      // Example: cpu=286 sets cpu386 false and cpu=486 sets it true.
      if (ok) cfg.cpu386 = cpu >= 386;
    } else if (key == "dsp") {
      // major.minor as the version command answers it: 1.00 to 4.99
      auto digit = [&](size_t i) { return value[i] >= '0' && value[i] <= '9'; };
      ok = value.size() == 4 && value[0] >= '1' && value[0] <= '4' && value[1] == '.' && digit(2) &&
           digit(3);
      // Example: "3.02" gives (3 << 8) | 2 = 0302h.
      if (ok) cfg.dspVersion = (value[0] - '0') << 8 | ((value[2] - '0') * 10 + value[3] - '0');
    } else if (key == "rtc") {
      int h = 0, mi = 0, s = 0;
      char tail = 0;
      // The trailing %c makes sscanf return 4 when characters follow, which fails the entry;
      // "12:30:00" gives 45000 seconds.
      ok = std::sscanf(value.c_str(), "%d:%d:%d%c", &h, &mi, &s, &tail) == 3 && h >= 0 &&
           h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60;
      if (ok) {
        cfg.rtcSeconds = h * 3600 + mi * 60 + s;
        cfg.rtcSet = true;
      }
    }
    if (!ok) {
      if (error) *error = "SKARNVALE_MACHINE: cannot use \"" + item + "\"";
      return false;
    }
  }
  return true;
}

void Boot(const MachineConfig& cfg, Host* host) {
  Machine& m = M();
  m.config = cfg;
  // Device resets call Service through SetVector and ClaimPorts; with no host yet, those calls do
  // not sync with it.
  m.host = nullptr;  // attached when every device is in place
  m.now = 0;
  m.events.clear();
  m.earliest = INT64_MAX;
  m.vectors.fill(&Unhandled);
  // Hardware interrupt vectors start at UnclaimedIrq, so an unhandled request still ends the
  // interrupt.
  for (int v = 0x08; v <= 0x0F; ++v) m.vectors[static_cast<size_t>(v)] = &UnclaimedIrq;
  for (int v = 0x70; v <= 0x77; ++v) m.vectors[static_cast<size_t>(v)] = &UnclaimedIrq;
  m.interruptsEnabled = true;
  m.interruptDepth = 0;
  m.advancing = false;
  m.portRead.fill(nullptr);
  m.portWrite.fill(nullptr);
  m.recorder = nullptr;
  quitRequested = 0;

  ResetTimer(static_cast<uint32_t>(cfg.rtcSeconds));
  ResetKeyboard();
  ResetVga(cfg.vga);
  dos::ResetDos();
  xms::ResetXms(cfg.xmsKb);
  mouse::ResetMouse(cfg.mouse);
  audio::ResetAudio();
  ResetOpl(cfg.opl);
  dma::ResetDma();
  ResetSoundBlaster(cfg.blaster, cfg.dspVersion);
  console::ResetConsole();
  m.host = host;
  if (host) host->Attach();
}

const MachineConfig& Config() { return M().config; }
Host* CurrentHost() { return M().host; }
bool ProcessorIs386() { return M().config.cpu386; }
Time Now() { return M().now; }

EventSlot RegisterEvent(const char* name, std::function<void()> fire) {
  M().events.push_back(Event{name, std::move(fire)});
  return static_cast<EventSlot>(M().events.size() - 1);
}

void ArmEvent(EventSlot slot, Time when) {
  // at() throws on an unregistered slot such as -1. Arming only lowers earliest; disarming leaves
  // it, as it is just a lower bound that AdvanceTo renews.
  Event& e = M().events.at(static_cast<size_t>(slot));
  e.when = when;
  e.armed = true;
  M().earliest = std::min(M().earliest, when);
}

void DisarmEvent(EventSlot slot) { M().events.at(static_cast<size_t>(slot)).armed = false; }
bool EventArmed(EventSlot slot) { return M().events.at(static_cast<size_t>(slot)).armed; }
Time EventTime(EventSlot slot) { return M().events.at(static_cast<size_t>(slot)).when; }

void Service() {
  Machine& m = M();
  if (m.advancing || m.interruptDepth > 0) {
    // Inside an event or a handler: the call only costs its time.
    m.now += kCallCost;
    return;
  }
  CheckQuit();
  Time target = m.now + kCallCost;
  // The host may push the target later, to the wall clock, but the max keeps it from going
  // earlier.
  if (m.host) target = std::max(target, m.host->Sync(target));
  AdvanceTo(target);
}

void Idle() {
  Service();
  Machine& m = M();
  if (m.advancing || m.interruptDepth > 0) return;
  Time next = NextEventTime();
  Time t = m.host ? m.host->Wait(m.now, next) : next;
  // The clamp keeps an early return (input) or an overshooting host between now and the next
  // event.
  AdvanceTo(std::clamp(t, m.now, next));
}

void WaitUntil(Time when) {
  Machine& m = M();
  Service();
  if (m.advancing || m.interruptDepth > 0) {
    m.now = std::max(m.now, when);
    return;
  }
  while (m.now < when) {
    // Steps never pass the next event, so due events fire on the way, and a quit is checked after
    // each step.
    Time next = std::min(when, NextEventTime());
    Time t = m.host ? m.host->Wait(m.now, next) : next;
    AdvanceTo(std::clamp(t, m.now, next));
    CheckQuit();
  }
}

void Delay(int milliseconds) { WaitUntil(Now() + milliseconds * kMillisecond); }

InterruptHandler GetVector(uint8_t vector) {
  Service();
  return M().vectors[vector];
}

void SetVector(uint8_t vector, InterruptHandler handler) {
  Service();
  // A null handler is stored as Unhandled, so invoking a vector never calls null.
  M().vectors[vector] = handler ? handler : &Unhandled;
}

void DisableInterrupts() { M().interruptsEnabled = false; }

void EnableInterrupts() {
  M().interruptsEnabled = true;
  // Service here delivers interrupts that were raised while interrupts were off.
  Service();
}

bool InterruptsEnabled() { return M().interruptsEnabled && M().interruptDepth == 0; }
bool InInterrupt() { return M().interruptDepth > 0; }
void RaiseIrq(int irq) { PicRaise(irq); }

// Runs one interrupt handler as the processor would: interrupts off from entry to exit.
void RunInterrupt(uint8_t vector) {
  Machine& m = M();
  // The flag is restored on exit and depth counts nesting, so delivery stays blocked while any
  // handler runs.
  bool wasEnabled = m.interruptsEnabled;
  m.interruptsEnabled = false;
  ++m.interruptDepth;
  m.vectors[vector]();
  --m.interruptDepth;
  m.interruptsEnabled = wasEnabled;
}

bool DeliveryAllowed() { return M().interruptsEnabled && M().interruptDepth == 0; }

void ClaimPorts(uint16_t first, uint16_t last, PortReadHandler read, PortWriteHandler write) {
  for (uint32_t p = first; p <= last; ++p) {
    M().portRead[p] = read;
    M().portWrite[p] = write;
  }
}

void Out8(uint16_t port, uint8_t value) {
  Service();
  Machine& m = M();
  // The recorder sees every write, before the device and even for unclaimed ports.
  if (m.recorder) m.recorder(m.now, port, value);
  if (m.portWrite[port]) m.portWrite[port](port, value);
  ++PortAccessCounter();
}

uint8_t In8(uint16_t port) {
  Service();
  ++PortAccessCounter();
  PortReadHandler read = M().portRead[port];
  return read ? read(port) : 0xFF;
}

void Out16(uint16_t port, uint16_t value) {
  Out8(port, static_cast<uint8_t>(value & 0xFF));
  Out8(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
}

uint64_t& PortAccessCounter() {
  static uint64_t counter = 0;
  return counter;
}

void SetPortRecorder(PortRecorder recorder) { M().recorder = std::move(recorder); }

void Terminate(int code) {
  // A test handler may throw here, in which case the host is not shut down and exit is not
  // reached.
  if (terminateHandler) terminateHandler(code);
  if (M().host) M().host->Shutdown(code);
  std::fflush(stdout);
  std::exit(code);
}

void SetTerminateHandler(TerminateHandler handler) { terminateHandler = handler; }

void RequestQuit() { quitRequested = 1; }

}  // namespace platform
