// The printer "LPT1": a file appended to, or a command that each print job is piped to.
//
// The printer spools, so that it never stops the machine: a write hands over what the file or
// the pipe takes at once and keeps the rest, which the spool hands over while the machine
// runs; a job ends after two seconds without printing, its pipe is closed once its last byte
// is out, and its command is collected when it has finished, never waited for. A command
// that stops reading, or never reads, therefore costs memory for its job and nothing else.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace platform::dos {
namespace {

constexpr Time kPrintJobIdle = 2 * kSecond;
// How often the spool hands over waiting bytes and looks for finished commands.
constexpr Time kSpoolInterval = 10 * kMillisecond;
// At the program's end, the time (real, the machine has stopped) that print commands get to
// take the rest of their jobs and finish.
constexpr std::chrono::milliseconds kExitGrace{500};
constexpr std::chrono::milliseconds kExitPoll{5};

constexpr int kDeviceWriteFault = 160;
constexpr int kFileNotOpen = 103;

struct PrintJob {
  int fd = -1;          // the file or the pipe's writing end, non-blocking
  pid_t pid = -1;       // the command reading the pipe, until it is collected
  std::string pending;  // bytes the file or the pipe has not taken yet
  bool failed = false;  // it took no more bytes: the file failed or the command is gone
};

struct Printer {
  bool open = false;
  PrintJob job;                 // the job being written
  std::vector<PrintJob> ended;  // ended jobs: their last bytes, then their commands
  EventSlot jobEnd = -1;
  EventSlot spool = -1;
};

Printer printer;

// Hands over as much of the pending bytes as the file or the pipe takes now. False when it
// takes none at all any more (the pending bytes are then dropped).
bool HandOver(PrintJob& job) {
  size_t done = 0;
  while (done < job.pending.size()) {
    ssize_t n = ::write(job.fd, job.pending.data() + done, job.pending.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      break;  // full: the rest waits for the spool
    } else {
      job.pending.clear();
      job.failed = true;
      return false;
    }
  }
  job.pending.erase(0, done);
  return true;
}

void CloseFile(PrintJob& job) {
  if (job.fd < 0) return;
  ::close(job.fd);
  job.fd = -1;
  if (job.pid <= 0 && !job.failed) TellFileDone(Config().printer, FileDone::kPrint);
}

// Collects the command if it has finished.
void Collect(PrintJob& job) {
  if (job.pid <= 0) return;
  int status = 0;
  pid_t done = ::waitpid(job.pid, &status, WNOHANG);
  if (done == job.pid || (done < 0 && errno != EINTR)) job.pid = -1;
}

// One pass of the spool: hands over what it can, closes ended jobs whose bytes are all out,
// collects their commands. True while anything is left to do.
bool SpoolPass() {
  if (printer.job.fd >= 0 && !printer.job.pending.empty()) HandOver(printer.job);
  for (PrintJob& job : printer.ended) {
    if (job.fd >= 0 && (!HandOver(job) || job.pending.empty())) CloseFile(job);
    if (job.fd < 0) Collect(job);
  }
  std::erase_if(printer.ended, [](const PrintJob& job) { return job.fd < 0 && job.pid <= 0; });
  return !printer.job.pending.empty() || !printer.ended.empty();
}

void RunSpool() {
  if (SpoolPass()) ArmEvent(printer.spool, Now() + kSpoolInterval);
}

void WakeSpool() {
  if (!EventArmed(printer.spool)) ArmEvent(printer.spool, Now() + kSpoolInterval);
}

// The job ends: nothing more is written to it. Its pipe closes once its bytes are out.
void EndPrintJob() {
  DisarmEvent(printer.jobEnd);
  if (printer.job.fd < 0 && printer.job.pid <= 0) return;
  printer.ended.push_back(std::move(printer.job));
  printer.job = PrintJob{};
  if (SpoolPass()) WakeSpool();
}

// Opens where LPT1 goes: the configured file, appended to, or a pipe to "|command".
bool StartPrintJob() {
  const std::string& target = Config().printer;
  PrintJob& job = printer.job;
  if (target.empty()) return false;
  // A command (or a FIFO's reader) that fails or stops reading must give a write error, not
  // end the program.
  std::signal(SIGPIPE, SIG_IGN);
  if (target[0] != '|') {
    // Non-blocking, so that a FIFO or a device that takes nothing never stops the machine.
    job.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    return job.fd >= 0;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  std::string command = target.substr(1);
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  char* argv[] = {sh, dashC, command.data(), nullptr};
  int error = Spawn(job.pid, sh, argv, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (error != 0 || ::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
    ::close(ends[1]);
    if (error == 0) printer.ended.push_back(PrintJob{-1, job.pid, {}, true});
    job = PrintJob{};
    return false;
  }
  job.fd = ends[1];
  return true;
}

}  // namespace

bool OpenPrinter() {
  Service();
  printer.open = true;
  SetResult(0);
  return true;
}

bool PrinterWrite(std::string_view text) {
  Service();
  if (!printer.open) {
    SetResult(kFileNotOpen);
    return false;
  }
  // A job that failed while the spool handed its bytes over reports it at its next write.
  PrintJob& job = printer.job;
  bool ok = !job.failed && (job.fd >= 0 || StartPrintJob());
  if (ok) {
    job.pending.append(text);
    ok = HandOver(job);
  }
  if (!ok) {
    EndPrintJob();  // the next write tries again with a new job
    SetResult(kDeviceWriteFault);
    return false;
  }
  if (!job.pending.empty()) WakeSpool();
  ArmEvent(printer.jobEnd, Now() + kPrintJobIdle);
  SetResult(0);
  return true;
}

bool PrinterWriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return PrinterWrite(line);
}

void ResetPrinter() {
  // The machine's events are already cleared: nothing here may touch them.
  CloseFile(printer.job);
  for (PrintJob& job : printer.ended) CloseFile(job);
  printer = Printer{};
  printer.jobEnd = RegisterEvent("printer job end", [] { EndPrintJob(); });
  printer.spool = RegisterEvent("printer spool", [] { RunSpool(); });
}

void FinishPrinting() {
  if (printer.jobEnd < 0) return;  // no machine yet
  EndPrintJob();
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  while (SpoolPass() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kExitPoll);
  }
  // Whatever is still at work is left to finish on its own; its pipe closes here, and bytes
  // it has not taken by now are not printed.
  for (PrintJob& job : printer.ended) CloseFile(job);
  printer.ended.clear();
}

}  // namespace platform::dos
