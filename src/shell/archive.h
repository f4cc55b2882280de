// The attached archive: the items appended to the program's own file, located from
// the file's end and read by seeking relative to the archive's start.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"
#include "shell/archive_format.h"

namespace skarnvale {

extern int32_t ArchiveBase;  // file position of the archive's first byte

// Opens the program's own file and computes ArchiveBase; a failure ends the program.
void OpenProgramFile();
void Descramble(uint8_t* block, uint32_t count);
// Reads `count` bytes (at most 64000) at the archive offset into the WorkBuffer, descrambled.
void ReadArchiveBlock(int32_t offset, uint32_t count);
std::string ReadArchiveString(int32_t offset, int32_t size);
// Reads the 474-byte record at a file position (ArchiveBase already added), descrambled. A
// record the menus cannot use (MenuRecordUsable) is a failed read: the program ends.
MenuRecord ReadMenuRecord(int64_t position);
// Positions the file at the archive offset for a reader that reads by itself.
void SeekArchive(int32_t offset);
// Reads `count` bytes at the current position; false when the file has fewer.
bool ReadArchiveBytes(uint8_t* buffer, uint32_t count);
// The settings record's access, whose failures the caller reports as run-time I/O errors:
// reads or writes `count` bytes as stored at the archive offset. Each returns the I/O result,
// 0 when every byte was transferred. A record that would lie outside the file is neither read
// nor written (100 read past end, 101 disk write error): a write never grows the file.
int ReadArchiveRecord(int32_t offset, uint8_t* buffer, uint32_t count);
int WriteArchiveRecord(int32_t offset, const uint8_t* buffer, uint32_t count);

// Closes the program file (tests).
void CloseProgramFile();
// The open program file, for a reader that reads by itself after SeekArchive (the pictures).
platform::dos::File& ProgramFile();

}  // namespace skarnvale
