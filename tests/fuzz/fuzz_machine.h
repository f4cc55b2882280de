// What the fuzz targets that run the magazine's code share: a booted machine whose end is an
// exception, a folder of their own for the files the magazine writes, the program file with a
// fuzzed archive, and keys pressed while the magazine waits.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ended.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shell/archive_format.h"
#include "sound/tune_player.h"

namespace skarnvale::fuzz {

// The fuzzed archive: the input at its start, zeros after it, the trailer at its end.
constexpr int32_t kFuzzArchiveLength = 256 * 1024;
constexpr int32_t kFuzzSampleArea = 4;
// The bytes that stand for the program in front of the archive.
constexpr size_t kProgramBytes = 64;

// A folder of the target's own (in memory where the machine has /dev/shm), made the current
// directory: the forms save into it and programs are written there. It is removed at exit, so
// the name outlives the statics.
inline const std::string& WorkFolder() {
  static const std::string& folder = *new std::string([] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "skarnvale-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    std::filesystem::current_path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(WorkFolder(), ignored);
    });
    return pattern;
  }());
  return folder;
}

inline std::string ProgramPath() {
  return WorkFolder() + "/skarnvale";
}

// Writes the program file: the program's stand-in, then the archive holding `archive` (cut to
// fit before the trailer).
inline void WriteProgramFile(const uint8_t* archive, size_t size) {
  const size_t room = kFuzzArchiveLength - sizeof kArchiveTrailer;
  if (size > room) size = room;
  const int fd = open(ProgramPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  const std::vector<uint8_t> program(kProgramBytes, 0xCC);
  bool ok = write(fd, program.data(), program.size()) == static_cast<ssize_t>(program.size());
  ok = ok && (size == 0 || write(fd, archive, size) == static_cast<ssize_t>(size));
  const off_t trailer = static_cast<off_t>(kProgramBytes + room);
  ok = ok && pwrite(fd, kArchiveTrailer, sizeof kArchiveTrailer, trailer) ==
                 static_cast<ssize_t>(sizeof kArchiveTrailer);
  close(fd);
  if (!ok) std::abort();
}

// Boots the machine with the program file in the work folder; the end of the program throws
// test::Ended. The tune player's hold on the timer outlives a machine: it is given back first.
inline void BootMachine(bool vesa = true) {
  RemoveMusicTimer();
  platform::MachineConfig cfg;
  cfg.programPath = ProgramPath();
  cfg.vesa = vesa;
  cfg.printer = WorkFolder() + "/LPT1.TXT";
  platform::Boot(cfg, nullptr);
  platform::SetTerminateHandler(test::ThrowEnded);
}

// Presses keys while the magazine waits, as the forms' tests do: one at a time, when the BIOS
// buffer is empty and the display has been still for a while (no scroll step, no palette
// load), so that no key is lost to a fade. The script comes first; then keys that leave
// whatever waits (Esc, F10, Esc, Enter, A, Y, N); after many of those the machine is asked to
// quit, so that a reader that never returns ends its run.
class KeyFeeder {
 public:
  // The keys a script byte stands for.
  static constexpr const char* kKeys[] = {
      "Esc", "Enter", "Up", "Down", "Left",      "Right", "PgUp", "PgDn", "Home", "End",
      "Tab", "Space", "F1", "F10",  "Backspace", "Del",   "A",    "B",    "C",    "D",
      "Y",   "N",     "1",  "2",    "Q",         "S",     "F3",   "F2"};
  static constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

  void Start(std::vector<uint8_t> script) {
    script_ = std::move(script);
    next_ = 0;
    extras_ = 0;
    lastDisplayChange_ = platform::Now();
    deadline_ = platform::Now() + kVirtualLimit;
    slot_ = platform::RegisterEvent("fuzz keys", [this] { Fire(); });
    platform::SetPortRecorder([this](platform::Time when, uint16_t port, uint8_t value) {
      if (port == 0x3D4) crtcIndex_ = value;
      // A palette load, or a move of the display start or its scan line (the viewer writes
      // them on every frame; only a change counts).
      if (port == 0x3C9) lastDisplayChange_ = when;
      if (port == 0x3D5 && (crtcIndex_ == 0x08 || crtcIndex_ == 0x0C || crtcIndex_ == 0x0D) &&
          crtc_[crtcIndex_] != value) {
        crtc_[crtcIndex_] = value;
        lastDisplayChange_ = when;
      }
    });
    platform::ArmEvent(slot_, platform::Now() + kPoll);
  }
  ~KeyFeeder() { platform::SetPortRecorder(nullptr); }

 private:
  static constexpr platform::Time kPoll = 20 * platform::kMillisecond;
  static constexpr platform::Time kStill = 40 * platform::kMillisecond;
  // However it goes, a run ends after this much virtual time.
  static constexpr platform::Time kVirtualLimit = 120 * platform::kSecond;

  void Fire() {
    platform::ArmEvent(slot_, platform::Now() + kPoll);
    if (platform::Now() > deadline_) {
      platform::RequestQuit();
      return;
    }
    if (platform::KeyPressed() || platform::Now() - lastDisplayChange_ < kStill) return;
    const char* name;
    if (next_ < script_.size()) {
      name = kKeys[script_[next_++] % kKeyCount];
    } else {
      static constexpr const char* kEnders[] = {"Esc", "F10", "Esc", "Enter", "A", "Y", "N"};
      if (extras_ > 200) {
        platform::RequestQuit();
        return;
      }
      name = kEnders[static_cast<size_t>(extras_++) % (sizeof kEnders / sizeof kEnders[0])];
    }
    platform::PcKey key;
    platform::KeyFromName(name, key);
    platform::KeyEvent(key, true);
    platform::KeyEvent(key, false);
  }

  std::vector<uint8_t> script_;
  size_t next_ = 0;
  int extras_ = 0;
  platform::Time lastDisplayChange_ = 0;
  platform::Time deadline_ = 0;
  uint8_t crtcIndex_ = 0;
  uint8_t crtc_[256] = {};
  platform::EventSlot slot_ = -1;
};

}  // namespace skarnvale::fuzz
