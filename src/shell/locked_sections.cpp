#include "shell/locked_sections.h"

#include <string>

#include "display/display_driver.h"
#include "game/maze_game.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shell/archive.h"
#include "shell/keys.h"
#include "shell/menus.h"
#include "shell/pictures.h"
#include "shell/startup.h"

namespace skarnvale {
namespace {

namespace console = platform::console;

constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kFrame = 0x08;
constexpr int kBoxColumn = 27;
constexpr int kBoxInside = 26;  // the field's blank cells between the box's two sides

void WriteAt(int column, int row, const std::string& text) {
  console::GotoXY(column, row);
  console::Write(text);
}

// The prompt's screen: the title, the single-line box of the field and the hint.
void DrawPrompt() {
  console::SetTextAttr(kNormal);
  console::ClrScr();
  ShowTextCursor();
  WriteAt(34, 11, "Enter Password");
  const std::string line(kBoxInside, '\xC4');
  console::SetTextAttr(kFrame);
  WriteAt(kBoxColumn, 12, '\xDA' + line + '\xBF');
  WriteAt(kBoxColumn, 13, "\xB3");
  console::SetTextAttr(kNormal);
  console::Write(std::string(kBoxInside, ' '));
  console::SetTextAttr(kFrame);
  console::Write("\xB3");
  WriteAt(kBoxColumn, 14, '\xC0' + line + '\xD9');
  console::SetTextAttr(kNormal);
  WriteAt(21, 15, "( Hint : Beat 1 Level of Super Pacman )");
}

void EraseTyped(std::string& typed) {
  for (size_t n = typed.size(); n > 0; --n) console::Write("\b \b");
  typed.clear();
}

}  // namespace

bool PasswordPrompt(int32_t offset, int32_t size) {
  std::string stored = ReadArchiveString(offset, size);
  if (stored.size() > kPasswordLength) stored.resize(kPasswordLength);
  DrawPrompt();
  BuildTextPalette();
  std::string typed;
  console::GotoXY(29, 13);
  FadeStep = 2;  // the prompt fades in from the black the menu left

  uint8_t lastApplied = 0;  // no level yet: the first pass applies the current one
  for (;;) {
    if (FadeLevel != lastApplied) {
      lastApplied = FadeLevel;
      ApplyFadeLevel(lastApplied);
    }
    if (!platform::KeyPressed()) {
      platform::Idle();
      continue;
    }
    const uint8_t key = UpperCase(platform::ReadKey());
    if (key == 0) {
      platform::ReadKey();  // an extended key does nothing here
    } else if (key == kKeyEnter) {
      break;
    } else if (key == kKeyBackspace) {
      if (!typed.empty()) {
        console::Write("\b \b");
        typed.pop_back();
      }
    } else if (key == kKeyEsc) {
      if (typed.empty()) break;  // a second Esc leaves, as Enter on nothing would
      EraseTyped(typed);
    } else if (key >= 32 && typed.size() < kPasswordLength) {
      const char c = static_cast<char>(key);
      console::Write(std::string(1, c));
      typed.push_back(c);
    }
  }

  DiscardKeys();
  FadeStep = -2;
  while (FadeStep != 0) ApplyFadeLevel(FadeLevel);
  HideTextCursor();
  return typed == stored;
}

void OpenLockedSection(const MenuRecord& record, int item) {
  const auto i = static_cast<size_t>(item);
  if (!PasswordPrompt(record.ItemOffset[i], record.ItemSize[i])) return;
  // The section's picture shows only now, once the password is right. A section without one
  // goes straight on: offset 0 is the archive's first item, never a picture.
  if (record.ItemPicture[i] != 0) FlashPicture(record.ItemPicture[i]);
  SetTextMode();
  ResetTextScreen();
  BlankPalette();
  // The section's record lies right after the stored password.
  MenuRecord section =
      ReadMenuRecord(int64_t{ArchiveBase} + record.ItemOffset[i] + record.ItemSize[i]);
  RunMenu(section, true);
}

void OpenGame(const MenuRecord& record, int item) {
  const auto i = static_cast<size_t>(item);
  const std::string stored = ReadArchiveString(record.ItemOffset[i], record.ItemSize[i]);
  RunMazeGame("The password is", '"' + stored + '"');
  ResetTextScreen();
}

}  // namespace skarnvale
