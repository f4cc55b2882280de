/*
 * Tests PasswordPrompt by pressing keys from timed platform events while it waits, recording a
 * Look of the screen, cursor and fade before each key. The fixture writes an archive with
 * passwords stored at kLamp, kLong and kLonger, boots with it, opens the program file, programs
 * the timer and hooks the handlers before any prompt. Prompt drops leftover keys, starts the
 * KeyScript, then calls PasswordPrompt with the stored password's offset and size; its result says
 * whether the typed text matched.
 */
#include "shell/locked_sections.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/ended.h"
#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "shell/archive.h"
#include "shell/startup.h"
#include "shell/test_archive.h"

namespace skarnvale {
namespace {

// The cursor shapes the prompt is expected to show while typing and to leave behind.
constexpr uint16_t kCursorUnderline = 0x0D0E;
constexpr uint16_t kCursorHidden = 0x2000;

// What the reader sees when a key is about to be pressed.
struct Look {
  std::vector<uint8_t> screen;  // 80x25 cells
  uint16_t cursorShape = 0;
  uint8_t cursorRow = 0, cursorColumn = 0;  // 0-based, as the BIOS keeps them
  uint8_t fadeLevel = 0;

  std::string Text(int column, int row, int n) const {  // 1-based, as on the screen
    // Each cell is a character byte followed by an attribute byte; column 34, row 11 reads byte
    // ((10 * 80) + 33) * 2 = 1666.
    std::string s;
    for (int c = column; c < column + n; ++c)
      s += static_cast<char>(screen[((row - 1) * 80 + c - 1) * 2]);
    return s;
  }
  uint8_t Attr(int column, int row) const { return screen[((row - 1) * 80 + column - 1) * 2 + 1]; }
};

Look LookNow() {
  Look look;
  // 4000 bytes are the 80 by 25 cells at 2 bytes each.
  look.screen.assign(platform::TextMemory(), platform::TextMemory() + 4000);
  look.cursorShape = platform::BiosCursorShape();
  platform::BiosGetCursorPosition(look.cursorRow, look.cursorColumn);
  look.fadeLevel = FadeLevel;
  return look;
}

// Presses keys by name 200 ms apart while the prompt waits ("A" types a small a; a name
// starting with '^' is pressed with Shift), looking at the screen before each and once more
// 200 ms after the last. Then, every 5 s, it presses Enter, so that every prompt ends.
class KeyScript {
 public:
  void Start(std::vector<std::string> keys) {
    keys_ = std::move(keys);
    next_ = 0;
    looks_.clear();
    // The event is registered once per KeyScript, and later Starts only rearm it; the lambda holds
    // this, so the script must outlive the event, as the fixture member does.
    if (slot_ < 0) slot_ = platform::RegisterEvent("key script", [this] { Fire(); });
    platform::ArmEvent(slot_, platform::Now() + kGap);
  }
  const std::vector<Look>& looks() const { return looks_; }

 private:
  static constexpr platform::Time kGap = 200 * platform::kMillisecond;

  // With n keys, calls 1 to n each record a Look and press a key 200 ms apart; call n + 1 records
  // the final Look without pressing and waits 5 s; every later call presses Enter every 5 s. So n
  // keys give n + 1 Looks.
  void Fire() {
    std::string name = "Enter";
    platform::Time gap = kGap;
    if (next_ < keys_.size()) {
      name = keys_[next_++];
      looks_.push_back(LookNow());
    } else {
      gap = 5 * platform::kSecond;
      if (next_++ == keys_.size()) {
        looks_.push_back(LookNow());
        platform::ArmEvent(slot_, platform::Now() + gap);
        return;
      }
    }
    // The size check makes a lone "^" an ordinary key name.
    const bool shifted = name.size() > 1 && name[0] == '^';
    platform::PcKey shift, key;
    platform::KeyFromName("LShift", shift);
    ASSERT_TRUE(platform::KeyFromName(shifted ? name.substr(1) : name, key)) << name;
    // Shift goes down before the key and comes up after it, as a real typist would press them.
    if (shifted) platform::KeyEvent(shift, true);
    platform::KeyEvent(key, true);
    platform::KeyEvent(key, false);
    if (shifted) platform::KeyEvent(shift, false);
    platform::ArmEvent(slot_, platform::Now() + gap);
  }

