// The article reader's extended memory: the 157 KB block that holds articles longer than the
// WorkBuffer.
#pragma once

#include <cstdint>

namespace skarnvale {

constexpr uint16_t kXmsBlockKb = 157;
constexpr uint16_t kNoXmsHandle = 0;
extern uint16_t XmsBlock;  // the block's handle, or kNoXmsHandle

// Start-up: no block yet, and an exit step that frees the block if one was allocated.
void InitArticleReader();
// Allocates the XmsBlock; false when the driver refuses.
bool AllocateXmsBlock();

}  // namespace skarnvale
