/*
 * Builds a program file image of kDisplayArchiveLength zero bytes, with the intro picture copied
 * in at kIntroPictureOffset and kArchiveTrailer filling the last bytes. It also boots a machine
 * that runs that file with the magazine's display state, timer and handlers. StartMagazine writes
 * the file, boots, and sets FadeLevel and the WorkBuffer before OpenProgramFile. It installs the
 * farewell step before clearing the exit procedure, and programs the timer before HookHandlers and
 * InitEffects. StopMagazine closes the file and removes the terminate handler.
 */
#include "test_issue.h"

#include <fstream>

#include "display/display_driver.h"
#include "display/intro_effect.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "shell/archive.h"
#include "shell/archive_format.h"
#include "shell/startup.h"

namespace skarnvale::test {
std::vector<uint8_t> ProgramFileWith(const std::vector<uint8_t>& introPicture) {
  std::vector<uint8_t> archive(kDisplayArchiveLength, 0);
  // The picture must end before the trailer starts, because std::copy writes past the offset
  // without checking the length.
  std::copy(introPicture.begin(), introPicture.end(), archive.begin() + kIntroPictureOffset);
  std::copy(std::begin(kArchiveTrailer), std::end(kArchiveTrailer),
            archive.end() - static_cast<long>(sizeof kArchiveTrailer));
  return archive;
}

void StartMagazine(const std::string& path, const std::vector<uint8_t>& programFile) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(programFile.data()),
             static_cast<long>(programFile.size()));
  platform::MachineConfig cfg;
  cfg.programPath = path;
  platform::Boot(cfg, nullptr);
  platform::SetTerminateHandler(ThrowEnded);
  ResetDisplayDriver();
  FadeLevel = 2;  // as the start-up fade leaves it
  WorkBufferSegment = platform::dos::AllocateMemory(4096);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  OpenProgramFile();
  InstallFarewellStep();                // saves the keyboard vector the handler chains to
  platform::dos::SetExitProc(nullptr);  // an end of the program needs no farewell here
  // The tune player's 50 Hz: divisor 23861.
  platform::Out8(0x43, 0x36);
  platform::Out8(0x40, 0x35);
  platform::Out8(0x40, 0x5D);
  // The tick count and pause flag are reset after the timer is reprogrammed and before the
  // handlers are hooked.
  TickCount = 0;
  Paused = false;
  HookHandlers();
  InitEffects();
}

void StopMagazine() {
  CloseProgramFile();
  platform::SetTerminateHandler(nullptr);
}

}  // namespace skarnvale::test
