#include "platform/dos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"
#include "platform/vga.h"

extern char** environ;

namespace platform::dos {
namespace {

// ---- Memory map ----
constexpr uint32_t kConventionalSize = 640 * 1024;
constexpr uint16_t kConventionalEnd = 0xA000;  // first segment above conventional memory
constexpr uint32_t kGraphicsWindow = 0xA0000;
constexpr uint32_t kGraphicsWindowSize = 0x10000;
constexpr uint32_t kTextWindow = 0xB8000;

// How deep Halt may be re-entered from exit steps before the process simply ends: an exit
// step that keeps installing itself and halting must not recurse without end.
constexpr int kMaxNestedHalts = 16;

// A DOS memory block: `paragraphs` from `segment`. The list covers the free arena in order.
struct Block {
  uint16_t segment;
  uint16_t paragraphs;
  bool used;
};

struct Dos {
  ExitStep exitProc = nullptr;
  int exitCode = 0;
  bool runtimeError = false;
  int haltDepth = 0;

  int ioResult = 0;
  std::string programPath;
  long failReplaceAfter = -1;
  long failFormFileAfter = -1;

  std::vector<Block> blocks;

  int childExitCode = 0;
  bool ctrlBreakChecking = true;
};

Dos state;
FileDoneHook fileDoneHook;
std::array<uint8_t, kConventionalSize> conventional{};

// ---- Test fault hooks ----

constexpr int kDeviceReadFault = 161;

struct Faults {
  long readsToFailure = 0;  // counts down to the read that fails; 0: none
  long readCount = 0;       // reads of the program file since boot
  std::string readLog;      // where each read is noted, when set
  long writeDelayMs = 0;
};

Faults faults;

// Takes the settings of SKARNVALE_FAULTS; unknown keys are ignored.
void ReadFaultSettings() {
  faults = Faults{};
  const char* settings = std::getenv("SKARNVALE_FAULTS");
  if (!settings) return;
  std::string_view rest(settings);
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = item.substr(0, equals);
    const std::string value(item.substr(equals + 1));
    const long number = std::max(0L, std::strtol(value.c_str(), nullptr, 10));
    if (key == "read") faults.readsToFailure = number;
    if (key == "readlog") faults.readLog = value;
    if (key == "writedelay") faults.writeDelayMs = number;
  }
}

// Counts a read of the program file and notes it; true when this is the read that fails.
bool ProgramReadFails(uint64_t position, size_t count) {
  ++faults.readCount;
  if (!faults.readLog.empty()) {
    if (FILE* log = std::fopen(faults.readLog.c_str(), "a")) {
      std::fprintf(log, "%ld %llu %zu\n", faults.readCount,
                   static_cast<unsigned long long>(position), count);
      std::fclose(log);
    }
  }
  return faults.readsToFailure > 0 && --faults.readsToFailure == 0;
}

// Holds a write of a save back, when a test wants time to kill the program inside it.
void HoldWrite() {
  if (faults.writeDelayMs > 0) ::usleep(static_cast<useconds_t>(faults.writeDelayMs) * 1000);
}

int ResultFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
      return 3;
    default:
      return 5;
  }
}