  std::vector<std::string> keys_;
  size_t next_ = 0;
  std::vector<Look> looks_;
  platform::EventSlot slot_ = -1;
};

// The keys that type `text`: letters as small letters, "^X" a capital.
std::vector<std::string> Typed(const std::string& text) {
  std::vector<std::string> keys;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') {
      keys.push_back(std::string("^") + c);
    } else {
      // Small letters become the plain key names, so Typed("ab") gives A and B, and Typed("Q")
      // gives ^Q; other characters pass unchanged.
      keys.emplace_back(1, static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
  }
  return keys;
}

// Takes the left list by value, so each + builds a new list and leaves both operands as they were.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string k24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
// Archive offsets; nothing is written at kEmpty, which is always prompted with size 0.
constexpr int32_t kLamp = 16, kLong = 64, kLonger = 128, kEmpty = 256;

std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

class PasswordPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The items do not overlap: LAMP ends at 20, the 24 letters at 88 and the 30 characters at
    // 158.
    WriteProgramFile(
        path_, 32, {{kLamp, Bytes("LAMP")}, {kLong, Bytes(k24)}, {kLonger, Bytes(k24 + "YZ0123")}});
    platform::MachineConfig cfg;
    cfg.programPath = path_;
    platform::Boot(cfg, nullptr);
    platform::SetTerminateHandler(test::ThrowEnded);
    ResetDisplayDriver();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    OpenProgramFile();
    InstallFarewellStep();  // keeps the keyboard vector that the keyboard handler chains to
    platform::dos::SetExitProc(nullptr);
    platform::Out8(0x43, 0x36);  // the tune player's 50 Hz
    platform::Out8(0x40, 0x35);
    platform::Out8(0x40, 0x5D);
    HookHandlers();
    FadeLevel = 2;  // the menu left the screen black
  }
  void TearDown() override {
    CloseProgramFile();
    platform::SetTerminateHandler(nullptr);
    std::remove(path_.c_str());
  }

  bool Prompt(int32_t offset, int32_t size, std::vector<std::string> keys) {
    DiscardKeys();  // typed while the last prompt faded out
    script_.Start(std::move(keys));
    // The script presses Enter every 5 s after its keys, so this call always returns.
    return PasswordPrompt(offset, size);
  }

  KeyScript script_;
  std::string path_ = "/tmp/locked-sections-test-" + std::to_string(getpid());
};

TEST_F(PasswordPromptTest, DrawsThePromptAndFadesItInAndOut) {
  EXPECT_TRUE(Prompt(kLamp, 4, Typed("lamp") + std::vector<std::string>{"Enter"}));
  const Look& first = script_.looks().front();
  EXPECT_EQ(first.Text(34, 11, 14), "Enter Password");
  EXPECT_EQ(first.Attr(34, 11), 0x07);
  EXPECT_EQ(first.Text(27, 12, 28), "\xDA" + std::string(26, '\xC4') + "\xBF");
  EXPECT_EQ(first.Text(27, 13, 28), "\xB3" + std::string(26, ' ') + "\xB3");
  EXPECT_EQ(first.Text(27, 14, 28), "\xC0" + std::string(26, '\xC4') + "\xD9");
  for (int column : {27, 40, 54}) EXPECT_EQ(first.Attr(column, 12), 0x08) << column;
  EXPECT_EQ(first.Attr(27, 13), 0x08);
  EXPECT_EQ(first.Attr(28, 13), 0x07);
  EXPECT_EQ(first.Attr(53, 13), 0x07);
  EXPECT_EQ(first.Attr(54, 13), 0x08);
  EXPECT_EQ(first.Text(21, 15, 39), "( Hint : Beat 1 Level of Super Pacman )");
  EXPECT_EQ(first.Attr(21, 15), 0x07);
  EXPECT_EQ(first.Text(1, 1, 80), std::string(80, ' '));  // the menu is cleared away
  EXPECT_EQ(first.cursorShape, kCursorUnderline);
  EXPECT_EQ(first.cursorRow, 12);  // column 29, row 13
  EXPECT_EQ(first.cursorColumn, 28);
  EXPECT_GT(first.fadeLevel, 2);  // fading in from black

  // The typed text shows in capitals; the cursor follows it.
  const Look& typed = script_.looks()[4];  // before Enter
  EXPECT_EQ(typed.Text(29, 13, 5), "LAMP ");
  // Zero-based 32 is screen column 33, just past LAMP in columns 29 to 32.
  EXPECT_EQ(typed.cursorColumn, 32);
  EXPECT_EQ(typed.fadeLevel, 64);

  EXPECT_EQ(FadeLevel, 2);  // faded out before returning
  EXPECT_EQ(FadeStep, 0);
  EXPECT_EQ(platform::BiosCursorShape(), kCursorHidden);
  EXPECT_FALSE(platform::KeyPressed());
}

