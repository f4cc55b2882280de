// The manifest's [settings] section: the values the issue's settings record starts with, the
// ones a reader finds in the options panel the first time the magazine runs.
//
//   [settings]
//   music = 12        # Music Vol, 0 to 16
//   sound = 12        # Sound Vol, 0 to 16
//   track = 0         # the track that plays first, 0 to 11
//   rotate = off      # on: the next track after each song
//   mouse = off       # on: the mouse cursor is shown all the time
//   brightness = 7    # 0 to 15; 7 shows the colours as drawn
//   font = 10         # the text font, 0 to 11
//
// Every key may be left out (it keeps the value above) and may be given once.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "sound/settings_record.h"

namespace issue_builder {

constexpr std::string_view kSettingsSectionName = "settings";

// Reads the section's lines into a record that holds the defaults until a line says otherwise.
class SettingsParser {
 public:
  SettingsParser(const std::string& file, skarnvale::SettingsRecord& record)
      : file_(file), record_(record) {}

  void Key(std::string_view key, std::string_view value, int line);

 private:
  const std::string& file_;
  skarnvale::SettingsRecord& record_;
  std::map<std::string, int, std::less<>> seen_;  // key -> line
};

}  // namespace issue_builder
