/*
 * Lays out a magazine issue as one archive of bytes and loads every source file it needs.
 * BuildIssue reads the manifest's screens, item contents, tunes, pictures, title letters and
 * sounds, then hands them to LayOutIssue. LayOutIssue walks the menus reachable from the root,
 * breadth first, and appends their pieces in a fixed order: screens and zeroed record slots,
 * contents, passwords, pictures, the sample area, then the settings record. ArchiveWriter::Append
 * returns each piece's offset, which is what lets the slots be reserved first and overwritten with
 * Replace once every offset a menu record points at is known. Finish then adds the trailer.
 */
#include "issue_builder/archive_layout.h"

#include <algorithm>
#include <limits>
#include <queue>
#include <set>
#include <stdexcept>
#include <tuple>

#include "issue_builder/build_error.h"
#include "issue_builder/form_source.h"
#include "issue_builder/sound_source.h"
#include "issue_builder/vault_items.h"
#include "shell/issue_data.h"

namespace issue_builder {
namespace {

using skarnvale::MenuRecord;

// Row 1 of every menu screen is painted over with the reader's status line (78 cells).
constexpr int kStatusLineCells = 78;
// Article and plain text sources; their laid-out forms have their own, smaller limits.
constexpr size_t kMaxContentFileSize = 1 << 20;
// A tune's text: a tune of 32 full patterns is about 400 KB of text.
constexpr size_t kMaxTuneFileSize = 1 << 20;
// A picture file: a 640x480 true-colour PNG that hardly compresses is about 1 MB.
constexpr size_t kMaxPictureFileSize = 4 << 20;
// A sound file: the longest effects the reader holds, 19 seconds, as a WAV of 16-bit stereo at
// 384000 frames a second.
constexpr size_t kMaxSoundFileSize = 32 << 20;

// The pictures of the layout offsets in messages, by role.
constexpr std::array<const char*, kLayoutPictureCount> kPictureKeys = {"member", "title", "closing",
                                                                       "intro"};
// Indexed by the same picture role as kPictureKeys, so the two always name the same picture in one
// message.
constexpr std::array<const char*, kLayoutPictureCount> kPictureMeanings = {
    "member-form picture", "title picture", "closing picture", "intro picture"};

// The section tables must be exactly kSectionTableCount tables of kSectionTableBytes each;
// changing either size without the other stops the build here.
static_assert(sizeof skarnvale::SectionTables == kSectionTableCount * kSectionTableBytes);

// Characters 00h, space and FFh all show as empty cells, so any of them counts as undrawn.
bool IsBlank(uint8_t c) {
  return c == 0x00 || c == 0x20 || c == 0xFF;
}

// Fails when the menu's item rows run past the bottom of its screen, or when anything is drawn
// where the status line goes.
void CheckMenuScreen(const Manifest& manifest, const MenuSpec& menu, const MenuScreen& source) {
  const Screen& screen = source.screen;
  // The taller of the two columns sets the last row: with top_row 5, eight left items and six
  // right, the items take rows 5 to 12, so a 10-row screen fails.
  const int last_row = menu.top_row + std::max(menu.left_count, menu.right_count) - 1;
  if (last_row > screen.Rows()) {
    Fail(At(manifest.file, menu.top_line), "the items of menu \"" + menu.name + "\" take rows " +
                                               std::to_string(menu.top_row) + " to " +
                                               std::to_string(last_row) + ", but " + source.file +
                                               " has " + std::to_string(screen.Rows()) + " rows");
  }
  // Columns and rows count from 1, matching the numbers in the message.
  for (int column = 1; column <= kStatusLineCells; ++column) {
    if (!IsBlank(screen.Character(1, column))) {
      Fail(source.file,
           "row 1 must be blank in columns 1 to 78 (the reader writes its status "
           "line there), but column " +
               std::to_string(column) + " is drawn on");
    }
  }
}

// The menus reached from the root, root first, then in the order their items name them.
std::vector<const MenuSpec*> MenusInOrder(const Manifest& manifest) {
  // The loop goes by index because order grows while it is walked; iterators would be invalidated
  // by push_back. Seeding seen with the root keeps an item that leads back to it from listing it
  // again, and menus no item reaches never appear.
  std::vector<const MenuSpec*> order{&manifest.Root()};
  std::set<std::string_view> seen{kRootMenuName};
  for (size_t i = 0; i < order.size(); ++i) {
    for (const ItemSpec& item : order[i]->items) {
      if (OpensMenu(item) && seen.insert(item.menu).second) {
        order.push_back(&manifest.Menu(item.menu));
      }
    }
  }
  return order;
}

// Maps the manifest's item kind to the type number the reader expects. Reserved items, and any
// kind value outside the enumeration, pass their own item.type through unchanged.
int16_t TypeOf(const ItemSpec& item) {
  switch (item.kind) {
    case ItemKind::kSubmenu:
      return skarnvale::kItemSubmenu;
    case ItemKind::kExit:
      return skarnvale::kItemExitWithMessage;
    case ItemKind::kBack:
      return skarnvale::kItemBack;
    case ItemKind::kBackToo:
      return skarnvale::kItemBackToo;
    case ItemKind::kReserved:
      return item.type;
    case ItemKind::kArticle:
      return skarnvale::kItemArticle;
    case ItemKind::kText:
      return skarnvale::kItemPlainText;
    case ItemKind::kSectioned:
      return skarnvale::kItemSectionedArticle;
    case ItemKind::kSearch:
      return skarnvale::kItemSearch;
    case ItemKind::kProgram:
      return skarnvale::kItemProgram;
    case ItemKind::kGame:
      return skarnvale::kItemGame;
    case ItemKind::kLocked:
      return skarnvale::kItemLockedSection;
    case ItemKind::kVote:
      return skarnvale::kItemVotingForm;
    case ItemKind::kMember:
      return skarnvale::kItemMemberForm;
    case ItemKind::kApplication:
      return skarnvale::kItemApplicationForm;
    case ItemKind::kQuiz:
      return skarnvale::kItemQuiz;
  }
  return item.type;
}

// The forms and the quiz, drawn on the tall page.
std::optional<FormKind> FormKindOf(const ItemSpec& item) {
  switch (item.kind) {
    case ItemKind::kVote:
      return FormKind::kVote;
    case ItemKind::kMember:
      return FormKind::kMember;
    case ItemKind::kApplication:
      return FormKind::kApplication;
    case ItemKind::kQuiz:
      return FormKind::kQuiz;
    default:
      return std::nullopt;
  }
}

// Items whose bytes sit in the contents map. BuildIssue loads and LayOutIssue stores exactly these
// kinds, so both must use this one test.
bool HasContent(const ItemSpec& item) {
  return item.kind == ItemKind::kArticle || item.kind == ItemKind::kText ||
         item.kind == ItemKind::kSectioned || item.kind == ItemKind::kProgram ||
         FormKindOf(item).has_value();
}

// A view of the string's characters as bytes; it is only valid while the string lives.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Keying on kind as well as file stores one file used as two kinds twice, once in each laid-out
// form, while the same kind and file share a single copy.
ContentKey KeyOf(const ItemSpec& item) {
  return {item.kind, item.file};
}

// Each entry is kSectionEntryBytes long: the label length in byte 0, the label from byte 1, and a
// little-endian offset in bytes 13 and 14. The first section always starts at 0 and the others at
// row × kRowBytes. A final entry holding only article_size marks the end: with two sections, entry
// 2 carries the article's size.
SectionTable EncodeSectionTable(const std::vector<SectionMark>& sections, size_t article_size) {
  // Checked writes: seven sections of labels of at most 12 characters fill the table exactly.
  SectionTable table{};
  const auto put_offset = [&](size_t entry, size_t offset) {
    table.at(entry * kSectionEntryBytes + 13) = static_cast<uint8_t>(offset & 0xFF);
    table.at(entry * kSectionEntryBytes + 14) = static_cast<uint8_t>(offset >> 8 & 0xFF);
  };
  for (size_t entry = 0; entry < sections.size(); ++entry) {
    const std::string& label = sections[entry].label;
    if (label.size() > kMaxSectionLabel) throw std::length_error("section label too long");
    table.at(entry * kSectionEntryBytes) = static_cast<uint8_t>(label.size());
    for (size_t i = 0; i < label.size(); ++i) {
      table.at(entry * kSectionEntryBytes + 1 + i) = static_cast<uint8_t>(label[i]);
    }
    put_offset(entry, entry == 0 ? 0 : static_cast<size_t>(sections[entry].row * kRowBytes));
  }
  put_offset(sections.size(), article_size);
  return table;
}

// XOR with a constant undoes itself, so the reader can unscramble with the same operation, and
// Replace can rescramble just the span it overwrites.
void Scramble(std::span<uint8_t> bytes) {
  for (uint8_t& b : bytes) b ^= skarnvale::kScrambleConstant;
}

// Offsets are int32_t, so the archive plus its trailer must stay within INT32_MAX. The test
// subtracts from the limit rather than adding, and since every earlier Append kept offset plus
// trailer under the limit, the subtraction cannot wrap. Only the archive's copy is scrambled; the
// caller's bytes are left as they are.
int32_t ArchiveWriter::Append(std::span<const uint8_t> bytes, Form form) {
  const size_t offset = bytes_.size();
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - offset -
                         sizeof skarnvale::kArchiveTrailer) {
    Fail("archive", "the issue does not fit in an archive of 2 GB");
  }
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  if (form == Form::kScrambled) Scramble(std::span(bytes_).subspan(offset));
  return static_cast<int32_t>(offset);
}

// Overwrites in place without growing the archive. offset and bytes.size() must lie inside a span
// laid down by an earlier Append, normally a zeroed placeholder of the same size.
void ArchiveWriter::Replace(int32_t offset, std::span<const uint8_t> bytes, Form form) {
  const std::span<uint8_t> place =
      std::span(bytes_).subspan(static_cast<size_t>(offset), bytes.size());
  std::copy(bytes.begin(), bytes.end(), place.begin());
  if (form == Form::kScrambled) Scramble(place);
}

// Returns a copy and leaves the writer unchanged. The trailer follows everything, so the archive
// length includes it.
std::vector<uint8_t> ArchiveWriter::Finish() const {
  std::vector<uint8_t> archive = bytes_;
  archive.insert(archive.end(), std::begin(skarnvale::kArchiveTrailer),
                 std::end(skarnvale::kArchiveTrailer));
  return archive;
}

BuiltIssue LayOutIssue(const Manifest& manifest, const std::map<std::string, MenuScreen>& screens,
                       const std::map<ContentKey, ItemContent>& contents,
                       const PictureFiles& pictures,
                       const std::optional<skarnvale::SampleSet>& sounds) {
  const std::vector<const MenuSpec*> menus = MenusInOrder(manifest);
  // Only menus that some submenu item opens get a record slot in the archive; the root's record
  // goes to issue.root_record instead, and into the archive as well only if a submenu item also
  // opens the root.
  std::set<std::string_view> opened;  // menus whose record an item opens
  for (const MenuSpec* menu : menus) {
    for (const ItemSpec& item : menu->items) {
      if (item.kind == ItemKind::kSubmenu) opened.insert(item.menu);
    }
  }

  ArchiveWriter archive;
  std::map<std::string_view, int32_t> screen_offset, record_offset;
  // A zeroed placeholder of record size. Reserving it now fixes the record's offset before the
  // records can be encoded, since they point at data appended later.
  const std::array<uint8_t, skarnvale::kMenuRecordSize> unfilled{};
  for (const MenuSpec* menu : menus) {
    // Throws std::out_of_range for a menu without a screen; BuildIssue loads a screen for every
    // menu in the manifest.
    const MenuScreen& source = screens.at(menu->name);
    CheckMenuScreen(manifest, *menu, source);
    screen_offset[menu->name] =
        archive.Append(source.screen.cells, ArchiveWriter::Form::kScrambled);
    if (opened.contains(menu->name)) {
      record_offset[menu->name] = archive.Append(unfilled, ArchiveWriter::Form::kScrambled);
    }
  }

  // Item contents, after the menus, in the order the menus name them.
  BuiltIssue issue;
  // A content shared by several items is stored once, and every item gets the same offset and
  // size.
  std::map<ContentKey, std::pair<int32_t, int32_t>> stored;  // offset and size
  for (const MenuSpec* menu : menus) {
    for (const ItemSpec& item : menu->items) {
      if (!HasContent(item) || stored.contains(KeyOf(item))) continue;
      const ItemContent& content = contents.at(KeyOf(item));
      std::vector<uint8_t> bytes = content.bytes;
      // A sectioned article gets its table number appended as one extra byte, and its stored size
      // counts that byte. The section table gets the size without it: an 8000-byte article in
      // table 2 is stored as 8001 bytes ending in 2, and section_tables[1] ends its sections at
      // 8000. Table numbers start at 1.
      if (item.kind == ItemKind::kSectioned) {
        bytes.push_back(static_cast<uint8_t>(item.table));
        const size_t table = static_cast<size_t>(item.table - 1);
        issue.section_tables[table] = EncodeSectionTable(content.sections, content.bytes.size());
      }
      const int32_t offset = archive.Append(bytes, ArchiveWriter::Form::kScrambled);
      stored[KeyOf(item)] = {offset, static_cast<int32_t>(bytes.size())};
      if (item.kind == ItemKind::kSectioned) {
        // The reader finds each sectioned article by its table number through these layout offsets
        // as well.
        issue.layout_offsets[skarnvale::kLayoutSearchArticle1 + item.table - 1] = offset;
      }
    }
  }

  // Stored passwords, scrambled: the game's once for each password; a locked section's
  // followed by a record of its menu, where the reader looks for it, once for each menu and
  // password.
  std::map<std::string_view, int32_t> game_password;
  // Keyed by menu and password, so one password that locks two menus is stored twice, each copy
  // followed by its own placeholder. locked_records collects the placeholders so they can be
  // filled once the menu's record is encoded.
  std::map<std::pair<std::string_view, std::string_view>, int32_t> locked_password;
  std::map<std::string_view, std::vector<int32_t>> locked_records;  // by menu
  for (const MenuSpec* menu : menus) {
    for (const ItemSpec& item : menu->items) {
      // Game passwords are keyed by password alone, so games that share one share a single stored
      // copy.
      if (item.kind == ItemKind::kGame && !game_password.contains(item.password)) {
        game_password[item.password] =
            archive.Append(Bytes(item.password), ArchiveWriter::Form::kScrambled);
      }
      if (item.kind == ItemKind::kLocked &&
          !locked_password.contains({item.menu, item.password})) {
        locked_password[{item.menu, item.password}] =
            archive.Append(Bytes(item.password), ArchiveWriter::Form::kScrambled);
        locked_records[item.menu].push_back(
            archive.Append(unfilled, ArchiveWriter::Form::kScrambled));
      }
    }
  }

  // Pictures, stored plain: those of the layout offsets, then those of the items in the order
  // the menus name them; a file named in several places once.
  std::map<std::string_view, int32_t> picture_offset;
  // Returns 0 when there is no picture. The emplace reserves the entry before the picture is
  // appended, so a file stored once returns the same offset on every later call. pictures.at
  // throws for a file LoadPictures did not load.
  const auto store_picture = [&](const PictureSpec& picture) {
    if (picture.file.empty()) return int32_t{0};
    const auto [at, fresh] = picture_offset.emplace(picture.file, 0);
    if (fresh) at->second = archive.Append(pictures.at(picture.file), ArchiveWriter::Form::kPlain);
    return at->second;
  };
  // The first layout offsets are the picture roles, in the order of kPictureKeys.
  for (size_t role = 0; role < manifest.layout_pictures.size(); ++role) {
    issue.layout_offsets[role] = store_picture(manifest.layout_pictures[role]);
  }
  // Storing item pictures here places them before the records, so the call at the item loop below
  // only looks up offsets that already exist.
  for (const MenuSpec* menu : menus) {
    for (const ItemSpec& item : menu->items) store_picture(item.picture);
  }

  // Slot 0 of the record holds the menu's own screen; items fill slots 1 to n. Items of other
  // kinds, such as exit, back or search, keep the record's default offset and size.
  for (const MenuSpec* menu : menus) {
    MenuRecord record;
    record.LeftCount = static_cast<int16_t>(menu->left_count);
    record.RightCount = static_cast<int16_t>(menu->right_count);
    record.TopRow = static_cast<int16_t>(menu->top_row);
    record.LeftColumn = static_cast<int16_t>(menu->left_column);
    record.LeftWidth = static_cast<int16_t>(menu->left_width);
    record.RightColumn = static_cast<int16_t>(menu->right_column);
    record.RightWidth = static_cast<int16_t>(menu->right_width);
    record.ItemOffset[0] = screen_offset.at(menu->name);
    record.ItemSize[0] = static_cast<int32_t>(screens.at(menu->name).screen.cells.size());
    for (size_t i = 1; i <= menu->items.size(); ++i) {
      const ItemSpec& item = menu->items[i - 1];
      record.ItemType[i] = TypeOf(item);
      record.ItemPicture[i] = store_picture(item.picture);
      if (item.kind == ItemKind::kSubmenu) {
        record.ItemOffset[i] = record_offset.at(item.menu);
        record.ItemSize[i] = static_cast<int32_t>(skarnvale::kMenuRecordSize);
      } else if (HasContent(item)) {
        std::tie(record.ItemOffset[i], record.ItemSize[i]) = stored.at(KeyOf(item));
      } else if (item.kind == ItemKind::kGame) {
        record.ItemOffset[i] = game_password.at(item.password);
        record.ItemSize[i] = static_cast<int32_t>(item.password.size());
      } else if (item.kind == ItemKind::kLocked) {
        record.ItemOffset[i] = locked_password.at({item.menu, item.password});
        record.ItemSize[i] = static_cast<int32_t>(item.password.size());
      }
    }
    std::array<uint8_t, skarnvale::kMenuRecordSize> bytes;
    skarnvale::EncodeMenuRecord(record, bytes.data());
    if (menu->name == kRootMenuName) issue.root_record = bytes;
    // The placeholders were scrambled when appended, so Replace scrambles the encoded record as
    // well.
    if (opened.contains(menu->name)) {
      archive.Replace(record_offset.at(menu->name), bytes, ArchiveWriter::Form::kScrambled);
    }
    // Every password of a menu's locked sections is followed by its own copy of this menu's
    // record.
    if (const auto locked = locked_records.find(menu->name); locked != locked_records.end()) {
      for (const int32_t at : locked->second) {
        archive.Replace(at, bytes, ArchiveWriter::Form::kScrambled);
      }
    }
  }
  // The sample area, stored as it is: only its lengths are scrambled.
  if (sounds) {
    issue.layout_offsets[skarnvale::kLayoutSampleArea] =
        archive.Append(skarnvale::EncodeSampleArea(*sounds), ArchiveWriter::Form::kPlain);
  }
  // The settings record, stored plain: the reader writes it back in place.
  issue.layout_offsets[skarnvale::kLayoutSettingsRecord] =
      archive.Append(manifest.settings, ArchiveWriter::Form::kPlain);
  // The length is taken after Finish, so it counts the trailer.
  issue.archive = archive.Finish();
  issue.layout_offsets[skarnvale::kLayoutArchiveLength] =
      static_cast<int32_t>(issue.archive.size());
  return issue;
}

// Loads contents for every menu in the manifest, including menus the root never reaches;
// LayOutIssue then stores only the reachable ones. A key already loaded is skipped, so a shared
// file is read and laid out once.
BuiltIssue BuildIssue(const std::filesystem::path& issue_dir,
                      const std::filesystem::path& programs_dir) {
  const Manifest manifest = ReadManifest(issue_dir);
  std::map<std::string, MenuScreen> screens;
  std::map<ContentKey, ItemContent> contents;
  for (const MenuSpec& menu : manifest.menus) {
    const auto path = SourcePath(issue_dir, menu.screen, At(manifest.file, menu.screen_line));
    screens[menu.name] = MenuScreen{path.string(), LoadScreen(path)};
    for (const ItemSpec& item : menu.items) {
      if (!HasContent(item) || contents.contains(KeyOf(item))) continue;
      if (item.kind == ItemKind::kProgram) {
        contents[KeyOf(item)].bytes =
            LoadProgram(issue_dir, programs_dir, item.file, At(manifest.file, item.line));
        continue;
      }
      const auto source = SourcePath(issue_dir, item.file, At(manifest.file, item.line));
      // Forms and the quiz are built from their source by LoadFormItem. Plain text becomes
      // characters, and articles are laid out into cells and sections.
      if (const auto form = FormKindOf(item)) {
        contents[KeyOf(item)].bytes = LoadFormItem(*form, source);
        continue;
      }
      const std::vector<uint8_t> bytes = ReadSourceFile(source, kMaxContentFileSize);
      ItemContent& content = contents[KeyOf(item)];
      if (item.kind == ItemKind::kText) {
        content.bytes = PlainTextCharacters(bytes, source.string());
      } else {
        Article article = LayOutArticle(
            bytes, source.string(),
            item.kind == ItemKind::kSectioned ? ArticleForm::kSectioned : ArticleForm::kPlain);
        content.bytes = std::move(article.cells);
        content.sections = std::move(article.sections);
      }
    }
  }
  std::vector<tune_compiler::Tune> tracks = CompileTracks(manifest, issue_dir);
  const PictureFiles pictures = LoadPictures(manifest, issue_dir);
  const TitleLetterImages letters = LoadTitleLetters(manifest, issue_dir);
  const std::optional<skarnvale::SampleSet> sounds = LoadSounds(manifest, issue_dir);
  BuiltIssue issue = LayOutIssue(manifest, screens, contents, pictures, sounds);
  issue.tracks = std::move(tracks);
  issue.title_letters = letters;
  return issue;
}

// First checks that the pictures the reader always needs are named, and the member-form picture
// whenever any item is a member form. Then it converts each named picture. The set keys on file
// and role, so a file used in two roles is converted once for each role.
PictureFiles LoadPictures(const Manifest& manifest, const std::filesystem::path& issue_dir) {
  for (const int role : {skarnvale::kLayoutTitlePicture, skarnvale::kLayoutClosingPicture,
                         skarnvale::kLayoutIntroPicture}) {
    const auto r = static_cast<size_t>(role);
    if (manifest.layout_pictures[r].file.empty()) {
      Fail(manifest.file, std::string("the issue has no ") + kPictureMeanings[r] +
                              ", which the reader always shows; name it in [pictures] as " +
                              kPictureKeys[r] + " = FILE");
    }
  }
  if (manifest.title_letters.file.empty()) {
    Fail(manifest.file,
         "the issue has no title letters, which the intro always shows; name their strip in "
         "[pictures] as letters = FILE");
  }
  const PictureSpec& member = manifest.layout_pictures[skarnvale::kLayoutMemberFormPicture];
  for (const MenuSpec& menu : manifest.menus) {
    for (const ItemSpec& item : menu.items) {
      if (TypeOf(item) == skarnvale::kItemMemberForm && member.file.empty()) {
        Fail(At(manifest.file, item.line),
             "the member form shows the member-form picture when it closes, but the issue has "
             "none; name it in [pictures] as member = FILE");
      }
    }
  }

  PictureFiles files;
  std::set<std::pair<std::string, PictureRole>> done;
  const auto load = [&](const PictureSpec& picture, PictureRole role) {
    if (picture.file.empty() || !done.emplace(picture.file, role).second) return;
    const std::string place = At(manifest.file, picture.line);
    const auto path = SourcePath(issue_dir, picture.file, place);
    files[picture.file] = ReaderPicture(ReadSourceFile(path, kMaxPictureFileSize),
                                        PictureName{place, picture.file}, role);
  };
  // The layout pictures are loaded first, with only the intro in the intro role, then the item
  // pictures in manifest order.
  for (size_t role = 0; role < manifest.layout_pictures.size(); ++role) {
    load(manifest.layout_pictures[role],
         role == skarnvale::kLayoutIntroPicture ? PictureRole::kIntro : PictureRole::kShown);
  }
  for (const MenuSpec& menu : manifest.menus) {
    for (const ItemSpec& item : menu.items) load(item.picture, PictureRole::kShown);
  }
  return files;
}

TitleLetterImages LoadTitleLetters(const Manifest& manifest,
                                   const std::filesystem::path& issue_dir) {
  const PictureSpec& strip = manifest.title_letters;
  const std::string place = At(manifest.file, strip.line);
  const auto path = SourcePath(issue_dir, strip.file, place);
  return TitleLettersFromStrip(ReadSourceFile(path, kMaxPictureFileSize),
                               PictureName{place, strip.file});
}

std::optional<skarnvale::SampleSet> LoadSounds(const Manifest& manifest,
                                               const std::filesystem::path& issue_dir) {
  // With any effects named, exactly samples.size() are read; .at throws std::out_of_range when the
  // manifest lists fewer.
  if (manifest.effects.empty()) return std::nullopt;
  skarnvale::SampleSet samples;
  size_t total = 0;
  for (size_t effect = 0; effect < samples.size(); ++effect) {
    const SoundSpec& sound = manifest.effects.at(effect);
    const std::string place = At(manifest.file, sound.line);
    const auto path = SourcePath(issue_dir, sound.file, place);
    samples[effect] =
        MixerSamples(ReadSourceFile(path, kMaxSoundFileSize), SoundName{place, sound.file});
    // The running total is checked after each effect, so the error names the first effect that
    // passes the limit.
    total += samples[effect].size();
    if (total > skarnvale::kSampleStoreLimitBytes) {
      Fail(place, "the effects up to this one take " + std::to_string(total) +
                      " bytes at the mixer's rate; all ten together may take at most " +
                      std::to_string(skarnvale::kSampleStoreLimitBytes) +
                      " (the reader sets aside " + std::to_string(skarnvale::kSampleStoreLimitKB) +
                      " KB of extended memory for them)");
    }
  }
  return samples;
}

std::vector<tune_compiler::Tune> CompileTracks(const Manifest& manifest,
                                               const std::filesystem::path& issue_dir) {
  std::vector<tune_compiler::Tune> tunes;
  for (const TrackSpec& track : manifest.tracks) {
    const auto source = SourcePath(issue_dir, track.file, At(manifest.file, track.line));
    const std::vector<uint8_t> bytes = ReadSourceFile(source, kMaxTuneFileSize);
    try {
      tunes.push_back(tune_compiler::CompileTune(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          source.string()));
    } catch (const tune_compiler::TuneError& error) {
      // Rethrown as BuildError with the same message, so callers catch a single error type for
      // every build failure.
      throw BuildError(error.what());
    }
  }
  return tunes;
}

}  // namespace issue_builder