// A name the program gives lies in the current directory: no directory part, drive or
// parent. Names may come from the reader's input (a form's alias), so nothing else passes.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// Opens a regular file (never a directory or a device; a FIFO would block).
int OpenRegular(const std::string& path, int flags, int* error) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t count, uint64_t offset) {
  while (count > 0) {
    ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += static_cast<uint64_t>(n);
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to `count` bytes at `offset`; returns how many were read (short at the end).
size_t ReadAt(int fd, uint8_t* data, size_t count, uint64_t offset, bool* failed) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, data + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *failed = true;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// ---- The program file's new copy ----

// Writes the new copy, failing after a set number of bytes when the test hook asks for it.
struct CopyWriter {
  int fd;
  long failAfter;              // negative: never
  bool copiesProgram = false;  // its reads are reads of the program file

  bool Put(const uint8_t* data, size_t count) {
    HoldWrite();
    if (failAfter >= 0 && count > static_cast<size_t>(failAfter)) {
      WriteAll(fd, data, static_cast<size_t>(failAfter));
      failAfter = 0;
      return false;
    }
    if (failAfter >= 0) failAfter -= static_cast<long>(count);
    return WriteAll(fd, data, count);
  }

  // Copies [from, to) of the old file; bytes past its end are zeros.
  bool CopyFrom(int oldFd, uint64_t from, uint64_t to) {
    std::vector<uint8_t> chunk(65536);
    while (from < to) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), to - from));
      if (copiesProgram && ProgramReadFails(from, n)) return false;
      bool failed = false;
      size_t got = ReadAt(oldFd, chunk.data(), n, from, &failed);
      if (failed) return false;
      std::fill(chunk.begin() + static_cast<std::ptrdiff_t>(got),
                chunk.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
      if (!Put(chunk.data(), n)) return false;
      from += n;
    }
    return true;
  }
};

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Creates the copy's file beside `path` under a name nobody else uses.
int CreateUniqueBeside(const std::string& path, std::string& tempPath) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes `count` bytes at the file's position by replacing the whole file: the current
// contents with the range replaced or extended go into a new file beside it, which is flushed
// and renamed over the old one. Until the rename the old file is untouched.
uint32_t ReplaceWrite(File& f, const uint8_t* data, uint32_t count) {
  long failAfter = state.failReplaceAfter;
  state.failReplaceAfter = -1;

  struct stat st {};
  uint64_t end = uint64_t{f.position} + count;
  if (::fstat(f.fd, &st) != 0 || end > UINT32_MAX) {
    SetResult(101);
    return 0;
  }
  uint64_t oldSize = static_cast<uint64_t>(st.st_size);

  std::string tempPath;
  int fd = CreateUniqueBeside(f.path, tempPath);
  if (fd < 0) {
    SetResult(101);
    return 0;
  }
  CopyWriter out{fd, failAfter, f.path == state.programPath};
  bool ok = out.CopyFrom(f.fd, 0, f.position) && out.Put(data, count) &&
            (end >= oldSize || out.CopyFrom(f.fd, end, oldSize)) &&
            ::fchmod(fd, st.st_mode & 07777) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) HoldWrite();
  if (!ok || ::rename(tempPath.c_str(), f.path.c_str()) != 0) {
    ::unlink(tempPath.c_str());
    SetResult(101);
    return 0;
  }
  SyncDirectory(DirectoryOf(f.path));
  if (f.path == state.programPath) TellFileDone(f.path, FileDone::kProgram);

  // Further reads come from the new file. Should it not open again, the bytes have landed
  // but the file is closed.
  ::close(f.fd);
  int error = 0;
  f.fd = OpenRegular(f.path, O_RDONLY, &error);
  if (f.fd < 0) {
    SetResult(101);
    return count;
  }
  f.position = static_cast<uint32_t>(end);
  SetResult(0);
  return count;
}

