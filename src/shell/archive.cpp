#include "shell/archive.h"

#include <cstring>

#include "platform/dos.h"
#include "shell/issue_data.h"
#include "shell/startup.h"

namespace skarnvale {

int32_t ArchiveBase = 0;

namespace {

platform::dos::File programFile;
bool archiveChecked = false;

// The run-time library's I/O results for a transfer that cannot be made.
constexpr int kReadPastEnd = 100;
constexpr int kDiskWriteError = 101;

// A failed seek or read of the archive ends the program with the farewell lines only.
[[noreturn]] void ArchiveReadFailed() { EndProgram(1); }

void SeekTo(int64_t position) {
  if (position < 0 || position > platform::dos::FileSize(programFile) ||
      !platform::dos::Seek(programFile, static_cast<uint32_t>(position))) {
    platform::dos::IOResult();
    ArchiveReadFailed();
  }
}

void ReadExactly(uint8_t* buffer, uint32_t count) {
  if (!ReadArchiveBytes(buffer, count)) ArchiveReadFailed();
}

// At the first read: the archive must end with its trailer where the file ends.
void CheckArchive() {
  if (archiveChecked) return;
  archiveChecked = true;
  uint8_t trailer[sizeof kArchiveTrailer];
  SeekTo(int64_t{ArchiveBase} + LayoutOffsets[kLayoutArchiveLength] - int64_t{sizeof trailer});
  ReadExactly(trailer, sizeof trailer);
  if (std::memcmp(trailer, kArchiveTrailer, sizeof trailer) != 0) ArchiveReadFailed();
}

// Positions the file at a record of `count` bytes at the archive offset. Returns the I/O
// result, or `outside` when the record would not lie wholly inside the file.
int PositionAtRecord(int32_t offset, uint32_t count, int outside) {
  CheckArchive();
  const int64_t fileSize = platform::dos::FileSize(programFile);
  if (int result = platform::dos::IOResult(); result != 0) return result;
  const int64_t position = int64_t{ArchiveBase} + offset;
  if (position < 0 || position + count > fileSize) return outside;
  platform::dos::Seek(programFile, static_cast<uint32_t>(position));
  return platform::dos::IOResult();
}

}  // namespace

void OpenProgramFile() {
  archiveChecked = false;
  if (!platform::dos::Reset(programFile, platform::dos::ProgramPath())) {
    platform::dos::IOResult();
    EndProgram(1);
  }
  ArchiveBase = static_cast<int32_t>(platform::dos::FileSize(programFile)) -
                LayoutOffsets[kLayoutArchiveLength];
}

void CloseProgramFile() {
  if (programFile.fd >= 0) platform::dos::Close(programFile);
  platform::dos::IOResult();
}

platform::dos::File& ProgramFile() { return programFile; }

void Descramble(uint8_t* block, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) block[i] ^= kScrambleConstant;
}

bool ReadArchiveBytes(uint8_t* buffer, uint32_t count) {
  uint32_t got = platform::dos::BlockRead(programFile, buffer, count);
  return platform::dos::IOResult() == 0 && got == count;
}

int ReadArchiveRecord(int32_t offset, uint8_t* buffer, uint32_t count) {
  if (int result = PositionAtRecord(offset, count, kReadPastEnd); result != 0) return result;
  uint32_t got = platform::dos::BlockRead(programFile, buffer, count);
  int result = platform::dos::IOResult();
  return result == 0 && got != count ? kReadPastEnd : result;
}

int WriteArchiveRecord(int32_t offset, const uint8_t* buffer, uint32_t count) {
  if (int result = PositionAtRecord(offset, count, kDiskWriteError); result != 0) return result;
  uint32_t written = platform::dos::BlockWrite(programFile, buffer, count);
  int result = platform::dos::IOResult();
  return result == 0 && written != count ? kDiskWriteError : result;
}

void SeekArchive(int32_t offset) {
  CheckArchive();
  SeekTo(int64_t{ArchiveBase} + offset);
}

void ReadArchiveBlock(int32_t offset, uint32_t count) {
  if (count > 64000) ArchiveReadFailed();
  SeekArchive(offset);
  ReadExactly(WorkBuffer, count);
  Descramble(WorkBuffer, count);
}

std::string ReadArchiveString(int32_t offset, int32_t size) {
  uint8_t bytes[256];
  auto length = static_cast<uint32_t>(size & 0xFF);
  SeekArchive(offset);
  ReadExactly(bytes, length);
  Descramble(bytes, length);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

MenuRecord ReadMenuRecord(int64_t position) {
  CheckArchive();
  uint8_t bytes[kMenuRecordSize];
  SeekTo(position);
  ReadExactly(bytes, kMenuRecordSize);
  Descramble(bytes, kMenuRecordSize);
  // The menus divide by the item count and index their arrays and the screen with the
  // record's fields: a damaged or hand-made record they cannot use is refused here, once.
  MenuRecord record = DecodeMenuRecord(bytes);
  if (!MenuRecordUsable(record)) ArchiveReadFailed();
  return record;
}

}  // namespace skarnvale
