// The host connects the virtual PC to the real world: a window, audio and input devices
// (sdl), or virtual time, a script and files (headless).
#pragma once

#include <memory>
#include <string>

#include "platform/machine.h"

namespace platform {

class Host {
 public:
  virtual ~Host() = default;

  // Called by Boot as its last step, once every device has been reset: the one place where a
  // host hands the machine anything (audio sink, events, input). A host's constructor or
  // opening acquires real resources only; whatever it attached before Boot would be reset.
  virtual void Attach() {}

  // Every Service: the machine proposes to advance to `proposed`; the host returns the time it
  // may advance to (at least `proposed`). A real-time host lets time catch up with the wall
  // clock here and gathers input.
  virtual Time Sync(Time proposed) { return proposed; }

  // The machine waits until `until`. Returns the time to advance to, between `now` and
  // `until`; earlier than `until` when input arrived. A real-time host sleeps here.
  virtual Time Wait(Time now, Time until) {
    (void)now;
    return until;
  }

  // At the start of every vertical retrace of the virtual VGA: a new frame may be shown.
  virtual void Frame() {}

  // Before the process ends with `code`.
  virtual void Shutdown(int code) { (void)code; }
};

// The host chosen by SKARNVALE_HOST (default "sdl"). Writes a message and returns null when
// it cannot be had (for example no display for a window).
std::unique_ptr<Host> MakeHostFromEnvironment();

std::unique_ptr<Host> MakeHeadlessHost(const std::string& scriptPath, double timeoutSeconds);
std::unique_ptr<Host> MakeSdlHost();

// In a browser page: the page's host, and the program file in the browser's storage (written
// there from the build's own copy unless a copy of this build is stored). Returns its path and
// makes its folder the current directory.
std::unique_ptr<Host> MakeWebHost();
std::string PrepareWebProgramFile();

}  // namespace platform
