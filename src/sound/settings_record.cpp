/*
 * Converts between the settings in force and the 7-byte record: CurrentSettings packs the globals
 * into bytes, TakeSettings caps each byte into them, and LoadSettings and SaveSettings move the
 * record to and from the archive at its layout offset.
 */
#include "sound/settings_record.h"

#include <algorithm>

#include "display/display_driver.h"
#include "display/text_fonts.h"
#include "platform/dos.h"
#include "shell/archive.h"
#include "shell/issue_data.h"
#include "sound/music_control.h"
#include "sound/settings.h"

namespace skarnvale {
namespace {

// Caps one byte at its field's maximum; a stored track of 40, for example, becomes 11.
uint8_t InRange(const SettingsRecord& record, SettingsField field) {
  return std::min(record[field], kSettingsMaximum[field]);
}

}  // namespace

SettingsRecord CurrentSettings() {
  SettingsRecord record{};
  record[kSettingMusicLevel] = MusicLevel;
  record[kSettingSoundLevel] = SoundLevel;
  // CurrentTrack stays within 0..11, so narrowing it to a byte loses nothing.
  record[kSettingTrack] = static_cast<uint8_t>(CurrentTrack);
  record[kSettingRotate] = RotateMusic ? 1 : 0;
  record[kSettingMouse] = MouseSupport ? 1 : 0;
  record[kSettingBrightness] = static_cast<uint8_t>(BrightnessLevel);
  record[kSettingFont] = static_cast<uint8_t>(TextFontIndex);
  return record;
}

void TakeSettings(const SettingsRecord& record) {
  MusicLevel = InRange(record, kSettingMusicLevel);
  SoundLevel = InRange(record, kSettingSoundLevel);
  CurrentTrack = InRange(record, kSettingTrack);
  RotateMusic = record[kSettingRotate] != 0;
  MouseSupport = record[kSettingMouse] != 0;
  BrightnessLevel = InRange(record, kSettingBrightness);
  TextFontIndex = InRange(record, kSettingFont);
}

void LoadSettings() {
  SettingsRecord record{};
  int result =
      ReadArchiveRecord(LayoutOffsets[kLayoutSettingsRecord], record.data(), kSettingsRecordSize);
  // On a failed read the program ends before TakeSettings, so the settings never take a partly
  // read record.
  if (result != 0) platform::dos::RunError(result);
  TakeSettings(record);
  // Runs after TakeSettings so that the volumes applied are the loaded ones.
  ApplyVolumeLevels();
}

void SaveSettings() {
  const SettingsRecord record = CurrentSettings();
  int result =
      WriteArchiveRecord(LayoutOffsets[kLayoutSettingsRecord], record.data(), kSettingsRecordSize);
  if (result != 0) platform::dos::RunError(result);
}

}  // namespace skarnvale
