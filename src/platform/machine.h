// The virtual PC's core: virtual clock, scheduled events, interrupt vectors and the interrupt
// flag, port I/O dispatch, waiting, and the end of the process.
//
// The machine is cooperative: interrupts are delivered only inside platform calls. Every port
// access and service call first lets the machine catch up (Service): the clock advances and
// every interrupt due by then runs to completion, in time order, with interrupts disabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class Host;

// Virtual time in nanoseconds since the machine was switched on.
using Time = int64_t;
constexpr Time kMicrosecond = 1000;
constexpr Time kMillisecond = 1000 * kMicrosecond;
constexpr Time kSecond = 1000 * kMillisecond;

// What a platform call costs in virtual time: about what an I/O instruction cost on the
// real machine, small enough that real work is never slowed down by it.
constexpr Time kCallCost = kMicrosecond;

// How the virtual PC is equipped; parsed from SKARNVALE_MACHINE ("key=value,...").
struct MachineConfig {
  int xmsKb = 16384;      // free extended memory
  int convKb = 560;       // free conventional memory
  bool vga = true;        // a VGA with a colour display
  bool vesa = true;       // the 640x480 256-colour mode
  bool opl = true;        // the FM synthesiser
  bool mouse = true;      // a mouse driver
  bool cpu386 = true;     // false: an old processor (286)
  int rtcSeconds = 12 * 3600;  // starting time of day in seconds since midnight
  bool rtcSet = false;    // rtc= was given (else the host picks: fixed headless, real sdl)
  std::string blaster = "A220 I5 D1 T4";  // the BLASTER environment string ("" = no card)
  int dspVersion = 0x0405;                // the Sound Blaster DSP's version, major << 8 | minor
  std::string printer = "LPT1.TXT";       // where LPT1 goes: a file, or "|command"
  std::string programPath;                // the running program's own file
};

// Parses "xms=156,vga=0,..." onto cfg. Returns false and names the bad entry in *error.
bool ParseMachineConfig(const std::string& text, MachineConfig& cfg, std::string* error);

// Switches the machine on: resets every device, the clock, the vectors and memory, and then
// lets the host attach itself (Host::Attach). The host may be null (unit tests): time then
// moves only through platform calls.
void Boot(const MachineConfig& cfg, Host* host);
const MachineConfig& Config();
// The processor is a 386 or better (the flags test a program makes at start-up).
bool ProcessorIs386();
Host* CurrentHost();

// ---- Clock and events -----------------------------------------------------------------------

Time Now();

// A scheduled event slot. Devices register a slot once and arm it for a moment in virtual time;
// it fires once (re-arm from the callback for periodic events). Events due at the same moment
// fire in slot order.
using EventSlot = int;
EventSlot RegisterEvent(const char* name, std::function<void()> fire);
void ArmEvent(EventSlot slot, Time when);
void DisarmEvent(EventSlot slot);
bool EventArmed(EventSlot slot);
Time EventTime(EventSlot slot);

// Catch up: advance the clock by one call's cost (in a real-time host, to the wall clock) and
// run every event and interrupt due by then.
void Service();
// Let time run to the next scheduled event (timer tick, retrace, input ...). In a real-time
// host this sleeps; it returns early when input arrives.
void Idle();
// Let time run to `when` (not earlier than now), running every event due on the way.
void WaitUntil(Time when);
// Delay in milliseconds, as the run-time library's Delay.
void Delay(int milliseconds);

// ---- Interrupts -----------------------------------------------------------------------------

// An interrupt service routine. Handlers chain by calling the vector they replaced.
using InterruptHandler = void (*)();

InterruptHandler GetVector(uint8_t vector);
void SetVector(uint8_t vector, InterruptHandler handler);

void DisableInterrupts();  // cli
void EnableInterrupts();   // sti
bool InterruptsEnabled();

// Raised by devices: the interrupt controller's request line `irq` (0..15).
void RaiseIrq(int irq);
// True while an interrupt handler runs (interrupt context).
bool InInterrupt();

// ---- Port I/O -------------------------------------------------------------------------------

void Out8(uint16_t port, uint8_t value);
uint8_t In8(uint16_t port);
void Out16(uint16_t port, uint16_t value);  // low byte to port, high byte to port + 1

using PortWriteHandler = void (*)(uint16_t port, uint8_t value);
using PortReadHandler = uint8_t (*)(uint16_t port);
// Devices claim ports at boot. Unclaimed ports read FFh and ignore writes.
void ClaimPorts(uint16_t first, uint16_t last, PortReadHandler read, PortWriteHandler write);

// A recorder sees every port write (tests, the headless port log). Null removes it.
using PortRecorder = std::function<void(Time when, uint16_t port, uint8_t value)>;
void SetPortRecorder(PortRecorder recorder);

// ---- Ending the process ---------------------------------------------------------------------

// Ends the process with `code` without running the program's exit steps (the host shuts down
// first). Unit tests replace it, e.g. with one that throws.
[[noreturn]] void Terminate(int code);
using TerminateHandler = void (*)(int code);  // must not return
void SetTerminateHandler(TerminateHandler handler);

// Asks the machine to end the program through its exit path with code 0 at the next platform
// call (window closed, SIGINT, SIGTERM). Safe to call from a signal handler.
void RequestQuit();

}  // namespace platform