TEST_F(PasswordPromptTest, ComparesWhatWasTypedWithTheStoredPassword) {
  using Keys = std::vector<std::string>;
  const struct {
    const char* what;
    int32_t offset, size;
    Keys keys;
    bool opens;
  } cases[] = {
      {"typed in small letters", kLamp, 4, Typed("lamp") + Keys{"Enter"}, true},
      {"typed in capitals", kLamp, 4, Typed("LAMP") + Keys{"Enter"}, true},
      {"too short", kLamp, 4, Typed("lam") + Keys{"Enter"}, false},
      {"too long", kLamp, 4, Typed("lamps") + Keys{"Enter"}, false},
      {"Enter on nothing", kLamp, 4, Keys{"Enter"}, false},
      {"Enter on nothing, nothing stored", kEmpty, 0, Keys{"Enter"}, true},
      {"Backspace takes back the last", kLamp, 4,
       Typed("lamx") + Keys{"Backspace"} + Typed("p") + Keys{"Enter"}, true},
      {"Backspace on nothing does nothing", kLamp, 4,
       Keys{"Backspace"} + Typed("lamp") + Keys{"Enter"}, true},
      {"Esc clears what was typed", kLamp, 4,
       Typed("lxq") + Keys{"Esc"} + Typed("lamp") + Keys{"Enter"}, true},
      {"a second Esc leaves", kLamp, 4,
       Typed("lamp") + Keys{"Esc", "Esc"} + Typed("lamp") + Keys{"Enter"}, false},
      {"Esc on nothing leaves", kEmpty, 0, Keys{"Esc"}, true},
      {"extended keys do nothing", kLamp, 4,
       Typed("la") + Keys{"Left", "F1", "Del"} + Typed("mp") + Keys{"Enter"}, true},
      {"24 characters", kLong, 24, Typed(k24) + Keys{"Enter"}, true},
      {"a 25th is ignored", kLong, 24, Typed(k24 + "Y") + Keys{"Enter"}, true},
      {"Backspace then works on the 24th", kLong, 24,
       Typed(k24 + "Y") + Keys{"Backspace"} + Typed("Q") + Keys{"Enter"}, false},
      {"and it can be typed again", kLong, 24,
       Typed(k24 + "Y") + Keys{"Backspace"} + Typed("X") + Keys{"Enter"}, true},
      {"a longer stored password counts to 24", kLonger, 30, Typed(k24) + Keys{"Enter"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Prompt(c.offset, c.size, c.keys), c.opens) << c.what;
  }
}

TEST_F(PasswordPromptTest, EditingShowsOnTheField) {
  using Keys = std::vector<std::string>;
  // The 31 keys are 26 letters, two Backspaces, two letters and Esc, which give 32 Looks.
  Prompt(kLong, 24, Typed(k24 + "YZ") + Keys{"Backspace", "Backspace"} + Typed("ab") + Keys{"Esc"});
  const std::vector<Look>& looks = script_.looks();
  ASSERT_GE(looks.size(), 32u);  // a look before each key, and before the closing Enter
  // Look 25 comes before Z, after Y was dropped: a space at column 28, the 24 letters in 29 to 52,
  // a space at 53 and the border at 54.
  EXPECT_EQ(looks[25].Text(28, 13, 27), " " + k24 + " \xB3");  // the 25th is not shown
  EXPECT_EQ(looks[25].Attr(54, 13), 0x08);
  // Look 28 comes before the a: two Backspaces removed X and W, leaving 22 letters.
  EXPECT_EQ(looks[28].Text(29, 13, 24), k24.substr(0, 22) + "  ");
  EXPECT_EQ(looks[30].Text(29, 13, 24), k24.substr(0, 22) + "AB");
  EXPECT_EQ(looks[31].Text(28, 13, 26), std::string(26, ' '));  // Esc erased it all
  EXPECT_EQ(looks[31].cursorColumn, 28);
}

}  // namespace
}  // namespace skarnvale
