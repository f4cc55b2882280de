// The voting form: up to ten questions, one answer box chosen in each, saved as a text file
// under a name the reader types, "VOTING.KVD" unless changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace skarnvale {

// ---- The vote item: a VoteHeader of little-endian words, then the form's rows ----
constexpr size_t kVoteHeaderBytes = 228;
constexpr int kVoteBoxes = 100;  // boxes 1..100
constexpr int kVoteGroups = 10;  // groups 1..10

struct VoteHeader {
  uint16_t RowCount = 0;   // rows of 160 bytes that follow the header, and lines saved
  uint16_t BoxColumn = 0;  // the page column of every answer box
  uint16_t GroupCount = 0;
  std::array<uint16_t, kVoteBoxes> BoxRow{};         // page row of box 1..100 (index 0..99)
  std::array<uint16_t, kVoteGroups + 1> GroupEnd{};  // last box of group 0..10; [0] is 0
};

inline VoteHeader DecodeVoteHeader(const uint8_t* bytes) {
  auto word = [bytes](size_t i) {
    return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  };
  VoteHeader header;
  header.RowCount = word(0);
  header.BoxColumn = word(1);
  header.GroupCount = word(2);
  for (size_t i = 0; i < kVoteBoxes; ++i) header.BoxRow[i] = word(3 + i);
  for (size_t g = 0; g <= kVoteGroups; ++g) header.GroupEnd[g] = word(103 + g);
  return header;
}

inline void EncodeVoteHeader(const VoteHeader& header, uint8_t* bytes) {
  auto put = [bytes](size_t i, uint16_t value) {
    bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  };
  put(0, header.RowCount);
  put(1, header.BoxColumn);
  put(2, header.GroupCount);
  for (size_t i = 0; i < kVoteBoxes; ++i) put(3 + i, header.BoxRow[i]);
  for (size_t g = 0; g <= kVoteGroups; ++g) put(103 + g, header.GroupEnd[g]);
}

// Runs the voting form held at `item` until it is saved or abandoned. The menu fades the
// screen out and restores its own afterwards.
void RunVotingForm(const uint8_t* item);

}  // namespace skarnvale