void WriteStdoutLine(std::string_view text) {
  std::string line = Cp437ToUtf8(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void SetResult(int code) {
  state.ioResult = code;
}

// ---- Child processes ----

int Spawn(pid_t& pid, const char* path, char* const argv[],
          const posix_spawn_file_actions_t* actions) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  int error = posix_spawn(&pid, path, actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return error;
}

// ---- Exit path ----

ExitStep GetExitProc() {
  Service();
  return state.exitProc;
}

void SetExitProc(ExitStep step) {
  Service();
  state.exitProc = step;
}

int ExitCode() {
  Service();
  return state.exitCode;
}

namespace {

// Runs the exit chain, newest step first, then ends the process. A Halt from inside a step
// lands here again and goes on with the steps still in the chain.
[[noreturn]] void RunExitChain() {
  struct Depth {
    Depth() { ++state.haltDepth; }
    ~Depth() { --state.haltDepth; }  // tests end the process by throwing
  } depth;
  if (state.haltDepth <= kMaxNestedHalts) {
    while (ExitStep step = state.exitProc) {
      state.exitProc = nullptr;
      step();
    }
  }
  FinishPrinting();
  if (state.runtimeError) WriteStdoutLine("Runtime error " + std::to_string(state.exitCode));
  Terminate(state.exitCode);
}

}  // namespace

void Halt(int code) {
  state.exitCode = code;
  state.runtimeError = false;
  RunExitChain();
}

void RunError(int code) {
  state.exitCode = code;
  state.runtimeError = true;
  RunExitChain();
}

void StdoutLine(std::string_view text) {
  Service();
  WriteStdoutLine(text);
}

// ---- Files ----

int IOResult() {
  Service();
  int result = state.ioResult;
  state.ioResult = 0;
  return result;
}

std::string ProgramPath() {
  Service();
  return state.programPath;
}

bool Reset(File& f, const std::string& name) {
  Service();
  if (f.fd >= 0) Close(f);
  bool own = !state.programPath.empty() && name == state.programPath;
  if (!own && !PlainName(name)) {
    SetResult(3);
    return false;
  }
  int error = 0;
  bool replace = own;  // a running executable cannot be opened for writing
  int fd = OpenRegular(name, own ? O_RDONLY : O_RDWR, &error);
  if (fd < 0 && error == ETXTBSY) {
    replace = true;
    fd = OpenRegular(name, O_RDONLY, &error);
  }
  if (fd < 0) {
    SetResult(ResultFromErrno(error));
    return false;
  }
  f = File{fd, name, 0, replace};
  SetResult(0);
  return true;
}

bool Rewrite(File& f, const std::string& name) {
  Service();
  if (f.fd >= 0) Close(f);
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  int error = 0;
  int fd = OpenRegular(name, O_RDWR | O_CREAT | O_TRUNC, &error);
  if (fd < 0) {
    SetResult(ResultFromErrno(error));
    return false;
  }
  f = File{fd, name, 0, false};
  SetResult(0);
  return true;
}

bool Seek(File& f, uint32_t position) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return false;
  }
  f.position = position;
  SetResult(0);
  return true;
}

uint32_t FileSize(File& f) {
  Service();
  struct stat st {};
  if (f.fd < 0) {
    SetResult(103);
    return 0;
  }
  if (::fstat(f.fd, &st) != 0) {
    SetResult(5);
    return 0;
  }
  SetResult(0);
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
}

uint32_t FilePos(const File& f) {
  Service();
  return f.position;
}

uint32_t BlockRead(File& f, void* buffer, uint32_t count) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return 0;
  }
  if (f.path == state.programPath && ProgramReadFails(f.position, count)) {
    SetResult(kDeviceReadFault);
    return 0;
  }
  bool failed = false;
  size_t got = ReadAt(f.fd, static_cast<uint8_t*>(buffer), count, f.position, &failed);
  f.position += static_cast<uint32_t>(got);
  // A read the disk refused is not the end of the file: readers that stop quietly at the end
  // (the picture decoder) must see it as the failure it is.
  SetResult(failed ? kDeviceReadFault : got < count ? 100 : 0);
  return static_cast<uint32_t>(got);
}

uint32_t BlockWrite(File& f, const void* buffer, uint32_t count) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return 0;
  }
  const auto* data = static_cast<const uint8_t*>(buffer);
  if (count == 0) {
    SetResult(0);
    return 0;
  }
  if (f.replaceOnWrite) return ReplaceWrite(f, data, count);
  if (uint64_t{f.position} + count > UINT32_MAX || !WriteAllAt(f.fd, data, count, f.position)) {
    SetResult(101);
    return 0;
  }
  f.position += count;
  SetResult(0);
  return count;
}

void Close(File& f) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return;
  }
  ::close(f.fd);
  f.fd = -1;
  SetResult(0);
}

bool RewriteText(TextFile& f, const std::string& name) {
  Service();
  if (f.fd >= 0) CloseText(f);
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  int error = 0;
  int fd = OpenRegular(name, O_WRONLY | O_CREAT | O_TRUNC, &error);
  if (fd < 0) {
    SetResult(ResultFromErrno(error));
    return false;
  }
  f = TextFile{fd, name};
  SetResult(0);
  return true;
}

