// Programs carried in the archive: written to a temporary file in the current directory, run
// as a child program while the magazine's interrupts keep running, and deleted.
#pragma once

#include <cstdint>

namespace skarnvale {

// The file the program is run from.
inline constexpr const char* kTemporaryProgramName = "kvd-temp.exe";
// The most a program item may hold: it is read into the WorkBuffer.
constexpr uint32_t kMaxProgramBytes = 64000;

// Runs the program whose `size` bytes the menu has just read into the WorkBuffer, and comes
// back in text mode with the text screen reset. Nothing is reported when the file cannot be
// written or the program not started; the file is deleted in every case.
void RunEmbeddedProgram(uint32_t size);

}  // namespace skarnvale
