// What the forms' tests share: a booted machine in a folder of its own (the forms save into the
// current directory), keys typed while a form waits, looks at the page taken just before each
// key, and form screens built from a few lines of text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/ended.h"
#include "display/display_driver.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace skarnvale::test {

// The page, the cursor and the display start while the form waits for a key.
struct Look {
  std::vector<uint8_t> page;
  int cursorColumn = 0, cursorRow = 0;  // page cell, 1-based
  int displayRow = 0, scanLine = 0;

  // `n` characters from page cell (column, row), 1-based.
  std::string Text(int column, int row, int n) const {
    std::string s;
    for (int c = column; c < column + n; ++c) s += static_cast<char>(Char(c, row));
    return s;
  }
  uint8_t Char(int column, int row) const { return page[((row - 1) * 80 + column - 1) * 2]; }
  uint8_t Attr(int column, int row) const { return page[((row - 1) * 80 + column - 1) * 2 + 1]; }
  bool CursorOn(int column, int row) const { return cursorColumn == column && cursorRow == row; }
};

inline Look LookNow() {
  Look look;
  look.page.assign(platform::TextMemory(), platform::TextMemory() + 32000);
  uint8_t row = 0, column = 0;
  platform::BiosGetCursorPosition(row, column);
  look.cursorColumn = column + 1;
  look.cursorRow = row + 1;
  look.displayRow = (platform::CrtcRegister(0x0C) << 8 | platform::CrtcRegister(0x0D)) / 80;
  look.scanLine = platform::CrtcRegister(0x08) & 0x1F;
  return look;
}

// A key of a script: a PC key, pressed with the left shift key when `shift` is set.
struct Key {
  platform::PcKey pc;
  bool shift = false;
};
using Keys = std::vector<Key>;

inline Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Keys by their script names; "S-Tab" is Tab with shift.
inline Keys Press(std::initializer_list<std::string_view> names) {
  Keys keys;
  for (std::string_view name : names) {
    Key key;
    key.shift = name.substr(0, 2) == "S-";
    if (key.shift) name.remove_prefix(2);
    EXPECT_TRUE(platform::KeyFromName(std::string(name), key.pc)) << name;
    keys.push_back(key);
  }
  return keys;
}

inline Keys Repeat(std::string_view name, int n) {
  Keys keys;
  for (int i = 0; i < n; ++i) keys = keys + Press({name});
  return keys;
}

// The keys that type `text`: letters (upper case with shift), digits, blanks and the
// punctuation of a US keyboard that the tests use.
inline Keys Type(std::string_view text) {
  struct Punctuation {
    char c;
    uint8_t scan;
    bool shift;
  };
  static constexpr Punctuation kPunctuation[] = {
      {'.', 0x34, false}, {'/', 0x35, false}, {'\\', 0x2B, false}, {'-', 0x0C, false},
      {':', 0x27, true},  {'!', 0x02, true},  {'#', 0x04, true},   {'$', 0x05, true},
      {'%', 0x06, true},  {'&', 0x08, true},  {'\'', 0x28, false}, {'(', 0x0A, true},
      {')', 0x0B, true},  {'_', 0x0C, true},  {'{', 0x1A, true},   {'}', 0x1B, true},
      {'~', 0x29, true},  {'*', 0x09, true},  {'?', 0x35, true},   {',', 0x33, false},
  };
  Keys keys;
  for (char c : text) {
    Key key;
    if (c == ' ') {
      platform::KeyFromName("Space", key.pc);
    } else if (std::isalnum(static_cast<unsigned char>(c))) {
      platform::KeyFromName(std::string(1, c), key.pc);
      key.shift = c >= 'A' && c <= 'Z';
    } else {
      auto it = std::find_if(std::begin(kPunctuation), std::end(kPunctuation),
                             [c](const Punctuation& p) { return p.c == c; });
      EXPECT_NE(it, std::end(kPunctuation)) << c;
      if (it != std::end(kPunctuation)) key = Key{platform::PcKey{it->scan}, it->shift};
    }
    keys.push_back(key);
  }
  return keys;
}