bool WriteText(TextFile& f, std::string_view text) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return false;
  }
  bool ok = WriteAll(f.fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  SetResult(ok ? 0 : 101);
  return ok;
}

bool WriteLine(TextFile& f, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return WriteText(f, line);
}

void CloseText(TextFile& f) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return;
  }
  bool ok = ::close(f.fd) == 0;
  f.fd = -1;
  SetResult(ok ? 0 : 101);
}

bool Exists(const std::string& name) {
  Service();
  SetResult(0);
  if (!PlainName(name)) return false;
  int error = 0;
  int fd = OpenRegular(name, O_RDONLY, &error);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool Erase(const std::string& name) {
  Service();
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  if (::unlink(name.c_str()) != 0) {
    SetResult(ResultFromErrno(errno));
    return false;
  }
  SetResult(0);
  return true;
}

bool SetAttributesNormal(const std::string& name) {
  Service();
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    SetResult(ResultFromErrno(errno));
    return false;
  }
  if (!S_ISREG(st.st_mode) ||
      ::chmod(name.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) {
    SetResult(5);
    return false;
  }
  SetResult(0);
  return true;
}

// ---- Form files ----

namespace {

// What a form file's name holds now: nothing, a plain file, or anything else (a directory, a
// symbolic link, a device), which a form never replaces.
enum class FormEntry { kNone, kPlainFile, kOther };

FormEntry LookAtFormEntry(const std::string& name, mode_t* mode) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? FormEntry::kNone : FormEntry::kOther;
  }
  if (!S_ISREG(st.st_mode)) return FormEntry::kOther;
  *mode = st.st_mode & 07777;
  return FormEntry::kPlainFile;
}

}  // namespace

bool CreateFormFile(FormFile& f, const std::string& name) {
  Service();
  AbandonFormFile(f);
  const long failAfter = state.failFormFileAfter;
  state.failFormFileAfter = -1;
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  // A new file gets the permissions a created file gets; a replaced one keeps its own.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = 0666 & ~mask;
  if (LookAtFormEntry(name, &mode) == FormEntry::kOther) {
    SetResult(5);
    return false;
  }
  std::string tempPath;
  const int fd = CreateUniqueBeside(name, tempPath);
  if (fd < 0) {
    SetResult(ResultFromErrno(errno));
    return false;
  }
  ::fchmod(fd, mode);
  f = FormFile{fd, name, tempPath, failAfter};
  SetResult(0);
  return true;
}

bool WriteFormLine(FormFile& f, std::string_view text) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return false;
  }
  std::string line(text);
  line += "\r\n";
  CopyWriter out{f.fd, f.failAfter};
  const bool ok = out.Put(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  f.failAfter = out.failAfter;
  SetResult(ok ? 0 : 101);
  return ok;
}

bool CommitFormFile(FormFile& f) {
  Service();
  if (f.fd < 0) {
    SetResult(103);
    return false;
  }
  bool ok = ::fsync(f.fd) == 0;
  ok = ::close(f.fd) == 0 && ok;
  f.fd = -1;
  // The name is looked at again right before the rename, which replaces a plain file (or
  // nothing) and never writes through anything else.
  mode_t mode = 0;
  if (ok) HoldWrite();
  ok = ok && LookAtFormEntry(f.name, &mode) != FormEntry::kOther &&
       ::rename(f.tempPath.c_str(), f.name.c_str()) == 0;
  if (!ok) {
    AbandonFormFile(f);
    SetResult(101);
    return false;
  }
  SyncDirectory(".");
  TellFileDone(f.name, FileDone::kForm);
  f = FormFile{};
  SetResult(0);
  return true;
}

void AbandonFormFile(FormFile& f) {
  if (f.fd >= 0) ::close(f.fd);
  if (!f.tempPath.empty()) ::unlink(f.tempPath.c_str());
  f = FormFile{};
}

// ---- Conventional memory ----

