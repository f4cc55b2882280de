#include "shell/launched_programs.h"

#include <algorithm>

#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/vga.h"
#include "shell/startup.h"

namespace skarnvale {

constexpr uint8_t kColourTextMode = 0x03;

void RunEmbeddedProgram(uint32_t size) {
  namespace dos = platform::dos;
  // Only a plain file of our own is ever written: a link or anything else planted at the
  // name is left as it is, and then nothing is run.
  if (dos::WriteTemporaryProgram(kTemporaryProgramName, WorkBuffer,
                                 std::min(size, kMaxProgramBytes))) {
    ShowTextCursor();
    dos::Exec(kTemporaryProgramName);  // its exit code and a failure to start do not matter
    if (platform::BiosCurrentMode() != kColourTextMode) SetTextMode();
    ResetTextScreen();
  }
  dos::EraseTemporaryProgram(kTemporaryProgramName);
  dos::IOResult();  // failures are not reported
}

}  // namespace skarnvale
