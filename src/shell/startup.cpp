/*
 * Starts and ends the program. RunProgram initialises the drivers, then StartUpSetUp reads the
 * command line, checks for VGA, allocates the work buffer, heads the exit chain with FarewellStep
 * and hooks the timer and keyboard interrupts. MainSequence then runs the issue from the title
 * picture through the root menu to the closing picture. Ends after start-up go through
 * EndProgram's Halt and so reach FarewellStep, which frees the buffer, prints the farewell and
 * ExitMessage and restores the keyboard vector. The handlers share TickCount, Paused and KeyHeld
 * with the rest of the program.
 */
#include "shell/startup.h"

#include <cstring>

#include "display/closing_effect.h"
#include "display/display_driver.h"
#include "display/intro_effect.h"
#include "display/mouse_support.h"
#include "display/picture_modes.h"
#include "display/text_fonts.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/xms.h"
#include "reader/article_viewer.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "shell/menus.h"
#include "shell/pictures.h"
#include "shell/random.h"
#include "sound/music_control.h"
#include "sound/settings_record.h"
#include "sound/sound_effects.h"
#include "sound/sound_mixer.h"
#include "sound/tune_player.h"

namespace skarnvale {

// Zero while no work buffer is held; FarewellStep frees the buffer only when this is non-zero.
uint16_t WorkBufferSegment = 0;
uint8_t* WorkBuffer = nullptr;
std::string ExitMessage;
bool SuppressFarewell = false;
int16_t ResolutionPreference = 1;
volatile uint16_t TickCount = 0;
volatile bool Paused = false;
volatile uint8_t KeyHeld[kHeldKeyCount] = {};

namespace {

constexpr uint16_t kTickWrap = 24576;
constexpr const char* kContactAddress = "editors@skarnvale.example";

// The vectors in force before hooking; each handler calls its saved one, so the earlier handling
// still runs.
platform::InterruptHandler savedKeyboardVector = nullptr;
platform::InterruptHandler savedTimerVector = nullptr;
platform::dos::ExitStep savedExitChain = nullptr;

// Progress through the Pause key's bytes E1h 1Dh 45h E1h 9Dh C5h.
struct PauseDetector {
  // Set in order as the sequence's bytes arrive; all are cleared together only when the final C5h
  // completes it.
  bool firstE1, got1D, got45, secondE1, got9D;
};
volatile PauseDetector pause{};

// The help text's banner: three framed cells, their borders broken here and there by hyphens.
const char* const kHelpText[] = {
    "\xC4\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xBF\xC4\xC4\xC4\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xBF\xC4\xC4\xC4\xC4\xC4\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xBF",
    " Skarnvale \xB3 commandline \xB3 configuration \xB3",
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xC4\xC4\xD9\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xD9\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xC4\xC4\xC4\xD9",
    "  /320  - use 320x240 resolution",
    "  /800  - use 800x600 resolution",
    "  /1024 - use 1024x768 resolution",
    "  /1280 - use 1280x1024 resolution",
};

// The command line is read before the VGA check, so /? prints its help on any display. The work
// buffer is asked for in 16-byte paragraphs: 65536 / 16 = 4096.
void StartUpSetUp(int argc, char** argv) {
  ExitMessage.clear();
  platform::dos::SetCtrlBreakChecking(false);
  ParseCommandLine(argc, argv);
  if (!IsVgaPresent()) {
    platform::dos::StdoutLine("VGA Required");
    platform::dos::Halt(1);
  }
  WorkBufferSegment = platform::dos::AllocateMemory(kWorkBufferBytes / 16);
  if (WorkBufferSegment == 0) {
    platform::dos::StdoutLine("Out of memory");
    platform::dos::Halt(1);
  }
  WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
  Randomize();
  // Must come before HookHandlers: InstallFarewellStep saves the keyboard vector that HookHandlers
  // then replaces.
  InstallFarewellStep();
  InstallMusicTimer();
  HookHandlers();
  // Fade whatever the DOS screen showed to black.
  BuildTextPalette();
  FadeLevel = 64;
  FadeStep = -2;
  // Waits until the level has come down to 2, throwing away keys typed meanwhile.
  while (FadeLevel != 2) {
    ApplyFadeLevel(FadeLevel);
    DiscardKeys();
  }
}

// The extended memory the article reader needs; without it the program cannot run.
void CheckExtendedMemory() {
  SetTextMode();
  if (!platform::xms::Present()) {
    ExitMessage = "This program requires XMS.";
    EndProgram(1);
  }
  uint16_t freeKb = platform::xms::TotalFreeKb();
  // With freeKb 200 short of kXmsBlockKb, for example, the message asks for 200k more.
  if (freeKb < kXmsBlockKb) {
    ExitMessage = "This program requires " + std::to_string(kXmsBlockKb - freeKb) + "k more XMS.";
    EndProgram(1);
  }
  if (!AllocateXmsBlock()) {
    ExitMessage = "This program requires XMS.";
    EndProgram(1);
  }
}

[[noreturn]] void MainSequence() {
  OpenProgramFile();
  CheckExtendedMemory();
  SoundInit();
  LoadSettings();
  PlayTrack(255);  // the saved track
  PlaySoundEffect(7);
  IntroEffect();
  ShowPictureAndWait(LayoutOffsets[kLayoutTitlePicture]);
  SetTextMode();
  ResetTextScreen();
  InitMouse();
  uint8_t root[kMenuRecordSize];
  std::memcpy(root, kRootMenuRecord, kMenuRecordSize);
  RunMenu(DecodeMenuRecord(root), false);
  // The closing effect runs only when the closing picture's mode is available; otherwise the
  // program goes straight back to text mode.
  if (ShowPicture(LayoutOffsets[kLayoutClosingPicture])) {
    PlaySoundEffect(3);
    ClosingEffect();
  }
  SetTextMode();
  DiscardKeys();
  EndProgram(0);
}

}  // namespace

// Options start with '-' or '/' and are upper-cased; a lone prefix or any other argument is
// skipped. "/?" prints the help and halts with 0; of several resolution options the last wins, so
// "/320 -1024" leaves 1024.
void ParseCommandLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() <= 1 || (arg[0] != '-' && arg[0] != '/')) continue;
    std::string option = arg.substr(1);
    for (char& c : option) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (option == "?") {
      for (const char* line : kHelpText) platform::dos::StdoutLine(line);
      platform::dos::Halt(0);
    }
    if (option == "320" || option == "800" || option == "1024" || option == "1280") {
      ResolutionPreference = static_cast<int16_t>(std::stoi(option));
    }
  }
}