uint16_t AllocateMemory(uint16_t paragraphs, uint16_t* largest) {
  Service();
  uint16_t biggest = 0;
  for (size_t i = 0; i < state.blocks.size(); ++i) {
    Block& b = state.blocks[i];
    if (b.used) continue;
    if (paragraphs > 0 && b.paragraphs >= paragraphs) {
      if (b.paragraphs > paragraphs) {
        Block rest{static_cast<uint16_t>(b.segment + paragraphs),
                   static_cast<uint16_t>(b.paragraphs - paragraphs), false};
        b.paragraphs = paragraphs;
        state.blocks.insert(state.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
      }
      state.blocks[i].used = true;
      return state.blocks[i].segment;
    }
    biggest = std::max(biggest, b.paragraphs);
  }
  if (largest) *largest = biggest;
  return 0;
}

namespace {

std::vector<Block>::iterator FindUsed(uint16_t segment) {
  return std::find_if(state.blocks.begin(), state.blocks.end(),
                      [&](const Block& b) { return b.used && b.segment == segment; });
}

// Joins the free block at `i` with a free block right after it.
void MergeWithNext(size_t i) {
  if (i + 1 < state.blocks.size() && !state.blocks[i].used && !state.blocks[i + 1].used) {
    state.blocks[i].paragraphs =
        static_cast<uint16_t>(state.blocks[i].paragraphs + state.blocks[i + 1].paragraphs);
    state.blocks.erase(state.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  }
}

}  // namespace

bool FreeMemory(uint16_t segment) {
  Service();
  auto it = FindUsed(segment);
  if (it == state.blocks.end()) return false;
  it->used = false;
  size_t i = static_cast<size_t>(it - state.blocks.begin());
  MergeWithNext(i);
  if (i > 0) MergeWithNext(i - 1);
  return true;
}

bool ResizeMemory(uint16_t segment, uint16_t paragraphs) {
  Service();
  auto it = FindUsed(segment);
  if (it == state.blocks.end() || paragraphs == 0) return false;
  size_t i = static_cast<size_t>(it - state.blocks.begin());
  Block& b = state.blocks[i];
  if (paragraphs > b.paragraphs) {
    bool nextFree = i + 1 < state.blocks.size() && !state.blocks[i + 1].used;
    if (!nextFree || b.paragraphs + state.blocks[i + 1].paragraphs < paragraphs) return false;
    Block& next = state.blocks[i + 1];
    uint16_t taken = static_cast<uint16_t>(paragraphs - b.paragraphs);
    b.paragraphs = paragraphs;
    next.segment = static_cast<uint16_t>(next.segment + taken);
    next.paragraphs = static_cast<uint16_t>(next.paragraphs - taken);
    if (next.paragraphs == 0)
      state.blocks.erase(state.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  } else if (paragraphs < b.paragraphs) {
    Block rest{static_cast<uint16_t>(b.segment + paragraphs),
               static_cast<uint16_t>(b.paragraphs - paragraphs), false};
    b.paragraphs = paragraphs;
    state.blocks.insert(state.blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
    MergeWithNext(i + 1);
  }
  return true;
}

uint8_t* Pointer(uint16_t segment, uint32_t bytes) {
  return LinearPointer(uint32_t{segment} * 16, bytes);
}

uint8_t* LinearPointer(uint32_t address, uint32_t bytes) {
  uint64_t end = uint64_t{address} + std::max<uint32_t>(bytes, 1);
  if (end <= kConventionalSize) return conventional.data() + address;
  if (address >= kGraphicsWindow && end <= kGraphicsWindow + kGraphicsWindowSize) {
    return GraphicsMemory() + (address - kGraphicsWindow);
  }
  if (address >= kTextWindow && end <= kTextWindow + kTextMemorySize) {
    return TextMemory() + (address - kTextWindow);
  }
  return nullptr;
}

// ---- Environment, time, programs ----

std::string GetEnv(const std::string& name) {
  Service();
  std::string upper = name;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "BLASTER") return Config().blaster;
  return "";
}

TimeOfDay GetTime() {
  Service();
  return GetTimeOfDay();
}

int Exec(const std::string& path) {
  Service();
  if (!PlainName(path)) return 3;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ResultFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return 5;
  ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);

  std::string local = "./" + path;
  std::string name = path;
  char* argv[] = {name.data(), nullptr};
  pid_t pid = -1;
  int error = Spawn(pid, local.c_str(), argv, nullptr);
  if (error != 0) return error == ENOENT ? 2 : 5;

  // The machine keeps running (music, timer) while the child runs.
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      status = 0;
      break;
    }
    // The child runs in real time: let virtual time go on without racing ahead of it.
    ::usleep(1000);
    Idle();
  }
  if (WIFEXITED(status)) {
    state.childExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    state.childExitCode = 128 + WTERMSIG(status);
  } else {
    state.childExitCode = 0;
  }
  return 0;
}

