// Writes the fuzz targets' seed corpora from an issue folder, one folder per target:
//   fuzz_seeds ISSUE_DIR PROGRAMS_DIR OUT_DIR
// The builder's readers get the issue's own files; the reader's targets get what the builder
// makes of them: the pictures as stored, the tune images, the sample area, and for every item
// of every menu a small archive in which that item is item 1 of its menu (see archive_fuzz.cpp
// for the input's form).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "issue_builder/archive_layout.h"
#include "issue_builder/build_error.h"
#include "issue_builder/manifest.h"
#include "issue_builder/screen_source.h"
#include "shell/archive_format.h"
#include "sound/sample_area_format.h"

namespace fs = std::filesystem;
using namespace issue_builder;

namespace {

// Must agree with fuzz_machine.h.
constexpr size_t kArchiveRoom = 256 * 1024 - 8;
constexpr size_t kFuzzSampleArea = 4;

int written = 0;

void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ++written;
}

std::vector<uint8_t> Prefixed(uint8_t first, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out{first};
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::string Flat(const fs::path& relative) {
  std::string name = relative.string();
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

// The issue's own files, by extension, for the builder's readers.
void SourceSeeds(const fs::path& issue, const fs::path& out) {
  Write(out / "manifest", "issue.txt", ReadSourceFile(issue / "issue.txt", 1 << 20));
  for (const auto& entry : fs::recursive_directory_iterator(issue)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), issue);
    const std::string top = relative.begin()->string();
    const std::string ext = relative.extension().string();
    const std::string name = Flat(relative);
    const std::vector<uint8_t> bytes = ReadSourceFile(entry.path(), 64 << 20);
    if (ext == ".ans") {
      Write(out / "screen", name, Prefixed(0, bytes));
      try {  // the same screen as raw cells
        Write(out / "screen", name + ".bin", Prefixed(1, ParseScreen(bytes, name).cells));
      } catch (const BuildError&) {
      }
    } else if (ext == ".txt" && (top == "menus" || top == "screens")) {
      Write(out / "screen", name, Prefixed(2, bytes));
    } else if (ext == ".txt" && (top == "forms" || top == "quiz")) {
      Write(out / "screen", name, Prefixed(2 | 4, bytes));
    } else if (ext == ".txt" && top != "issue.txt") {
      Write(out / "article", name, bytes);
    } else if (ext == ".tune") {
      Write(out / "tune_text", name, bytes);
    } else if (ext == ".wav") {
      Write(out / "wav", name, bytes);
    } else if (ext == ".png" || ext == ".gif") {
      Write(out / "picture", name, bytes);
    }
  }
}

// Keys that look about an item once it is open (indices into KeyFeeder::kKeys).
const std::vector<uint8_t> kLookAbout = {7, 7, 9, 8, 3, 3, 11, 10, 16, 13, 0, 3, 1, 0};

std::vector<uint8_t> ArchiveSeed(const std::vector<uint8_t>& archive,
                                 const std::vector<uint8_t>& keys) {
  std::vector<uint8_t> seed = {0, static_cast<uint8_t>(keys.size())};
  seed.insert(seed.end(), keys.begin(), keys.end());
  seed.insert(
      seed.end(), archive.begin(),
      archive.begin() + static_cast<std::ptrdiff_t>(std::min(archive.size(), kArchiveRoom)));
  return seed;
}

// The bytes at an offset of the built archive, as stored; fewer at its end.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& archive, int64_t offset, int64_t size) {
  if (offset < 0 || size <= 0 || offset >= static_cast<int64_t>(archive.size())) return {};
  const int64_t end = std::min<int64_t>(offset + size, static_cast<int64_t>(archive.size()));
  return {archive.begin() + offset, archive.begin() + end};
}

skarnvale::MenuRecord RecordAt(const std::vector<uint8_t>& archive, int64_t offset) {
  std::vector<uint8_t> bytes = Stored(archive, offset, skarnvale::kMenuRecordSize);
  bytes.resize(skarnvale::kMenuRecordSize, skarnvale::kScrambleConstant);
  Scramble(bytes);
  return skarnvale::DecodeMenuRecord(bytes.data());
}

