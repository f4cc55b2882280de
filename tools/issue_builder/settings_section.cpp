/*
 * Applies one "key = value" line of the [settings] section to the settings record. The key is
 * looked up in a fixed table, a repeat of a key already given is refused by way of a map from key
 * to first line, and the value is checked as "on"/"off" or as a whole number from 0 to the field's
 * maximum before being written into the record. Any bad line is refused with the file and line as
 * its place.
 */
#include "issue_builder/settings_section.h"

#include <array>
#include <charconv>

#include "issue_builder/build_error.h"

namespace issue_builder {
namespace {

using skarnvale::SettingsField;

struct SettingKey {
  std::string_view name;
  SettingsField field;
  // On/off fields store 1 for on and 0 for off.
  bool onOff;  // on or off, else a number from 0 to the field's maximum
  // Put in the error messages so the editor can tell which options-panel value the key sets.
  std::string_view meaning;
};

constexpr std::array<SettingKey, skarnvale::kSettingsRecordSize> kKeys = {{
    {"music", skarnvale::kSettingMusicLevel, false, "Music Vol"},
    {"sound", skarnvale::kSettingSoundLevel, false, "Sound Vol"},
    {"track", skarnvale::kSettingTrack, false, "the first track"},
    {"rotate", skarnvale::kSettingRotate, true, "Rotate Music"},
    {"mouse", skarnvale::kSettingMouse, true, "Mouse Support"},
    {"brightness", skarnvale::kSettingBrightness, false, "Brightness"},
    {"font", skarnvale::kSettingFont, false, "the text font"},
}};

}  // namespace

void SettingsParser::Key(std::string_view key, std::string_view value, int line) {
  const std::string place = At(file_, line);
  const SettingKey* found = nullptr;
  for (const SettingKey& k : kKeys) {
    if (k.name == key) found = &k;
  }
  // The lines below dereference `found`, so they rely on Fail not returning.
  if (!found) {
    Fail(place, "unknown key \"" + std::string(key) +
                    "\" ([settings] has music, sound, track, rotate, mouse, brightness and font)");
  }
  // The key's name is checked before it is recorded, so unknown keys never enter seen_. A repeat
  // is refused even when its value would be valid.
  const auto [seen, fresh] = seen_.emplace(std::string(key), line);
  if (!fresh) {
    Fail(place,
         std::string(key) + " is given twice (first on line " + std::to_string(seen->second) + ")");
  }
  uint8_t& stored = record_[found->field];
  if (found->onOff) {
    if (value != "on" && value != "off") {
      Fail(place,
           "expected " + std::string(key) + " = on or off (" + std::string(found->meaning) + ")");
    }
    stored = value == "on" ? 1 : 0;
    return;
  }
  const int maximum = skarnvale::kSettingsMaximum[found->field];
  int number = -1;
  // from_chars reads a decimal number and accepts a leading minus. "-1" is read as -1 and refused
  // as below 0. "7x" stops at 'x', so end falls short and it is refused. A number too large for an
  // int sets an error.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0 ||
      number > maximum) {
    Fail(place, "expected " + std::string(key) + " = a number from 0 to " +
                    std::to_string(maximum) + " (" + std::string(found->meaning) + ")");
  }
  stored = static_cast<uint8_t>(number);
}

}  // namespace issue_builder