int DosExitCode() {
  Service();
  return state.childExitCode;
}

void SetCtrlBreakChecking(bool on) {
  Service();
  state.ctrlBreakChecking = on;
}

// ---- Temporary program file ----

namespace {

// What lies at a name, the name itself looked at: a link there is not followed.
enum class AtName { kNothing, kOwnPlainFile, kSomethingElse };

AtName LookAtName(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? AtName::kNothing : AtName::kSomethingElse;
  }
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() ? AtName::kOwnPlainFile
                                                         : AtName::kSomethingElse;
}

constexpr mode_t kOwnerOnly = S_IRWXU;

}  // namespace

bool WriteTemporaryProgram(const std::string& name, const uint8_t* data, uint32_t size) {
  Service();
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  // A file of ours is replaced by a new one rather than truncated: its permissions do not
  // matter, and a second hard link to it keeps its contents.
  const AtName there = LookAtName(name);
  if (there == AtName::kSomethingElse ||
      (there == AtName::kOwnPlainFile && ::unlink(name.c_str()) != 0 && errno != ENOENT)) {
    SetResult(5);
    return false;
  }
  // Created afresh: whatever was put at the name since is neither followed nor reused.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly);
  if (fd < 0) {
    SetResult(ResultFromErrno(errno));
    return false;
  }
  bool ok = ::fchmod(fd, kOwnerOnly) == 0 && WriteAll(fd, data, size);
  ok = ::close(fd) == 0 && ok;
  SetResult(ok ? 0 : 101);
  return ok;
}

bool EraseTemporaryProgram(const std::string& name) {
  Service();
  if (!PlainName(name)) {
    SetResult(3);
    return false;
  }
  switch (LookAtName(name)) {
    case AtName::kNothing:
      SetResult(2);
      return false;
    case AtName::kSomethingElse:
      SetResult(5);
      return false;
    case AtName::kOwnPlainFile:
      break;
  }
  if (::unlink(name.c_str()) != 0) {
    SetResult(ResultFromErrno(errno));
    return false;
  }
  SetResult(0);
  return true;
}

// ---- Test fault hooks ----

void FailReplaceAfter(long bytes) {
  state.failReplaceAfter = bytes;
}

void FailFormFileAfter(long bytes) {
  state.failFormFileAfter = bytes;
}

void FailProgramReadAt(long n) {
  faults.readsToFailure = std::max(0L, n);
}

void SetFileDoneHook(FileDoneHook hook) { fileDoneHook = std::move(hook); }

void TellFileDone(const std::string& path, FileDone kind) {
  if (fileDoneHook) fileDoneHook(path, kind);
}

void ResetDos() {
  state = Dos{};
  fileDoneHook = nullptr;
  ReadFaultSettings();
  ResetPrinter();

  const std::string& path = Config().programPath;
  state.programPath = path;
  if (!path.empty() && path[0] != '/') {
    std::vector<char> cwd(4096);
    if (::getcwd(cwd.data(), cwd.size())) state.programPath = std::string(cwd.data()) + "/" + path;
  }

  conventional.fill(0);
  int freeKb = std::clamp(Config().convKb, 0, 640);
  if (freeKb > 0) {
    uint16_t first = static_cast<uint16_t>((640 - freeKb) * 64);
    state.blocks.push_back(Block{first, static_cast<uint16_t>(kConventionalEnd - first), false});
  }
}

}  // namespace platform::dos