void InstallFarewellStep() {
  savedKeyboardVector = platform::GetVector(0x09);
  savedExitChain = platform::dos::GetExitProc();
  platform::dos::SetExitProc(FarewellStep);
}

// KeyHeld is cleared before the keyboard handler goes in, so no flag starts out set.
void HookHandlers() {
  savedTimerVector = platform::GetVector(0x08);
  platform::SetVector(0x08, TickHandler);
  for (auto& held : KeyHeld) held = 0;
  platform::SetVector(0x09, KeyboardHandler);
}

// The fade tick runs even while paused; only TickCount stops. The previous timer handler is
// chained to on every tick.
void TickHandler() {
  FadeTick();
  if (!Paused) TickCount = static_cast<uint16_t>((TickCount + 1) % kTickWrap);
  savedTimerVector();
}

void KeyboardHandler() {
  uint8_t byte = platform::In8(0x60);
  uint8_t k = byte & 0x7F;
  bool make = (byte & 0x80) == 0;
  static constexpr uint8_t kHeldScans[kHeldKeyCount] = {0x39, 0x47, 0x48, 0x49, 0x4B,
                                                         0x4D, 0x4F, 0x50, 0x51};
  for (int i = 0; i < kHeldKeyCount; ++i) {
    if (k == kHeldScans[i]) KeyHeld[i] = make ? 1 : 0;
  }
  // The Pause key: E1h 1Dh 45h E1h 9Dh C5h.
  if (byte == 0xE1) {
    if (pause.firstE1) {
      pause.secondE1 = true;
    } else {
      pause.firstE1 = true;
    }
  } else if (byte == 0x1D && pause.firstE1) {
    pause.got1D = true;
  } else if (byte == 0x45 && pause.got1D) {
    pause.got45 = true;
  } else if (byte == 0x9D && pause.secondE1) {
    pause.got9D = true;
  } else if (byte == 0xC5 && pause.got9D) {
    pause.firstE1 = false;
    pause.got1D = false;
    pause.got45 = false;
    pause.secondE1 = false;
    pause.got9D = false;
    Paused = true;
  }
  // A press resumes unless its byte is listed here. Tracing Pause: E1h, 9Dh and C5h have bit 7 set
  // and 1Dh and 45h are listed, so none of the sequence's own bytes undoes the pause it sets.
  static constexpr uint8_t kNotResuming[] = {0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46, 0xE0};
  bool resumes = make;
  for (uint8_t code : kNotResuming) resumes = resumes && byte != code;
  if (resumes) Paused = false;
  savedKeyboardVector();
}

// Takes itself out of the exit chain first so the chain goes on from the saved step; the farewell
// lines precede ExitMessage.
void FarewellStep() {
  platform::dos::SetExitProc(savedExitChain);
  if (WorkBufferSegment != 0) platform::dos::FreeMemory(WorkBufferSegment);
  WorkBufferSegment = 0;
  WorkBuffer = nullptr;
  platform::console::SetTextAttr(0x07);
  SetTextMode();
  if (!SuppressFarewell) {
    platform::dos::StdoutLine("Thank you for your interest in Skarnvale.");
    platform::dos::StdoutLine(std::string("Send comments to ") + kContactAddress + ".");
  }
  if (!ExitMessage.empty()) platform::dos::StdoutLine(ExitMessage);
  platform::SetVector(0x09, savedKeyboardVector);
}

void ResetTextScreen() {
  BuildTextPalette();
  LoadTextFont();
  HideTextCursor();
  SetDisplayStart(0, 0);
}

void DiscardKeys() {
  while (platform::KeyPressed()) platform::ReadKey();
}

void EndProgram(int code) { platform::dos::Halt(code); }

// The 386 check follows StartUpSetUp, so its failure ends through FarewellStep, with the farewell
// printed after the message.
void RunProgram(int argc, char** argv) {
  ReadVideoPorts();
  InitSoundDriver();
  InitSoundEffects();
  platform::dos::OpenPrinter();
  InitArticleReader();
  StartUpSetUp(argc, argv);
  InitEffects();
  if (!platform::ProcessorIs386()) {
    platform::dos::StdoutLine("This program requires at least a 386");
    EndProgram(1);
  }
  MainSequence();
}

}  // namespace skarnvale
