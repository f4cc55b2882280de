// The magazine's archive readers on a damaged archive. The input is a program file's archive
// and the keys a reader presses:
//
//   byte 0       bit 0 clear: a menu session; set: the sound effects are loaded and played
//   byte 1       how many key bytes follow (modulo 64); each picks one of KeyFeeder::kKeys
//   the rest     the archive from its first byte, zeros after it, the trailer at its end
//
// A menu session reads the root menu's record from the archive's start (a record the menus
// cannot use ends the program) and runs the real menus on it: item 1 opens by itself as it
// does at start-up, then the keys move about, open items, type into forms, the quiz and the
// password prompt, and leave; after the script, keys that leave whatever waits. So every item
// type is read with whatever counts, offsets, sizes and types its record holds: screens and
// items of any size, a sectioned article's last byte and its section table, the vote and quiz
// headers, stored passwords, the menus behind them and the pictures flashed before items.
// The sound effects read the sample area at kFuzzSampleArea, with its scrambled lengths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display_driver.h"
#include "display/mouse_support.h"
#include "display/picture_modes.h"
#include "fuzz_machine.h"
#include "platform/dos.h"
#include "reader/article_viewer.h"
#include "shell/archive.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "sound/sound_effects.h"
#include "sound/sound_mixer.h"
#include "sound/tune_player.h"

using namespace skarnvale;

// A program item is written out as the magazine does, but the fuzzed bytes are never started:
// the link sends the platform's Exec here.
extern "C" int __wrap__ZN8platform3dos4ExecERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    const std::string&) {
  return -1;
}

namespace {

constexpr size_t kMaxKeys = 64;

// The start-up steps of the program that the readers rely on, without the intro and the
// pictures.
void StartUp() {
  ReadVideoPorts();
  InitSoundDriver();
  InitSoundEffects();
  platform::dos::OpenPrinter();
  InitArticleReader();
  ResetDisplayDriver();
  WorkBufferSegment = platform::dos::AllocateMemory(kWorkBufferBytes / 16);
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  InstallFarewellStep();
  InstallMusicTimer();
  HookHandlers();
  OpenProgramFile();
  if (!AllocateXmsBlock()) EndProgram(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool sounds = (data[0] & 1) != 0;
  const size_t keys = std::min<size_t>(data[1] % kMaxKeys, size - 2);
  const std::vector<uint8_t> script(data + 2, data + 2 + keys);
  fuzz::WriteProgramFile(data + 2 + keys, size - 2 - keys);

  fuzz::BootMachine();
  fuzz::KeyFeeder feeder;
  try {
    StartUp();
    if (sounds) {
      SoundInit();
      for (int effect = 1; effect <= kSoundEffects; ++effect) PlaySoundEffect(effect);
      platform::Delay(300);
    } else {
      SetTextMode();
      ResetTextScreen();
      InitMouse();
      AutoOpenFirst = true;
      feeder.Start(script);
      RunMenu(ReadMenuRecord(int64_t{ArchiveBase}), false);
    }
    EndProgram(0);
  } catch (const test::Ended&) {
  }
  CloseProgramFile();
  return 0;
}
