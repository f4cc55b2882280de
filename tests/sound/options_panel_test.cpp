/*
 * Drives OptionsPanel end to end on a booted emulated machine and checks what it leaves on the
 * text screen, in the settings globals and in the program file. SetUp writes a throwaway program
 * file whose archive carries a known settings record, boots the machine against it and opens it,
 * so that saving and loading go through real file bytes. Keys are queued before the panel opens,
 * or armed as timed events with At and ClickAt for things that must happen while it runs. Every
 * run ends with Esc or a right click. Cell and Text then read back the characters and attributes
 * it drew.
 */
#include "sound/options_panel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "display/display_driver.h"
#include "display/mouse_support.h"
#include "display/text_fonts.h"
#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/vga.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "shell/startup.h"
#include "sound/music_control.h"
#include "sound/rad_image.h"
#include "sound/settings.h"
#include "sound/settings_record.h"
#include "sound/sound_effects.h"
#include "sound/sound_test.h"
#include "sound/tune_player.h"
#include "common/ended.h"

namespace skarnvale {
namespace {

using test::Ended;
using test::ThrowEnded;

constexpr size_t kProgramBytes = 300;  // stands for the program in front of the archive
// Attribute byte that each cell of the current item's row carries, compared against column 24
// onward of the item rows.
constexpr uint8_t kHighlight = 0x4F;
// Attribute byte of a greyed item, from its number to the end of its value.
constexpr uint8_t kGreyed = 0x08;

// Columns and rows count from 1, and each cell is a character byte followed by an attribute byte
// on an 80-column screen; e.g. Cell(80, 2) is at offset (1 * 80 + 79) * 2 = 318.
const uint8_t* Cell(int column, int row) {
  return platform::TextMemory() + ((row - 1) * 80 + column - 1) * 2;
}
// The characters of columns first..last of a screen row.
std::string Text(int row, int first, int last) {
  std::string text;
  for (int c = first; c <= last; ++c) text += static_cast<char>(Cell(c, row)[0]);
  return text;
}

// Sends both the press and the release of the named key. If the name is unknown, ASSERT_TRUE
// records a failure and returns before any event is sent.
void Press(const std::string& name) {
  platform::PcKey key;
  ASSERT_TRUE(platform::KeyFromName(name, key)) << name;
  platform::KeyEvent(key, true);
  platform::KeyEvent(key, false);
}

class OptionsPanelTest : public ::testing::Test {
 protected:
  // The directory name carries the process id, so test processes running side by side each write
  // their own program file.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("panel-test-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    program_ = (dir_ / "skarnvale").string();
    printer_ = (dir_ / "printer.txt").string();
    // Gives the stored record values that differ from the defaults taken below, so a test can tell
    // a stored record from one that was saved.
    WriteProgram({3, 4, 0, 0, 0, 7, 10});

    platform::MachineConfig cfg;
    cfg.programPath = program_;
    cfg.printer = printer_;
    platform::Boot(cfg, nullptr);
    // A program end then arrives as a thrown Ended, which lets a test catch it and check the exit
    // code.
    platform::SetTerminateHandler(ThrowEnded);
    platform::dos::OpenPrinter();
    WorkBufferSegment = platform::dos::AllocateMemory(4096);
    WorkBuffer = platform::dos::Pointer(WorkBufferSegment, kWorkBufferBytes);
    InstallFarewellStep();
    InstallMusicTimer();
    HookHandlers();
    ResetDisplayDriver();
    ResetMouseSupport();
    InitMouse();
    // Opened after WriteProgram has put the file in place; settings are saved into and loaded from
    // this open file.
    OpenProgramFile();

    // The panel state and settings are globals, so each test starts from item 1, the defaults and
    // no Sound Blaster. start_ is the base that At measures from.
    PanelItem = 1;
    TakeSettings(kSettingsDefault);
    SoundCardReady = false;
    FadeLevel = 2;
    FadeStep = 0;
    start_ = platform::Now();
  }

