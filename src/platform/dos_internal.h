// What the DOS module shares with its printer and nothing else sees.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>

#include "platform/dos.h"

namespace platform::dos {

// Sets the run-time library's I/O result.
void SetResult(int code);

// Spawns `argv` with the default disposition of SIGPIPE (the printer ignores it here) and an
// empty signal mask. Returns 0 or the error number.
int Spawn(pid_t& pid, const char* path, char* const argv[],
          const posix_spawn_file_actions_t* actions);

// Tells the host's hook, if any, that a file is complete.
void TellFileDone(const std::string& path, FileDone kind);

// The printer at boot: whatever an earlier machine left is let go without waiting.
void ResetPrinter();
// The printer at the program's end: the open job ends, and what the print commands have not
// finished gets a short, bounded time before it is left to finish on its own.
void FinishPrinting();

}  // namespace platform::dos
