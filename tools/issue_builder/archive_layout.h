// Lays an issue out as the archive the reader reads: items placed one after another, each
// found through the offsets of a menu record (the search articles also through the layout
// offsets and their section tables), and a plain trailer at the end.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "issue_builder/article_layout.h"
#include "issue_builder/manifest.h"
#include "issue_builder/picture_source.h"
#include "issue_builder/screen_source.h"
#include "shell/archive_format.h"
#include "sound/sample_area_format.h"
#include "tune_compiler/tune_source.h"

namespace issue_builder {

// XORs every byte with the scramble constant; doing it twice gives the bytes back.
void Scramble(std::span<uint8_t> bytes);

class ArchiveWriter {
 public:
  enum class Form { kScrambled, kPlain };

  // Places an item after the last one; returns its archive offset.
  int32_t Append(std::span<const uint8_t> bytes, Form form);
  // Overwrites a placed item, for a record whose offsets were not known when it was placed.
  void Replace(int32_t offset, std::span<const uint8_t> bytes, Form form);
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  // The items followed by the trailer.
  std::vector<uint8_t> Finish() const;

 private:
  std::vector<uint8_t> bytes_;
};

// A menu's screen and the file it came from, for messages.
struct MenuScreen {
  std::string file;
  Screen screen;
};

// The content of an item read from a file, as the reader holds it: an article's cells (with a
// sectioned article's sections), a plain text's characters or a program's bytes.
struct ItemContent {
  std::vector<uint8_t> bytes;
  std::vector<SectionMark> sections;
};
// Items of one kind and one file have one content.
using ContentKey = std::pair<ItemKind, std::string>;
ContentKey KeyOf(const ItemSpec& item);

// A section table (the layout is shared with the reader): entry 1 at offset 0, so that it
// covers row 0.
constexpr size_t kSectionEntryBytes = skarnvale::kSectionEntryBytes;
constexpr size_t kSectionTableBytes = skarnvale::kSectionTableBytes;
using SectionTable = std::array<uint8_t, kSectionTableBytes>;
SectionTable EncodeSectionTable(const std::vector<SectionMark>& sections, size_t article_size);

// The pictures as the archive stores them (GIFs the reader shows), by the file they came from.
using PictureFiles = std::map<std::string, std::vector<uint8_t>>;

struct BuiltIssue {
  std::vector<uint8_t> archive;
  std::array<uint8_t, skarnvale::kMenuRecordSize> root_record{};  // compiled in, not scrambled
  std::array<int32_t, skarnvale::kLayoutRoleCount> layout_offsets{};
  std::array<SectionTable, kSectionTableCount> section_tables{};  // tables 1..4; unused: zeros
  std::vector<tune_compiler::Tune> tracks;  // the tunes of tracks 0..11; none without [music]
  TitleLetterImages title_letters{};        // compiled in; empty letters without a strip
};

// Checks each menu against its screen (the status row is blank, the items are on the screen)
// and lays the issue out. Every menu reached from the root is stored with its screen; the
// record of every menu that an item opens is stored once, however many items open it, and so
// is the content of a file that several items show, and a picture that several places name.
// Pictures are stored plain, after the items, and the sample area after them (none without
// sounds: its layout offset stays 0).
BuiltIssue LayOutIssue(const Manifest& manifest, const std::map<std::string, MenuScreen>& screens,
                       const std::map<ContentKey, ItemContent>& contents = {},
                       const PictureFiles& pictures = {},
                       const std::optional<skarnvale::SampleSet>& sounds = std::nullopt);

// Checks that the manifest names every picture the reader shows whatever the reader does (the
// title, closing and intro pictures and the title letters) and the member-form picture when an
// item opens the member form; reads, checks and converts every picture it names.
PictureFiles LoadPictures(const Manifest& manifest, const std::filesystem::path& issue_dir);
TitleLetterImages LoadTitleLetters(const Manifest& manifest,
                                   const std::filesystem::path& issue_dir);

// Reads and converts the WAV files of the manifest's ten effects; refuses a file the builder
// cannot read and effects that together would not fit in the extended memory the reader sets
// aside for them. Nothing without a [sounds] section.
std::optional<skarnvale::SampleSet> LoadSounds(const Manifest& manifest,
                                               const std::filesystem::path& issue_dir);

// Compiles the tunes of the manifest's tracks; refuses a tune the player could not play.
std::vector<tune_compiler::Tune> CompileTracks(const Manifest& manifest,
                                               const std::filesystem::path& issue_dir);

// Reads the issue folder, checks it and lays it out, and compiles its tunes. Program items
// named with the <build>/ prefix are read from `programs_dir`.
BuiltIssue BuildIssue(const std::filesystem::path& issue_dir,
                      const std::filesystem::path& programs_dir = {});

}  // namespace issue_builder