// Presses the keys one at a time while the form waits: a key goes down only when the BIOS
// buffer is empty and the display has been still for a while (no scroll step, no palette load),
// and a look at the page is taken just before. When the keys run out it goes on with keys
// that end a form from wherever it waits (Esc, F10, Esc, Enter, A, Y) and counts them; after
// many it asks the machine to quit, so that a form that never ends fails its test instead of
// hanging it.
class KeyFeeder {
 public:
  void Start(Keys keys) {
    keys_ = std::move(keys);
    next_ = 0;
    looks_.clear();
    extras_ = 0;
    lastDisplayChange_ = platform::Now();
    if (slot_ < 0) slot_ = platform::RegisterEvent("form keys", [this] { Fire(); });
    platform::SetPortRecorder([this](platform::Time when, uint16_t port, uint8_t) {
      if (port == 0x3C8 || port == 0x3C9 || port == 0x3D4 || port == 0x3D5) {
        lastDisplayChange_ = when;
      }
    });
    platform::ArmEvent(slot_, platform::Now() + kPoll);
  }
  void Stop() {
    platform::SetPortRecorder(nullptr);
    if (slot_ >= 0) platform::DisarmEvent(slot_);
  }
  const std::vector<Look>& looks() const { return looks_; }
  int extras() const { return extras_; }

 private:
  static constexpr platform::Time kPoll = 20 * platform::kMillisecond;
  static constexpr platform::Time kStill = 40 * platform::kMillisecond;

  void Fire() {
    platform::ArmEvent(slot_, platform::Now() + kPoll);
    if (platform::KeyPressed() || platform::Now() - lastDisplayChange_ < kStill) return;
    Key key;
    if (next_ < keys_.size()) {
      key = keys_[next_++];
      looks_.push_back(LookNow());
    } else {
      static const Keys kEnders = Press({"Esc", "F10", "Esc", "Enter", "A", "Y"});
      if (extras_ > 60) {
        platform::RequestQuit();
        return;
      }
      key = kEnders[static_cast<size_t>(extras_++) % kEnders.size()];
    }
    platform::PcKey shift;
    platform::KeyFromName("LShift", shift);
    if (key.shift) platform::KeyEvent(shift, true);
    platform::KeyEvent(key.pc, true);
    platform::KeyEvent(key.pc, false);
    if (key.shift) platform::KeyEvent(shift, false);
  }

  Keys keys_;
  size_t next_ = 0;
  std::vector<Look> looks_;
  int extras_ = 0;
  platform::Time lastDisplayChange_ = 0;
  platform::EventSlot slot_ = -1;  // registered at the first start after the boot
};

// A form screen of `rows` rows of 160 bytes: zero cells unless written.
class FormScreen {
 public:
  explicit FormScreen(int rows) : cells_(static_cast<size_t>(rows) * 160, 0) {}
  FormScreen& Put(int column, int row, std::string_view text, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < text.size(); ++i) {
      uint8_t* cell = &cells_.at(((row - 1) * 80 + column - 1 + i) * 2);
      cell[0] = static_cast<uint8_t>(text[i]);
      cell[1] = attribute;
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return cells_; }
  int rows() const { return static_cast<int>(cells_.size() / 160); }

 private:
  std::vector<uint8_t> cells_;
};

// The machine booted in an empty folder of its own, which is the current directory while the
// test runs.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() /
           ("forms-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter_));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    platform::Boot(platform::MachineConfig{}, nullptr);
    platform::SetTerminateHandler(ThrowEnded);
    ResetDisplayDriver();
    platform::dos::FailFormFileAfter(-1);
  }
  void TearDown() override {
    feeder_.Stop();
    platform::SetTerminateHandler(nullptr);
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Runs `form` while the keys are typed; false when it had to be ended by the machine.
  bool Run(const std::function<void()>& form, Keys keys) {
    feeder_.Start(std::move(keys));
    bool ended = true;
    try {
      form();
    } catch (const Ended&) {
      ended = false;
    }
    feeder_.Stop();
    return ended;
  }
  const std::vector<Look>& looks() const { return feeder_.looks(); }
  // Keys the feeder had to add after the script to end the form.
  int extras() const { return feeder_.extras(); }

  static std::optional<std::string> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteFile(const std::string& name, std::string_view bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  // The names in the current directory.
  static std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::filesystem::path dir_;

 private:
  static inline int counter_ = 0;
  std::filesystem::path previous_;
  KeyFeeder feeder_;
};

}  // namespace skarnvale::test
