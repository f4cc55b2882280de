// Puts a program on the virtual PC: the machine configured from the environment, the host
// chosen by SKARNVALE_HOST, signals that end the program through its exit path.
#pragma once

namespace platform {

// Runs `program` on a freshly booted machine and ends the process: with the program's own
// exit code when it ends through the exit path, with 0 when it returns.
[[noreturn]] void Launch(int argc, char** argv, void (*program)(int argc, char** argv));

}  // namespace platform
