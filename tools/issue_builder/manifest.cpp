/*
 * Turns the text of issue.txt into a Manifest and checks everything that needs no other file.
 * ParseManifest walks the text line by line, drops comments and blank lines, and lets each section
 * header choose where the following KEY = VALUE lines go: a [menu NAME] header binds a MenuParser
 * to a new MenuSpec, while [settings], [music], [pictures] and [sounds] send their lines to a
 * SettingsParser, the track list, PictureKey or the effect list. A menu is closed with
 * MenuParser::Finish when the next header or the end of the text arrives. Only after the whole
 * text is read do the track and effect counts, CheckMenuTree and CheckSectionTables run, since
 * they need every menu. ReadManifest reads issue.txt from the issue folder and hands its text to
 * ParseManifest.
 */
#include "issue_builder/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <queue>
#include <set>

#include "issue_builder/build_error.h"
#include "issue_builder/screen_source.h"
#include "issue_builder/settings_section.h"
#include "issue_builder/vault_items.h"
#include "shell/archive_format.h"
#include "shell/issue_data.h"
#include "sound/sample_area_format.h"
#include "source_text.h"

namespace issue_builder {
namespace {

// Cap on the manifest's size in bytes, 1 << 20 = 1048576, passed to ReadSourceFile by
// ReadManifest.
constexpr size_t kMaxManifestSize = 1 << 20;
using skarnvale::kMaxMenuItems;

using source_text::Trim;
using source_text::Words;

// Accepts only non-empty names made of ASCII letters, digits, _ and -: "news-2" and "vault_1"
// pass, while "news.txt" or "a/b" do not.
bool IsMenuName(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
}

// Takes the whole word as a decimal int within [low, high] and returns nullopt otherwise. With
// 1..999, "14" gives 14, while "14x" fails because from_chars stops short of the end, "1000" fails
// the range and "+5" is not a number to from_chars.
std::optional<int> Integer(std::string_view word, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// The same file named in different ways is one file: "a//b.txt" and "./a/b.txt" are "a/b.txt".
std::string FileName(std::string_view text) {
  // lexically_normal works on the text alone without touching the disk, so "a/../b.txt" becomes
  // "b.txt" whether or not "a" exists, and generic_string always joins the parts with '/'.
  return std::filesystem::path(Trim(text)).lexically_normal().generic_string();
}

// Reads one menu section's lines.
class MenuParser {
 public:
  // Both references point into ParseManifest's frame and its Manifest; the parser is only valid
  // while that MenuSpec stays where it is in manifest.menus.
  MenuParser(const std::string& file, MenuSpec& menu) : file_(file), menu_(menu) {}

  // Handles one KEY = VALUE line of a menu section. item lines append items and picture lines
  // decorate the latest item, and both may repeat; the five geometry keys may each appear once,
  // and seen_ keeps each one's line so a duplicate can point back to it.
  void Key(std::string_view key, std::string_view value, int line) {
    const std::string place = At(file_, line);
    if (key == "item") {
      menu_.items.push_back(Item(value, place, line));
      return;
    }
    if (key == "picture") {
      if (menu_.items.empty()) {
        Fail(place, "picture = FILE gives the item line above it a picture, but there is none");
      }
      // A picture binds to the last item line read so far, so it belongs under its item and before
      // the next item line; a second picture for that item is refused.
      PictureSpec& picture = menu_.items.back().picture;
      if (!picture.file.empty()) {
        Fail(place, "the item on line " + std::to_string(menu_.items.back().line) +
                        " already has a picture (line " + std::to_string(picture.line) + ")");
      }
      if (value.empty()) Fail(place, "picture needs a file name");
      picture = PictureSpec{FileName(value), line};
      return;
    }
    if (key != "screen" && key != "columns" && key != "top" && key != "left" && key != "right") {
      Fail(place, "unknown key \"" + std::string(key) +
                      "\" (a menu has screen, columns, top, left, right, item and picture lines)");
    }
    // emplace keeps the first line number for a repeated key, so the message names where the key
    // was first given.
    const auto [seen, fresh] = seen_.emplace(std::string(key), line);
    if (!fresh) {
      Fail(place, std::string(key) + " is given twice (first on line " +
                      std::to_string(seen->second) + ")");
    }
    if (key == "screen") {
      if (value.empty()) Fail(place, "screen needs a file name");
      menu_.screen = value;
      menu_.screen_line = line;
    } else if (key == "columns") {
      // Both counts must lie in 0..kMaxMenuItems, the left column needs at least one item and the
      // sum is capped; columns = 9 9 asks for 18 items, which Finish then requires item lines for.
      const auto [l, r] =
          Pair(value, place, "columns = LEFT RIGHT (item counts)", 0, kMaxMenuItems);
      if (l < 1) Fail(place, "the left column needs at least one item");
      if (l + r > kMaxMenuItems) {
        Fail(place, "a menu has at most " + std::to_string(kMaxMenuItems) + " items, not " +
                        std::to_string(l + r));
      }
      menu_.left_count = l;
      menu_.right_count = r;
      columns_line_ = line;
    } else if (key == "top") {
      const auto words = Words(value);
      // Exactly one word is accepted: "14" gives row 14, while "14 2" or "x" fall to the same
      // message.
      const auto row = words.size() == 1 ? Integer(words[0], 1, 999) : std::nullopt;
      if (!row) Fail(place, "expected top = ROW (the screen row of the first item)");
      if (*row < 2)
        Fail(place, "the items start on row 2 at the earliest (row 1 is the status line)");
      menu_.top_row = *row;
      menu_.top_line = line;
    } else {
      const bool left = key == "left";
      const auto [column, width] =
          Pair(value, place, std::string(key) + " = COLUMN WIDTH (of the highlight)", 0, 999);
      // The highlight's last cell is column + width - 1, which must stay within kScreenColumns:
      // left = 9 30 covers columns 9 to 38.
      if (column < 1 || width < 1 || column + width - 1 > kScreenColumns) {
        Fail(place, "the highlight must cover 1 to 80 cells within columns 1 to 80");
      }
      (left ? menu_.left_column : menu_.right_column) = column;
      (left ? menu_.left_width : menu_.right_width) = width;
    }
  }

  // After the section's last line: every key present, one item line per item.
  void Finish() {
    // Errors about missing keys point at the [menu NAME] header, since the key has no line of its
    // own.
    const std::string place = At(file_, menu_.line);
    for (const char* key : {"screen", "columns", "top", "left", "right"}) {
      if (!seen_.contains(key)) {
        Fail(place, "menu \"" + menu_.name + "\" has no \"" + key + " =\" line");
      }
    }
    // columns_line_ is set here because the loop above has already proved the columns key was
    // given; columns = 9 9 needs exactly 18 item lines.
    const int wanted = menu_.left_count + menu_.right_count;
    if (static_cast<int>(menu_.items.size()) != wanted) {
      Fail(At(file_, columns_line_), "menu \"" + menu_.name + "\" has " +
                                         std::to_string(menu_.items.size()) +
                                         " item lines; its columns need " + std::to_string(wanted));
    }
    // This runs only after every key is known to be present, since CheckRootGeometry looks up
    // lines with seen_.at.
    if (menu_.name == kRootMenuName) CheckRootGeometry();
  }

 private:
  // Reads exactly two integers, each in [low, high]; one word, three words or a number out of
  // range all report the expected form.
  std::pair<int, int> Pair(std::string_view value, const std::string& place,
                           const std::string& form, int low, int high) {
    const auto words = Words(value);
    std::optional<int> a, b;
    if (words.size() == 2) {
      a = Integer(words[0], low, high);
      b = Integer(words[1], low, high);
    }
    if (!a || !b) Fail(place, "expected " + form);
    return {*a, *b};
  }

  // Builds an ItemSpec from the text after "item ="; the first word picks the kind, and the word
  // count must match that kind's form or the line falls through to the last message.
  ItemSpec Item(std::string_view value, const std::string& place, int line) {
    const auto words = Words(value);
    ItemSpec item;
    item.line = line;
    // An empty value leaves kind empty, which matches no branch and ends in the final message.
    const std::string_view kind = words.empty() ? std::string_view() : words[0];
    if (kind == "submenu" && words.size() == 2) {
      if (!IsMenuName(words[1]))
        Fail(place, "\"" + std::string(words[1]) + "\" is not a menu name");
      item.kind = ItemKind::kSubmenu;
      item.menu = words[1];
    } else if ((kind == "exit" || kind == "back" || kind == "back127") && words.size() == 1) {
      item.kind = kind == "exit"   ? ItemKind::kExit
                  : kind == "back" ? ItemKind::kBack
                                   : ItemKind::kBackToo;
    } else if ((kind == "article" || kind == "text") && words.size() >= 2) {
      item.kind = kind == "article" ? ItemKind::kArticle : ItemKind::kText;
      // The file comes from the raw value after the keyword rather than from the words, so a name
      // with spaces survives; FileName trims the leading blank.
      item.file = FileName(value.substr(kind.size()));
    } else if (kind == "sectioned" && words.size() >= 2) {
      // The table is the last word, so at least three words are needed and the file name may
      // itself contain spaces.
      const auto table =
          words.size() >= 3 ? Integer(words.back(), 1, kSectionTableCount) : std::nullopt;
      if (!table) {
        Fail(place, "expected sectioned FILE TABLE, TABLE being its section table, 1 to 4");
      }
      item.kind = ItemKind::kSectioned;
      // Cuts the keyword from the front and the table word from the back of the trimmed value: for
      // "sectioned a b.txt 2" (19 characters), substr(9, 9) is " a b.txt ", which FileName trims
      // to "a b.txt".
      item.file =
          FileName(value.substr(kind.size(), value.size() - kind.size() - words.back().size()));
      item.table = *table;
    } else if (kind == "search" && words.size() == 1) {
      item.kind = ItemKind::kSearch;
    } else if ((kind == "vote" || kind == "member" || kind == "application" || kind == "quiz") &&
               words.size() >= 2) {
      item.kind = kind == "vote"          ? ItemKind::kVote
                  : kind == "member"      ? ItemKind::kMember
                  : kind == "application" ? ItemKind::kApplication
                                          : ItemKind::kQuiz;
      item.file = FileName(value.substr(kind.size()));
    } else if (kind == "program" && words.size() >= 2) {
      item.kind = ItemKind::kProgram;
      item.file = FileName(value.substr(kind.size()));
    } else if (kind == "game" && words.size() == 2) {
      item.kind = ItemKind::kGame;
      item.password = CheckedPassword(words[1], place);
    } else if (kind == "locked" && words.size() == 3) {
      if (!IsMenuName(words[1]))
        Fail(place, "\"" + std::string(words[1]) + "\" is not a menu name");
      item.kind = ItemKind::kLocked;
      item.menu = words[1];
      item.password = CheckedPassword(words[2], place);
    } else if (kind == "reserved" && words.size() == 2) {
      // The range is int16_t's, the type of the field the number is stored in.
      const auto type = Integer(words[1], INT16_MIN, INT16_MAX);
      if (!type) Fail(place, "expected reserved TYPE, a number from -32768 to 32767");
      // Types 0 and 9 open a menu record found through the item's offset, which a reserved
      // item does not have.
      if (*type == skarnvale::kItemSubmenu || *type == skarnvale::kItemLockedSection) {
        Fail(place, "reserved " + std::to_string(*type) +
                        " would open a menu record that is not there; use submenu NAME or "
                        "locked NAME PASSWORD");
      }
      item.kind = ItemKind::kReserved;
      item.type = static_cast<int16_t>(*type);
    } else {
      Fail(place,
           "expected item = submenu NAME, article FILE, text FILE, sectioned FILE TABLE, "
           "search, program FILE, game PASSWORD, locked NAME PASSWORD, vote FILE, member FILE, "
           "application FILE, quiz FILE, exit, back, back127 or reserved TYPE");
    }
    return item;
  }

  // The program's compiled root menu has this geometry; only its contents come from the issue.
  void CheckRootGeometry() {
    // Each failed check points at the line of the key it concerns, taken from seen_ or from the
    // lines stored in the MenuSpec.
    const auto check = [&](bool ok, int line, const char* wanted) {
      if (!ok) Fail(At(file_, line), std::string("the root menu must have ") + wanted);
    };
    check(menu_.left_count == 9 && menu_.right_count == 9, columns_line_, "columns = 9 9");
    check(menu_.top_row == 14, menu_.top_line, "top = 14 (items on rows 14 to 22)");
    check(menu_.left_column == 9 && menu_.left_width == 30, seen_.at("left"), "left = 9 30");
    check(menu_.right_column == 47 && menu_.right_width == 31, seen_.at("right"), "right = 47 31");
  }

  // Both are references into ParseManifest's frame and Manifest, and must outlive the parser.
  const std::string& file_;
  MenuSpec& menu_;
  std::map<std::string, int, std::less<>> seen_;  // key -> line
  // Line of "columns =", kept for the item-count message in Finish and the root check.
  int columns_line_ = 0;
};

// Every menu that an item opens (a submenu or a locked section) defined, every menu reached
// from the root.
void CheckMenuTree(const Manifest& manifest) {
  // The keys are views into the MenuSpec names, so they stay valid only while manifest.menus is
  // left unchanged during the check.
  std::map<std::string_view, const MenuSpec*> by_name;
  for (const MenuSpec& menu : manifest.menus) by_name[menu.name] = &menu;
  if (!by_name.contains(kRootMenuName)) Fail(manifest.file, "there is no [menu root]");
  for (const MenuSpec& menu : manifest.menus) {
    for (const ItemSpec& item : menu.items) {
      if (OpensMenu(item) && !by_name.contains(item.menu)) {
        Fail(At(manifest.file, item.line), "there is no [menu " + item.menu + "]");
      }
    }
  }
  // Breadth-first walk from the root. A menu is queued only when its name is first inserted into
  // reached, so menus that open each other are visited once and the walk ends.
  std::set<std::string_view> reached{kRootMenuName};
  std::queue<const MenuSpec*> next;
  next.push(by_name.at(kRootMenuName));
  while (!next.empty()) {
    for (const ItemSpec& item : next.front()->items) {
      if (OpensMenu(item) && reached.insert(item.menu).second) {
        next.push(by_name.at(item.menu));
      }
    }
    next.pop();
  }
  // Any defined menu outside reached is reported at its own header line.
  for (const MenuSpec& menu : manifest.menus) {
    if (!reached.contains(menu.name)) {
      Fail(At(manifest.file, menu.line),
           "menu \"" + menu.name + "\" is never reached from the root menu");
    }
  }
}

// Each section table belongs to one sectioned article and each sectioned article has one
// table; a search item searches the articles of all four tables.
void CheckSectionTables(const Manifest& manifest) {
  // by_table[t - 1] keeps the first sectioned item that uses table t, and by_file the first item
  // for each file. One file may appear on several items as long as the table is the same each
  // time, for example diary1.txt with table 1 in two menus.
  std::array<const ItemSpec*, kSectionTableCount> by_table{};
  std::map<std::string_view, const ItemSpec*> by_file;
  const ItemSpec* search = nullptr;
  for (const MenuSpec& menu : manifest.menus) {
    for (const ItemSpec& item : menu.items) {
      if (item.kind == ItemKind::kSearch && !search) search = &item;
      if (item.kind != ItemKind::kSectioned) continue;
      const std::string place = At(manifest.file, item.line);
      // item.table lies in 1..kSectionTableCount because Item read it through Integer with that
      // range, so the index is 0..3.
      const ItemSpec*& holder = by_table[static_cast<size_t>(item.table - 1)];
      if (holder && holder->file != item.file) {
        Fail(place, "section table " + std::to_string(item.table) + " already belongs to " +
                        holder->file + " (line " + std::to_string(holder->line) +
                        "); a table belongs to one sectioned article");
      }
      if (!holder) holder = &item;
      const auto [first, fresh] = by_file.emplace(item.file, &item);
      if (!fresh && first->second->table != item.table) {
        Fail(place, item.file + " already has section table " +
                        std::to_string(first->second->table) + " (line " +
                        std::to_string(first->second->line) +
                        "); a sectioned article has one table");
      }
    }
  }
  // Without a search item, some tables may stay unused.
  if (!search) return;
  std::string missing;
  for (int table = 1; table <= kSectionTableCount; ++table) {
    if (by_table[static_cast<size_t>(table - 1)]) continue;
    // Builds a list such as "2, 4" of the tables no sectioned item uses.
    missing += (missing.empty() ? "" : ", ") + std::to_string(table);
  }
  if (!missing.empty()) {
    Fail(At(manifest.file, search->line),
         "the search item searches the sectioned articles of section tables 1 to 4, but no "
         "sectioned article has table " +
             missing);
  }
}

// The [pictures] section: each key once.
void PictureKey(Manifest& manifest, std::string_view key, std::string_view value, int line) {
  // Maps each key to its index in layout_pictures; "letters" uses -1 to mean the separate
  // title_letters field.
  constexpr std::array<std::pair<std::string_view, int>, 5> kKeys = {{
      {"member", skarnvale::kLayoutMemberFormPicture},
      {"title", skarnvale::kLayoutTitlePicture},
      {"closing", skarnvale::kLayoutClosingPicture},
      {"intro", skarnvale::kLayoutIntroPicture},
      {"letters", -1},
  }};
  const std::string place = At(manifest.file, line);
  const auto found =
      std::find_if(kKeys.begin(), kKeys.end(), [&](const auto& k) { return k.first == key; });
  if (found == kKeys.end()) {
    Fail(place, "unknown key \"" + std::string(key) +
                    "\" ([pictures] has title, closing, intro, letters and member)");
  }
  PictureSpec& picture = found->second < 0
                             ? manifest.title_letters
                             : manifest.layout_pictures[static_cast<size_t>(found->second)];
  // A slot that already holds a file means the key was given before; its line is kept for the
  // message.
  if (!picture.file.empty()) {
    Fail(place,
         std::string(key) + " is given twice (first on line " + std::to_string(picture.line) + ")");
  }
  if (value.empty()) Fail(place, std::string(key) + " needs a file name");
  picture = PictureSpec{FileName(value), line};
}

}  // namespace

// Linear search by name; an unknown name fails with the manifest file as the place.
const MenuSpec& Manifest::Menu(std::string_view name) const {
  const auto it =
      std::find_if(menus.begin(), menus.end(), [&](const MenuSpec& m) { return m.name == name; });
  if (it == menus.end()) Fail(file, "there is no [menu " + std::string(name) + "]");
  return *it;
}

Manifest ParseManifest(std::string_view text, const std::string& file) {
  Manifest manifest;
  manifest.file = file;
  // parser is set only inside a [menu] section and settings only inside [settings], and the in_
  // flags mark the other three. Each header below resets the others, so at most one of them is
  // active at a time.
  std::optional<MenuParser> parser;
  int music_line = 0;  // of the [music] header
  bool in_music = false;
  int pictures_line = 0;  // of the [pictures] header
  bool in_pictures = false;
  int sounds_line = 0;  // of the [sounds] header
  bool in_sounds = false;
  int settings_line = 0;  // of the [settings] header
  std::optional<SettingsParser> settings;
  int line = 0;
  // Splits on '\n'. When the last line has no newline, find gives npos, min clamps end to
  // text.size(), and at moves past the end to stop the loop.
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string_view content = text.substr(at, end - at);
    at = end + 1;
    ++line;
    // Dropping a '\r' lets files with CRLF endings parse too. Everything from '#' on is then a
    // comment, so no value can contain '#'.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    content = Trim(content.substr(0, content.find('#')));
    if (content.empty()) continue;
    const std::string place = At(file, line);
    if (content.front() == '[') {
      // The header's inside is the text after '[' and before a closing ']' if there is one: "[menu
      // root]" gives "menu root". The ']' is tested on its own below, so "[music" still fails.
      const auto words = Words(content.substr(1, content.size() - 1 - (content.back() == ']')));
      // Every header ends a [settings] section, whether or not it starts another.
      settings.reset();
      if (content.back() == ']' && words.size() == 1 && words[0] == kSettingsSectionName) {
        if (settings_line != 0) {
          Fail(place, "[settings] is already given on line " + std::to_string(settings_line));
        }
        // The open menu is closed before the section changes, so its checks run with the lines it
        // has.
        if (parser) parser->Finish();
        parser.reset();
        in_music = false;
        in_pictures = false;
        in_sounds = false;
        settings_line = line;
        settings.emplace(manifest.file, manifest.settings);
        continue;
      }
      if (content.back() == ']' && words.size() == 1 && words[0] == "music") {
        if (music_line != 0) {
          Fail(place, "[music] is already given on line " + std::to_string(music_line));
        }
        if (parser) parser->Finish();
        parser.reset();
        music_line = line;
        in_music = true;
        in_pictures = false;
        in_sounds = false;
        continue;
      }
      if (content.back() == ']' && words.size() == 1 && words[0] == "pictures") {
        if (pictures_line != 0) {
          Fail(place, "[pictures] is already given on line " + std::to_string(pictures_line));
        }
        if (parser) parser->Finish();
        parser.reset();
        pictures_line = line;
        in_music = false;
        in_pictures = true;
        in_sounds = false;
        continue;
      }
      if (content.back() == ']' && words.size() == 1 && words[0] == "sounds") {
        if (sounds_line != 0) {
          Fail(place, "[sounds] is already given on line " + std::to_string(sounds_line));
        }
        if (parser) parser->Finish();
        parser.reset();
        sounds_line = line;
        in_music = false;
        in_pictures = false;
        in_sounds = true;
        continue;
      }
      if (content.back() != ']' || words.size() != 2 || words[0] != "menu" ||
          !IsMenuName(words[1])) {
        Fail(place,
             "expected a section header [menu NAME] (NAME of letters, digits, _ and -), "
             "[music], [pictures], [settings] or [sounds]");
      }
      in_music = false;
      in_pictures = false;
      in_sounds = false;
      // A menu name may be defined only once; the message names the first definition's header
      // line.
      for (const MenuSpec& other : manifest.menus) {
        if (other.name == words[1]) {
          Fail(place, "menu \"" + other.name + "\" is already defined on line " +
                          std::to_string(other.line));
        }
      }
      // Finish must run before emplace_back, because adding a MenuSpec can reallocate
      // manifest.menus and leave the old parser's reference dangling.
      if (parser) parser->Finish();
      MenuSpec& menu = manifest.menus.emplace_back();
      menu.name = words[1];
      menu.line = line;
      parser.emplace(manifest.file, menu);
      continue;
    }
    // Only the first '=' splits the line, so a value may itself contain '='.
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) Fail(place, "expected KEY = VALUE or [menu NAME]");
    const std::string_view key = Trim(content.substr(0, equals));
    const std::string_view value = Trim(content.substr(equals + 1));
    if (settings) {
      settings->Key(key, value, line);
      continue;
    }
    if (in_pictures) {
      PictureKey(manifest, key, value, line);
      continue;
    }
    if (in_sounds) {
      if (key != "effect") {
        Fail(place, "unknown key \"" + std::string(key) + "\" ([sounds] has effect lines)");
      }
      // An eleventh effect line fails at once and points back to the first; fewer than ten is
      // caught after the loop.
      if (manifest.effects.size() == skarnvale::kSampleAreaEntries) {
        Fail(place,
             "an eleventh effect: [sounds] names effects 1 to 10, one line each (the "
             "first on line " +
                 std::to_string(manifest.effects.front().line) + ")");
      }
      if (value.empty()) Fail(place, "effect needs a file name");
      manifest.effects.push_back(SoundSpec{FileName(value), line});
      continue;
    }
    if (in_music) {
      if (key != "track") {
        Fail(place, "unknown key \"" + std::string(key) + "\" ([music] has track lines)");
      }
      if (value.empty()) Fail(place, "track needs a file name");
      manifest.tracks.push_back(TrackSpec{FileName(value), line});
      continue;
    }
    // KEY = VALUE lines before any header belong to no section.
    if (!parser) Fail(place, "a [menu NAME] header must come first");
    parser->Key(key, value, line);
  }
  // The last menu has no following header to close it.
  if (parser) parser->Finish();
  // The counts are checked only when the section was given; without it, tracks or effects stay
  // empty.
  if (music_line != 0 && manifest.tracks.size() != skarnvale::kTrackCount) {
    Fail(At(file, music_line),
         "[music] has " + std::to_string(manifest.tracks.size()) + " track lines; it needs " +
             std::to_string(skarnvale::kTrackCount) + ", tracks 0 to 11 in order");
  }
  if (sounds_line != 0 && manifest.effects.size() != skarnvale::kSampleAreaEntries) {
    Fail(At(file, sounds_line),
         "[sounds] has " + std::to_string(manifest.effects.size()) + " effect lines; it needs " +
             std::to_string(skarnvale::kSampleAreaEntries) + ", effects 1 to 10 in order");
  }
  // The tree and table checks need every menu, so they come last; CheckMenuTree also guarantees
  // the root menu that Manifest::Root looks up.
  CheckMenuTree(manifest);
  CheckSectionTables(manifest);
  return manifest;
}

// The joined path both locates the file and names it in every message.
Manifest ReadManifest(const std::filesystem::path& issue_dir) {
  const std::filesystem::path path = issue_dir / kManifestName;
  const std::vector<uint8_t> bytes = ReadSourceFile(path, kMaxManifestSize);
  // The bytes are viewed as characters in place, and the vector lives until ParseManifest returns.
  return ParseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                       path.string());
}

}  // namespace issue_builder
