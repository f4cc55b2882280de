// The display tests' issue: a program file whose archive holds the intro picture, and a
// machine with the magazine's timer and handlers, as the main sequence has them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ended.h"

namespace skarnvale::test {

constexpr int32_t kDisplayArchiveLength = 65536;
constexpr int32_t kIntroPictureOffset = 16;

// A program file (no program, only the archive) whose archive holds `introPicture`, stored
// plain, at its offset.
std::vector<uint8_t> ProgramFileWith(const std::vector<uint8_t>& introPicture);

// Writes the program file and boots a machine that runs it as the main sequence would: the
// file open, the WorkBuffer, the TickHandler on a 50 Hz timer, the keyboard handler, the
// effects' tables. Terminate throws Ended.
void StartMagazine(const std::string& path, const std::vector<uint8_t>& programFile);
void StopMagazine();

}  // namespace skarnvale::test
