// DOS: the program's own file, byte and text files with an I/O result, the conventional memory
// arena, the environment, child programs, the printer, standard output and the exit path.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/timer.h"

namespace platform::dos {

// ---- Exit path ----
// The exit chain as the run-time library keeps it: Halt sets ExitCode and calls the chain's
// head until it is empty; each step restores the step it replaced before it returns.
using ExitStep = void (*)();
ExitStep GetExitProc();
void SetExitProc(ExitStep step);
int ExitCode();
[[noreturn]] void Halt(int code);
// A run-time error: the exit chain runs, then "Runtime error N" is written and the process
// ends with N.
[[noreturn]] void RunError(int code);

// A line to standard output; code page 437 text is written as UTF-8.
void StdoutLine(std::string_view text);

// ---- Files ----
// The run-time library's I/O result: 0 after success, else a DOS or run-time error number
// (2 file not found, 3 path not found, 5 access denied, 6 invalid handle, 100 read past end,
// 101 disk write error, 103 file not open, 160 device write fault, 161 device read fault).
// Reading clears it.
int IOResult();

// The running program's own file, absolute.
std::string ProgramPath();

// A byte file of record size 1. Writes to the running program's own file land whole: a
// complete new copy is written beside it, flushed and renamed over it with the same
// permissions; reads go on from the new file.
struct File {
  int fd = -1;
  std::string path;
  uint32_t position = 0;
  bool replaceOnWrite = false;  // writes make a new copy of the whole file
};
// Opens an existing file for reading and writing. Names without a directory are in the
// current directory; `name` may be the program's own path.
bool Reset(File& f, const std::string& name);
bool Rewrite(File& f, const std::string& name);  // create or truncate
bool Seek(File& f, uint32_t position);
uint32_t FileSize(File& f);
uint32_t FilePos(const File& f);
// Returns the count transferred; a short count sets the I/O result (100 read past end, 161
// when the read itself failed, 101).
uint32_t BlockRead(File& f, void* buffer, uint32_t count);
uint32_t BlockWrite(File& f, const void* buffer, uint32_t count);
void Close(File& f);

// A text file for output, lines ending in CR LF.
struct TextFile {
  int fd = -1;
  std::string path;
};
bool RewriteText(TextFile& f, const std::string& name);
bool WriteText(TextFile& f, std::string_view text);
bool WriteLine(TextFile& f, std::string_view text);
void CloseText(TextFile& f);

bool Exists(const std::string& name);          // can be opened for reading
bool Erase(const std::string& name);
bool SetAttributesNormal(const std::string& name);


// ---- Files a host keeps ----
// What a finished file is: the program's own file replaced, a form file put in place, or a
// print job's file closed.
enum class FileDone { kProgram, kForm, kPrint };
// The host is told about every file the program has finished writing, with its path as the
// program named it. A host that keeps files elsewhere (a browser's storage, downloads) copies
// them out from here. Cleared at boot; a host sets it when it attaches.
using FileDoneHook = std::function<void(const std::string& path, FileDone kind)>;
void SetFileDoneHook(FileDoneHook hook);

// ---- Conventional memory ----
// Blocks of paragraphs (16 bytes) from the arena left free by the program (conv= KB).
// Returns the block's segment, or 0 when it does not fit (then *largest holds the largest
// free block in paragraphs).
uint16_t AllocateMemory(uint16_t paragraphs, uint16_t* largest = nullptr);
bool FreeMemory(uint16_t segment);
bool ResizeMemory(uint16_t segment, uint16_t paragraphs);
// The bytes at seg:0 of conventional memory (A000h..AFFFh reach the first 64 KB of graphics
// memory, B800h..BFFFh the 32 KB of text memory). `bytes` is how far the caller will reach:
// when [address, address + bytes) does not lie wholly inside one of those regions the result
// is nullptr. Plain address arithmetic: these two do not let the machine catch up.
uint8_t* Pointer(uint16_t segment, uint32_t bytes = 1);
uint8_t* LinearPointer(uint32_t address, uint32_t bytes = 1);

// ---- Environment, time, programs ----
std::string GetEnv(const std::string& name);  // the DOS environment (BLASTER, ...)
TimeOfDay GetTime();
// Runs a program with an empty command tail and waits for it while interrupts keep being
// serviced. Returns the DOS error (0 success, 2 not found, 5 access denied, 8 no memory).
int Exec(const std::string& path);
int DosExitCode();  // the child's exit code
void SetCtrlBreakChecking(bool on);  // the program switches it off; Ctrl-Break never ends it

// ---- Temporary program file ----
// The file a carried program is written to and run from, in the current directory. Writing
// it never follows a symbolic link and never writes through anything but a plain file of this
// user's: such a file at the name is replaced (a read-only one too), anything else there (a
// link, a directory, another user's file) is left alone and the write fails. The new file is
// readable, writable and executable by its owner only. False, with the I/O result set, when
// the file could not be written whole.
bool WriteTemporaryProgram(const std::string& name, const uint8_t* data, uint32_t size);
// Deletes the file when it is a plain file of this user's; anything else at the name stays.
bool EraseTemporaryProgram(const std::string& name);

// ---- Printer ----
// The device "LPT1" opened as a text file for output in raw mode. Writes go where
// SKARNVALE_PRINTER says, spooled: a write never waits for the file or the command, and a
// job ends after two seconds without printing. A failed write is reported (false, I/O result
// 160); a failure seen while the spool hands a job's bytes over is reported by the job's next
// write.
bool OpenPrinter();
bool PrinterWrite(std::string_view text);
bool PrinterWriteLine(std::string_view text);

// ---- Form files ----
// A form the reader saves: a text file in the current directory, put in place whole. Its
// lines go into a new file beside the name, which is flushed and renamed over the name only
// when every line has been written; until then a file of that name is untouched, and a save
// that fails leaves nothing behind. A name that exists as anything but a plain file (a
// directory, a symbolic link, a device) is neither followed nor written.
struct FormFile {
  int fd = -1;
  std::string name;
  std::string tempPath;
  long failAfter = -1;  // the test hook's count for this file
};
// Each returns false on a failure, with the I/O result set.
bool CreateFormFile(FormFile& f, const std::string& name);
// Writes the text, then CR LF.
bool WriteFormLine(FormFile& f, std::string_view text);
// Puts the new file in place; on a failure the name keeps what it had and the new file is gone.
bool CommitFormFile(FormFile& f);
// Removes the new file; the name keeps what it had.
void AbandonFormFile(FormFile& f);
// ---- Test fault hooks ----
// Faults the tests ask for, in code or, for a whole program run, through SKARNVALE_FAULTS:
// comma-separated key=value settings read when the machine boots.
//   read=N        the Nth read of the program file fails (see FailProgramReadAt)
//   readlog=FILE  every read of the program file is appended to FILE as a line
//                 "N position count" (N counting from 1), so a test can enumerate them
//   writedelay=MS every write of a new copy of the program file or of a form file, and its
//                 rename, is held back MS milliseconds of real time first, so that a test
//                 can kill the program in the middle of a save

// The next write of the program file's new copy fails after `bytes` bytes, as an interrupted
// write would. Negative turns it off.
void FailReplaceAfter(long bytes);
// The next form file's writes fail once `bytes` bytes of it have been written, as on a full
// disk. Negative turns it off.
void FailFormFileAfter(long bytes);
// The nth read of the program file from now on (1: the next one) fails as a damaged disk
// would: nothing is read and the I/O result is 161 (device read fault). The reads counted are
// the program's own and those of a save that copies the file. 0 turns it off.
void FailProgramReadAt(long n);

// Internal to the machine: set up at boot.
void ResetDos();

}  // namespace platform::dos
