// The settings as the program file keeps them: a record of 7 bytes at a layout offset of the
// archive, stored plain, read once at start-up and written back each time the options panel
// closes. The issue builder writes the first values with the same layout.
#pragma once

#include <array>
#include <cstdint>

namespace skarnvale {

// The record's bytes, in order, and the largest value each may hold (the two switches are
// written as 0 or 1 and read as on when not 0).
enum SettingsField : int {
  kSettingMusicLevel,
  kSettingSoundLevel,
  kSettingTrack,
  kSettingRotate,
  kSettingMouse,
  kSettingBrightness,
  kSettingFont,
  kSettingsRecordSize,
};
using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;
constexpr SettingsRecord kSettingsMaximum = {16, 16, 11, 1, 1, 15, 11};
// The values an issue starts with unless it says otherwise: Music Vol and Sound Vol 12, the
// first track, no rotation, the mouse cursor only after a move, the unchanged palette and the
// "Standard" font.
constexpr SettingsRecord kSettingsDefault = {12, 12, 0, 0, 0, 7, 10};

// The settings in force as a record.
SettingsRecord CurrentSettings();
// Takes a record's values into the settings. A value beyond its range (a record written by
// something else) is taken as the range's top, so that no table is read past its end.
void TakeSettings(const SettingsRecord& record);

// Reads the record, takes its values and applies the volumes. A failed read ends the program
// with the run-time I/O error.
void LoadSettings();
// Writes the settings in force into the record. A failed write ends the program with the
// run-time I/O error.
void SaveSettings();

}  // namespace skarnvale