  // Undoes every global a test may have changed, including a playing tune and a muted master
  // volume, because the next test shares them.
  void TearDown() override {
    StopTune();
    SetMasterVolume(64);
    MusicMuted = false;
    SoundCardReady = false;
    TakeSettings(kSettingsDefault);
    CloseProgramFile();
    platform::SetPortRecorder(nullptr);
    platform::SetTerminateHandler(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // The program file: the program's bytes, then an archive laid out as the compiled-in
  // layout offsets say, with `record` as its settings record and the trailer at its end.
  void WriteProgram(const SettingsRecord& record) {
    // The archive length and the record offset both come from the compiled-in layout table, so the
    // file matches what OpenProgramFile and the settings code expect.
    const int32_t length = LayoutOffsets[kLayoutArchiveLength];
    const int32_t offset = LayoutOffsets[kLayoutSettingsRecord];
    // Both the record and the trailer must fit inside the archive without overlapping; otherwise
    // the copies below would overwrite each other or run past the buffer.
    ASSERT_LE(offset + kSettingsRecordSize + int32_t{sizeof kArchiveTrailer}, length)
        << "the sound tests' layout offsets give the settings record no place in the archive";
    // Every byte that is neither record nor trailer is filler, so a write that strays outside the
    // record shows up when the file bytes are compared.
    std::vector<uint8_t> bytes(kProgramBytes + static_cast<size_t>(length), 0xCC);
    std::copy(record.begin(), record.end(), bytes.begin() + kProgramBytes + offset);
    // The trailer occupies the last bytes of the file.
    std::copy(std::begin(kArchiveTrailer), std::end(kArchiveTrailer),
              bytes.end() - sizeof kArchiveTrailer);
    std::ofstream(program_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<uint8_t> ProgramBytes() const {
    std::ifstream in(program_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Reads the record back from the same offset that WriteProgram used: the program bytes plus the
  // layout's record offset.
  SettingsRecord StoredRecord() const {
    const std::vector<uint8_t> bytes = ProgramBytes();
    SettingsRecord record{};
    const size_t at = kProgramBytes + static_cast<size_t>(LayoutOffsets[kLayoutSettingsRecord]);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + kSettingsRecordSize),
              record.begin());
    return record;
  }

  // Runs `action` at `seconds` of virtual time after the test started.
  void At(double seconds, std::function<void()> action) {
    // Seconds are scaled by 1e9, so 1.5 s arms the event at start_ + 1500000000.
    platform::ArmEvent(platform::RegisterEvent("panel test", std::move(action)),
                       start_ + static_cast<platform::Time>(seconds * 1e9));
  }

  // Opens the panel with the keys already typed, and Esc after them.
  static void RunPanel(const std::vector<std::string>& keys, const PrintContext& article = {}) {
    // Esc comes last so that the panel, having consumed the queued keys, closes and OptionsPanel
    // returns instead of waiting.
    for (const std::string& key : keys) Press(key);
    Press("Esc");
    OptionsPanel(article);
  }

  // A left click on a text cell, pressed at `seconds` and released 0.1 s later.
  void ClickAt(double seconds, int column, int row) {
    At(seconds, [=] {
      // A text cell is 8 by 8 pixels here; e.g. column 31, row 15 becomes x 240, y 112.
      platform::mouse::HostMoveTo(static_cast<int16_t>((column - 1) * 8),
                                  static_cast<int16_t>((row - 1) * 8));
      platform::mouse::HostButton(0, true);
    });
    At(seconds + 0.1, [] { platform::mouse::HostButton(0, false); });
  }

  // An article of `rows` rows of 80 letters.
  static std::vector<uint8_t> Article(uint32_t rows) {
    // Each row is 160 bytes of character and attribute pairs, and i / 160 is the row index, so row
    // 0 is all 'a', row 1 all 'b' and so on.
    std::vector<uint8_t> cells(rows * 160);
    for (size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = static_cast<uint8_t>('a' + i / 160);
      cells[i + 1] = 0x07;
    }
    return cells;
  }

  std::filesystem::path dir_;
  std::string program_;
  std::string printer_;
  platform::Time start_ = 0;
};

TEST_F(OptionsPanelTest, TheScreenShowsTheBoxTheItemsAndTheValuesWithItemsGreyedAsNeeded) {
  MusicLevel = 3;
  RotateMusic = true;
  PanelItem = 4;
  // The panel is drawn on opening and stays on screen after Esc, so the checks below read what it
  // last drew.
  RunPanel({});
  EXPECT_EQ(Text(4, 33, 45), "[  OPTIONS  ]");
  for (int c = 35; c <= 43; ++c) EXPECT_EQ(Cell(c, 4)[1], 0x4F) << c;
  EXPECT_EQ(Text(7, 26, 54), "Use Left and Right Arrow Keys");
  EXPECT_EQ(Text(17, 25, 46),
            "\xF0"
            "9\xF0  Back to Main Menu");
  EXPECT_EQ(Text(19, 35, 45), "Now Playing");
  // Music Vol 3 of 16; Sound Vol is not drawn without a Sound Blaster.
  EXPECT_EQ(Text(9, 41, 56), "\xDB\xDB\xDB" + std::string(13, '\xFA'));
  EXPECT_EQ(Text(10, 41, 56), std::string(16, '\xFA'));
  EXPECT_EQ(Text(12, 44, 49), "off/ON");
  EXPECT_EQ(Cell(44, 12)[1], 0x07);
  EXPECT_EQ(Cell(48, 12)[1], 0x0F);
  EXPECT_EQ(Text(14, 45, 50), "OFF/on");
  EXPECT_EQ(Cell(45, 14)[1], 0x0F);
  // The font's name is centred among dots: "Standard" fills all eight cells.
  EXPECT_EQ(Text(16, 42, 49), "Standard");
  // The title of track 0 is centred among dots: it starts at cell ((30 - length) shr 1) + 1.
  const std::string title(TrackTitle(0));
  ASSERT_LT(title.size(), 29u);
  // The leftover dots go to the right; e.g. a 10-letter title gets lead (30 - 10) >> 1 = 10, then
  // 10 trailing dots.
  const size_t lead = (30 - title.size()) >> 1;
  EXPECT_EQ(Text(20, 26, 55),
            std::string(lead, '\xFA') + title + std::string(30 - title.size() - lead, '\xFA'));
  EXPECT_EQ(Cell(26, 20)[1], 0x08);
  EXPECT_EQ(Cell(26 + static_cast<int>(lead), 20)[1], 0x07);
  // The current item is highlighted; item 2 (no Sound Blaster) and item 5 (no article) are
  // greyed from their number to the end of what they show.
  for (int c = 24; c <= 28; ++c) EXPECT_EQ(Cell(c, 12)[1], kHighlight) << c;
  EXPECT_EQ(Cell(26, 9)[1], 0x0C);
  for (int c : {26, 30, 41, 57}) EXPECT_EQ(Cell(c, 10)[1], kGreyed) << c;
  for (int c : {26, 30, 42}) EXPECT_EQ(Cell(c, 13)[1], kGreyed) << c;
  EXPECT_EQ(Cell(30, 11)[1], 0x06);

  // A second run with a card ready and a three-row article shows that items 2 and 5 are no longer
  // greyed and that Sound Vol is drawn at its full 16 blocks.
  SoundCardReady = true;
  SoundLevel = 16;
  std::vector<uint8_t> article = Article(3);
  RunPanel({}, PrintContext{article.data(), 3, static_cast<uint32_t>(article.size())});
  EXPECT_EQ(Cell(26, 10)[1], 0x0C);
  EXPECT_EQ(Cell(26, 13)[1], 0x0C);
  EXPECT_EQ(Text(10, 41, 56), std::string(16, '\xDB'));
}

TEST_F(OptionsPanelTest, UpAndDownSkipGreyedItemsWhileDigitsSelectAnyItem) {
  struct Case {
    bool soundCard, article;
    int from;
    std::vector<std::string> keys;
    int to;
  };
  // Up and Down wrap between items 1 and 9 and step over item 2 without a card and item 5 without
  // an article. PgUp and PgDn jump to the ends, digits choose any item even a greyed one, and keys
  // the panel ignores leave the item unchanged.
  const Case cases[] = {
      {false, false, 4, {"Down"}, 6},   {true, true, 4, {"Down"}, 5},
      {false, false, 3, {"Up"}, 1},     {true, false, 3, {"Up"}, 2},
      {false, false, 6, {"Up"}, 4},     {false, false, 1, {"Down"}, 3},
      {true, true, 1, {"Up"}, 9},       {true, true, 9, {"Down"}, 1},
      {false, false, 7, {"PgUp"}, 1},   {false, false, 2, {"PgDn"}, 9},
      {false, false, 1, {"5"}, 5},      {false, false, 9, {"2"}, 2},
      {true, true, 6, {"A", "Tab"}, 6},
  };
  std::vector<uint8_t> article = Article(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.from << " " << c.keys[0]);
    SoundCardReady = c.soundCard;
    PanelItem = static_cast<uint16_t>(c.from);
    // One row of 160 bytes is enough to count as an article.
    RunPanel(c.keys, c.article ? PrintContext{article.data(), 1, 160} : PrintContext{});
    EXPECT_EQ(PanelItem, c.to);
    for (int item = 1; item <= 9; ++item) {
      // Item n is drawn on row 8 + n, and only the row of the expected item may carry the
      // highlight.
      EXPECT_EQ(Cell(24, 8 + item)[1] == kHighlight, item == c.to) << item;
    }
  }
}

TEST_F(OptionsPanelTest, LeftRightAndEnterChangeTheItemsValuesWithinTheirRanges) {
  struct Case {
    const char* name;
    int item;
    std::function<void()> set;
    const char* key;
    std::function<int()> value;
    int want;
  };
  auto music = [] { return int{MusicLevel}; };
  auto sound = [] { return int{SoundLevel}; };
  auto bright = [] { return int{BrightnessLevel}; };
  auto font = [] { return int{TextFontIndex}; };
  auto track = [] { return int{CurrentTrack}; };
  // Right stops at the maximum and Left stops at 0, while Enter wraps from the maximum to 0. Font
  // and track wrap both ways. The last case expects 12 because that is the default music level
  // restored before each case.
  const Case cases[] = {
      {"music right at 16", 1, [] { MusicLevel = 16; }, "Right", music, 16},
      {"music enter at 16", 1, [] { MusicLevel = 16; }, "Enter", music, 0},
      {"music enter at 15", 1, [] { MusicLevel = 15; }, "Enter", music, 16},
      {"music left at 0", 1, [] { MusicLevel = 0; }, "Left", music, 0},
      {"music left at 9", 1, [] { MusicLevel = 9; }, "Left", music, 8},
      {"sound without a card", 2, [] { SoundLevel = 5; }, "Right", sound, 5},
      {"sound with a card", 2,
       [] {
         SoundLevel = 5;
         SoundCardReady = true;
       },
       "Right", sound, 6},
      {"sound enter at 16", 2,
       [] {
         SoundLevel = 16;
         SoundCardReady = true;
       },
       "Enter", sound, 0},
      {"brightness enter at 15", 7, [] { BrightnessLevel = 15; }, "Enter", bright, 0},
      {"brightness left at 0", 7, [] { BrightnessLevel = 0; }, "Left", bright, 0},
      {"brightness right at 15", 7, [] { BrightnessLevel = 15; }, "Right", bright, 15},
      {"brightness right at 3", 7, [] { BrightnessLevel = 3; }, "Right", bright, 4},
      {"font left at 0", 8, [] { TextFontIndex = 0; }, "Left", font, 11},
      {"font enter at 11", 8, [] { TextFontIndex = 11; }, "Enter", font, 0},
      {"track right at 11", 3, [] { CurrentTrack = 11; }, "Right", track, 0},
      {"track enter at 4", 3, [] { CurrentTrack = 4; }, "Enter", track, 5},
      {"rotate left", 4, [] { RotateMusic = false; }, "Left", [] { return int{RotateMusic}; }, 1},
      {"mouse enter", 6, [] { MouseSupport = true; }, "Enter", [] { return int{MouseSupport}; }, 0},
      {"back: left does nothing", 9, [] {}, "Left", music, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the defaults with no card, so values left by an earlier case cannot
    // leak into the next.
    TakeSettings(kSettingsDefault);
    SoundCardReady = false;
    c.set();
    PanelItem = static_cast<uint16_t>(c.item);
    RunPanel({c.key});
    EXPECT_EQ(c.value(), c.want);
  }
}

TEST_F(OptionsPanelTest, MusicVolZeroWithoutASoundBlasterSilencesTheMusic) {
  MusicLevel = 16;
  // Enter at 16 wraps Music Vol to 0.
  RunPanel({"Enter"});
  EXPECT_EQ(MusicLevel, 0);
  EXPECT_TRUE(MusicMuted);
  EXPECT_EQ(Text(9, 41, 56), std::string(16, '\xFA'));
  // Item 1 is still current, so Right raises Music Vol to 1 and unmutes.
  RunPanel({"Right"});
  EXPECT_FALSE(MusicMuted);
  // Without a card the master volume is the level * 2 + 32, so level 1 gives 34.
  EXPECT_EQ(MasterVolume, 34);
}

TEST_F(OptionsPanelTest, MusicTrackLeftAtZeroStartsTrackElevenAtOnce) {
  test::Tune tune;
  tune.instruments = {test::kLead};
  tune.orders = {0};
  tune.patterns = {{{0, {"0 A-4 1"}}}};
  const std::vector<uint8_t> image = test::BuildImage(tune);
  // Puts a one-note tune into slot 11, so that starting track 11 has something to play.
  std::memcpy(test::trackImages[11], image.data(), image.size());
  StopTune();
  PanelItem = 3;
  RunPanel({"Left"});
  EXPECT_EQ(CurrentTrack, 11);
  EXPECT_TRUE(IsTunePlaying());
}

TEST_F(OptionsPanelTest, NowPlayingFollowsARotationWithoutAKeyPress) {
  std::string before, after;
  At(1.0, [&] {
    before = Text(20, 26, 55);
    AdvanceTrack();  // what the timer interrupt does when a rotation fade completes
  });
  At(1.5, [&] { after = Text(20, 26, 55); });
  At(2.0, [] { Press("Esc"); });
  OptionsPanel({});
  // The rotation moved from track 0 to track 1 while the panel was waiting for keys, and the
  // redraw shown by after happened without any key press.
  EXPECT_EQ(CurrentTrack, 1);
  EXPECT_NE(before.find(TrackTitle(0)), std::string::npos) << before;
  ASSERT_EQ(TrackTitle(1).size(), 30u);  // it fills the field
  EXPECT_EQ(after, TrackTitle(1));
}

TEST_F(OptionsPanelTest, PrintArticleWithoutAnArticlePrintsNothingAndDrawsThePanelAgain) {
  // Palette loads of nothing but zeros: BlankPalette.
  int blankLoads = 0;
  bool nonZero = false;
  int sent = 0;
  platform::SetPortRecorder([&](platform::Time, uint16_t port, uint8_t value) {
    // A write to port 0x3C8 starts a new palette load. The 768 data bytes that follow on 0x3C9
    // count as a blank load only when every one of them is zero.
    if (port == 0x3C8) {
      sent = 0;
      nonZero = false;
    }
    if (port != 0x3C9) return;
    nonZero = nonZero || value != 0;
    if (++sent == 768 && !nonZero) ++blankLoads;
  });
  At(1.0, [] {
    // The scribble is overwritten only if the panel is drawn again after Enter on item 5.
    platform::TextMemory()[0] = 'X';  // scribbled over the panel
    Press("5");
    Press("Enter");
  });
  At(2.0, [] { Press("Esc"); });
  OptionsPanel({});
  EXPECT_EQ(PanelItem, 5);
  EXPECT_EQ(platform::TextMemory()[0], PanelImage[0]);
  // The first blank load comes from opening the panel and the second from drawing it again after
  // the print attempt.
  EXPECT_EQ(blankLoads, 2);  // opening, and opening again
  EXPECT_FALSE(std::filesystem::exists(printer_));
}

TEST_F(OptionsPanelTest, PrintingReturnsToAFreshlyDrawnPanelWithTheSameItem) {
  std::vector<uint8_t> article = Article(3);
  PanelItem = 5;
  // Y answers the print prompt; the panel then resumes and Esc closes it.
  RunPanel({"Enter", "Y"}, PrintContext{article.data(), 3, static_cast<uint32_t>(article.size())});
  std::ifstream in(printer_, std::ios::binary);
  const std::string printed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Each 80-letter row reaches the printer as its first 79 letters followed by CR LF.
  EXPECT_EQ(printed, std::string(79, 'a') + "\r\n" + std::string(79, 'b') + "\r\n" +
                         std::string(79, 'c') + "\r\n");
  EXPECT_EQ(PanelItem, 5);
  for (int c = 24; c <= 28; ++c) EXPECT_EQ(Cell(c, 13)[1], kHighlight);
  // The "Printing..." box over rows 12 to 14 is gone.
  EXPECT_EQ(Text(13, 30, 48), "Print Article      ");
  for (int row : {12, 14}) {
    for (char c : Text(row, 32, 48))
      EXPECT_EQ(std::string("\xC4\xDA\xBF\xC0\xD9").find(c), std::string::npos);
  }
}

TEST_F(OptionsPanelTest, ALeftClickActsAsEnterOnItsItemAndARightClickCloses) {
  BrightnessLevel = 3;
  // Column 31 of row 15 lies on item 7, so the click acts like Enter and raises Brightness from 3
  // to 4.
  ClickAt(1.0, 31, 15);  // on "Brightness"
  ClickAt(1.5, 60, 15);  // beside the items: nothing
  ClickAt(2.0, 31, 10);  // on Sound Vol, greyed without a Sound Blaster: nothing
  At(2.5, [] { platform::mouse::HostButton(1, true); });
  At(2.6, [] { platform::mouse::HostButton(1, false); });
  OptionsPanel({});
  EXPECT_EQ(BrightnessLevel, 4);
  EXPECT_EQ(PanelItem, 7);
  // The click on the greyed Sound Vol left the default level of 12 unchanged.
  EXPECT_EQ(SoundLevel, 12);
}

TEST_F(OptionsPanelTest, ClosingWritesTheSettingsIntoTheProgramFile) {
  const std::vector<uint8_t> before = ProgramBytes();
  RotateMusic = true;
  MouseSupport = true;
  PanelItem = 1;
  // From item 1, Left lowers Music Vol; then 7 Right raises Brightness and 8 Left steps the font
  // back, all from the defaults that SetUp took.
  RunPanel({"Left", "7", "Right", "8", "Left"});
  EXPECT_EQ(StoredRecord(), (SettingsRecord{11, 12, 0, 1, 1, 8, 9}));
  std::vector<uint8_t> after = ProgramBytes();
  ASSERT_EQ(after.size(), before.size());
  const size_t at = kProgramBytes + static_cast<size_t>(LayoutOffsets[kLayoutSettingsRecord]);
  // Copies the old record into the new bytes, so the comparison below fails only if some byte
  // outside the record changed.
  std::copy(before.begin() + static_cast<std::ptrdiff_t>(at),
            before.begin() + static_cast<std::ptrdiff_t>(at + kSettingsRecordSize),
            after.begin() + static_cast<std::ptrdiff_t>(at));
  EXPECT_EQ(after, before);  // nothing else changed
}

TEST_F(OptionsPanelTest, LoadSettingsBringsOutOfRangeValuesIntoRange) {
  struct Case {
    SettingsRecord stored, taken;
  };
  // The first case holds the maximum of each field and comes back unchanged. Values above a
  // maximum come back as that maximum. The last case also starts with Music Vol 0.
  const Case cases[] = {
      {{16, 16, 11, 1, 1, 15, 11}, {16, 16, 11, 1, 1, 15, 11}},
      {{17, 255, 12, 2, 255, 16, 12}, {16, 16, 11, 1, 1, 15, 11}},
      {{0, 0, 200, 0, 0, 0, 255}, {0, 0, 11, 0, 0, 0, 11}},
  };
  for (const Case& c : cases) {
    CloseProgramFile();
    WriteProgram(c.stored);
    OpenProgramFile();
    LoadSettings();
    EXPECT_EQ(CurrentSettings(), c.taken);
  }
  // The volumes are applied: Music Vol 0 without a Sound Blaster mutes the music.
  EXPECT_TRUE(MusicMuted);
}

TEST_F(OptionsPanelTest, AFailedWriteOfTheRecordEndsWithTheRunTimeIOError) {
  // Makes the file write fail partway, so SaveSettings has to end the program.
  platform::dos::FailReplaceAfter(10);
  try {
    SaveSettings();
    ADD_FAILURE() << "the program went on";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 101);
  }
  // The record written in SetUp is still in the file after the failed save.
  EXPECT_EQ(StoredRecord(), (SettingsRecord{3, 4, 0, 0, 0, 7, 10}));  // the file is intact
}

}  // namespace
}  // namespace skarnvale
