// The issue folder's manifest, issue.txt: the menus, their geometry and their items.
//
//   # a comment
//   [menu root]
//   screen = screens/root.ans
//   columns = 9 9
//   top = 14
//   left = 9 30
//   right = 47 31
//   item = submenu news
//   item = article articles/editorial.txt
//   item = sectioned articles/diary1.txt 1
//   item = search
//   item = exit
//   item = program <build>/bonus_program   # the programs, passwords and locked sections of
//   item = game HARBOUR                     # vault_items.h
//   item = locked vault HARBOUR
//   item = vote forms/vote.txt              # the forms and the quiz, drawn on the tall
//   item = quiz quiz/quiz.txt               # page (form_source.h)
//   ...
//   [music]
//   track = tunes/first.tune      # track 0
//   ...                           # exactly 12 track lines, tracks 0 to 11 in order
//   [settings]
//   music = 10                    # the settings the issue starts with (settings_section.h)
//   [pictures]
//   title = pictures/title.png    # the pictures the reader finds through its layout offsets,
//   closing = ...                 # and the intro's title letters (picture_source.h)
//   [sounds]
//   effect = sounds/vault.wav     # effect 1 (sound_source.h)
//   ...                           # exactly 10 effect lines, effects 1 to 10 in order
//
// An item line may be followed by `picture = FILE`: the picture flashed before the item opens.
//
// Parsing checks everything that does not need the screens and articles: the syntax, the
// geometry's own limits, the number of items, the root menu's fixed geometry, that every
// submenu is defined, that every menu is reached from the root, and that the section tables
// are given out once each (all four when there is a search item), that a [music] section
// names the twelve tracks and a [sounds] section the ten effects. Which pictures an issue must
// have is checked when it is built.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/archive_format.h"
#include "sound/settings_record.h"

namespace issue_builder {

constexpr std::string_view kManifestName = "issue.txt";
constexpr std::string_view kRootMenuName = "root";

enum class ItemKind {
  kSubmenu,    // item = submenu NAME
  kExit,       // item = exit
  kBack,       // item = back
  kBackToo,    // item = back127
  kReserved,   // item = reserved N: type N, no data yet
  kArticle,    // item = article FILE
  kText,       // item = text FILE
  kSectioned,  // item = sectioned FILE TABLE
  kSearch,     // item = search
  kProgram,    // item = program FILE: a program the reader writes to a file and runs
  kGame,       // item = game PASSWORD: the maze game, whose reward shows the password
  kLocked,     // item = locked NAME PASSWORD: the menu NAME behind the password
  // The forms and the quiz, drawn on the tall page (form_source.h).
  kVote,         // item = vote FILE
  kMember,       // item = member FILE
  kApplication,  // item = application FILE
  kQuiz,         // item = quiz FILE
};

constexpr int kSectionTableCount = 4;

// A picture file named on a manifest line; no picture when `file` is empty.
struct PictureSpec {
  std::string file;  // relative to the issue folder
  int line = 0;
};

// The pictures of the layout offsets are its first four roles.
constexpr int kLayoutPictureCount = 4;
static_assert(skarnvale::kLayoutMemberFormPicture == 0 && skarnvale::kLayoutIntroPicture == 3);

struct ItemSpec {
  ItemKind kind = ItemKind::kReserved;
  std::string menu;  // kSubmenu, kLocked: the menu it opens
  std::string file;  // kArticle, kText, kSectioned, kProgram: the source file (relative)
  std::string password;  // kGame, kLocked: the stored password
  int table = 0;     // kSectioned: its section table, 1..4
  int16_t type = 0;  // kReserved: the item type
  int line = 0;
  PictureSpec picture;  // flashed before the item opens
};

// A submenu or a locked section: the item opens the menu named in `menu`.
inline bool OpensMenu(const ItemSpec& item) {
  return item.kind == ItemKind::kSubmenu || item.kind == ItemKind::kLocked;
}

struct MenuSpec {
  std::string name;
  int line = 0;  // of the [menu NAME] header
  std::string screen;
  int screen_line = 0;
  int left_count = 0;
  int right_count = 0;
  int top_row = 0;
  int top_line = 0;  // of `top =`, named when the items do not fit the screen
  int left_column = 0;
  int left_width = 0;
  int right_column = 0;
  int right_width = 0;
  std::vector<ItemSpec> items;
};

struct TrackSpec {
  std::string file;  // the tune's text, relative to the issue folder
  int line = 0;
};

// A sound effect's WAV file.
struct SoundSpec {
  std::string file;  // relative to the issue folder
  int line = 0;
};

struct Manifest {
  std::string file;               // the manifest's path, for messages
  std::vector<MenuSpec> menus;    // in the order of the file
  std::vector<TrackSpec> tracks;  // [music]: tracks 0..11 in order; none without it
  // [sounds]: effects 1..10 in order; none without it
  std::vector<SoundSpec> effects;
  skarnvale::SettingsRecord settings = skarnvale::kSettingsDefault;  // [settings]
  // [pictures]: by layout role (member form, title, closing, intro), and the title letters.
  std::array<PictureSpec, kLayoutPictureCount> layout_pictures;
  PictureSpec title_letters;

  const MenuSpec& Menu(std::string_view name) const;  // a defined menu
  const MenuSpec& Root() const { return Menu(kRootMenuName); }
};

// `file` names the manifest in messages.
Manifest ParseManifest(std::string_view text, const std::string& file);
Manifest ReadManifest(const std::filesystem::path& issue_dir);

}  // namespace issue_builder