// For each item of each menu reached from the root: the menu's record with that item as item
// 1, its screen, and the item's data, each stored as the archive stores it.
void ArchiveSeeds(const BuiltIssue& built, const fs::path& out) {
  const std::vector<uint8_t>& archive = built.archive;
  std::vector<skarnvale::MenuRecord> menus = {
      skarnvale::DecodeMenuRecord(built.root_record.data())};
  std::set<int32_t> seen;
  for (size_t m = 0; m < menus.size(); ++m) {
    const skarnvale::MenuRecord menu = menus[m];
    const int items = menu.LeftCount + menu.RightCount;
    for (int i = 1; i <= items && i <= skarnvale::kMaxMenuItems; ++i) {
      const auto at = static_cast<size_t>(i);
      const int16_t type = menu.ItemType[at];
      const int32_t offset = menu.ItemOffset[at];
      int64_t size = menu.ItemSize[at];
      if (type == skarnvale::kItemSubmenu) size = skarnvale::kMenuRecordSize;
      if (type == skarnvale::kItemLockedSection) size += skarnvale::kMenuRecordSize;
      if (type == skarnvale::kItemSubmenu || type == skarnvale::kItemLockedSection) {
        const int32_t record =
            type == skarnvale::kItemSubmenu ? offset : offset + menu.ItemSize[at];
        if (seen.insert(record).second) menus.push_back(RecordAt(archive, record));
      }
      skarnvale::MenuRecord seed = menu;
      std::swap(seed.ItemOffset[1], seed.ItemOffset[at]);
      std::swap(seed.ItemSize[1], seed.ItemSize[at]);
      std::swap(seed.ItemType[1], seed.ItemType[at]);
      seed.ItemPicture.fill(0);
      std::vector<uint8_t> bytes(skarnvale::kMenuRecordSize);
      const std::vector<uint8_t> screen = Stored(archive, menu.ItemOffset[0], menu.ItemSize[0]);
      const std::vector<uint8_t> item = Stored(archive, offset, size);
      seed.ItemOffset[0] = static_cast<int32_t>(bytes.size());
      seed.ItemOffset[1] = static_cast<int32_t>(bytes.size() + screen.size());
      // A submenu's or locked section's record keeps its offsets: they now point at whatever
      // lies there in the small archive.
      if (type == skarnvale::kItemLockedSection) seed.ItemSize[1] = menu.ItemSize[at];
      skarnvale::EncodeMenuRecord(seed, bytes.data());
      Scramble(bytes);
      bytes.insert(bytes.end(), screen.begin(), screen.end());
      bytes.insert(bytes.end(), item.begin(), item.end());
      Write(out / "archive", "menu" + std::to_string(m) + "-item" + std::to_string(i),
            ArchiveSeed(bytes, kLookAbout));
    }
  }
  // The sample area, with the two bytes in front that choose the sound effects.
  const int32_t area = built.layout_offsets[skarnvale::kLayoutSampleArea];
  if (area > 0) {
    std::vector<uint8_t> seed = {1, 0, 0, 0, 0, 0};
    static_assert(kFuzzSampleArea == 4);
    const std::vector<uint8_t> bytes = Stored(archive, area, static_cast<int64_t>(kArchiveRoom));
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    Write(out / "archive", "samples", seed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: fuzz_seeds ISSUE_DIR PROGRAMS_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path issue = argv[1], programs = argv[2], out = argv[3];
  try {
    SourceSeeds(issue, out);
    const BuiltIssue built = BuildIssue(issue, programs);
    ArchiveSeeds(built, out);
    for (const auto& tune : built.tracks) Write(out / "tune_player", tune.title, tune.image);
    for (const auto& [file, gif] : LoadPictures(ReadManifest(issue), issue)) {
      Write(out / "gif", Flat(file), gif);
    }
  } catch (const std::exception& e) {
    std::cerr << "fuzz_seeds: " << e.what() << "\n";
    return 1;
  }
  std::cout << "fuzz_seeds: " << written << " seeds in " << out.string() << "\n";
  return 0;
}
