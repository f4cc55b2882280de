/*
 * Emulates an extended memory driver in host memory. Each of 32 handle slots owns a byte vector of
 * whole KB, and one shared Driver record counts the KB in use against the free total that ResetXms
 * sets. Every public call first runs Service() and then works on that record; handle h is slot
 * h-1, so handle 0 never names a block. MoveMemory resolves each end to a block or, for handle 0,
 * to conventional memory, and checks both ends before it copies anything.
 */
#include "platform/xms.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace platform::xms {
namespace {

// At most 32 blocks can exist at once; Allocate fails with kErrorNoHandles when every slot is
// taken.
constexpr size_t kHandles = 32;

struct Handle {
  bool allocated = false;
  std::vector<uint8_t> memory;  // kb * 1024 bytes
};

struct Driver {
  bool present = false;
  uint32_t totalKb = 0;  // free at boot
  uint32_t usedKb = 0;
  std::array<Handle, kHandles> handles;  // handle h is handles[h - 1]
};

Driver driver;

// Stores the code only when the caller gave somewhere to put it, and always returns false so
// callers can write `return Fail(...)`.
bool Fail(uint8_t code, uint8_t* error) {
  if (error) *error = code;
  return false;
}

// Handle 0, handles above kHandles and freed slots all give null.
Handle* Find(uint16_t handle) {
  if (handle == 0 || handle > kHandles) return nullptr;
  Handle& h = driver.handles[handle - 1];
  return h.allocated ? &h : nullptr;
}

uint32_t Kb(const Handle& h) {
  return static_cast<uint32_t>(h.memory.size() / 1024);
}

// Gives 0 when no driver is present, whatever totalKb holds; ResetXms caps totalKb at 65535, so
// the cast keeps every value.
uint16_t FreeKb() {
  return static_cast<uint16_t>(driver.present ? driver.totalKb - driver.usedKb : 0);
}

// One end of a move: a block and an offset in it, or (handle 0) a segment:offset pointer into
// conventional memory. Null when the `length` bytes do not lie inside.
uint8_t* Resolve(uint16_t handle, uint32_t offset, uint32_t length, bool& badHandle) {
  badHandle = false;
  if (handle == 0) {
    // Segment times 16 plus offset; for example 0x12340010 gives 0x1234 * 16 + 0x10 = 0x12350.
    uint32_t address = (offset >> 16) * 16 + (offset & 0xFFFF);
    return dos::LinearPointer(address, length);
  }
  Handle* h = Find(handle);
  if (!h) {
    badHandle = true;
    return nullptr;
  }
  // Widened to 64 bits so a huge offset plus length cannot wrap around and pass the bounds test.
  if (uint64_t{offset} + length > h->memory.size()) return nullptr;
  return h->memory.data() + offset;
}

}  // namespace

bool Present() {
  Service();
  return driver.present;
}

// Blocks are separate arrays, so the free memory is never fragmented.
uint16_t LargestFreeKb() {
  Service();
  return FreeKb();
}

uint16_t TotalFreeKb() {
  Service();
  return FreeKb();
}

bool Allocate(uint16_t kb, uint16_t& handle, uint8_t* error) {
  Service();
  // A request equal to the free KB is allowed and takes all of it.
  if (!driver.present || kb > FreeKb()) return Fail(kErrorOutOfMemory, error);
  for (size_t i = 0; i < kHandles; ++i) {
    Handle& h = driver.handles[i];
    if (h.allocated) continue;
    h.allocated = true;
    // The first free slot, lowest index first, gets a zero-filled block.
    h.memory.assign(size_t{kb} * 1024, 0);
    driver.usedKb += kb;
    handle = static_cast<uint16_t>(i + 1);
    return true;
  }
  return Fail(kErrorNoHandles, error);
}

bool Resize(uint16_t handle, uint16_t kb, uint8_t* error) {
  Service();
  Handle* h = Find(handle);
  if (!h) return Fail(kErrorInvalidHandle, error);
  uint32_t old = Kb(*h);
  // Only growth is checked; shrinking always succeeds. For example, going from 10 KB to 15 KB
  // needs 5 KB free.
  if (kb > old && kb - old > FreeKb()) return Fail(kErrorOutOfMemory, error);
  h->memory.resize(size_t{kb} * 1024, 0);
  driver.usedKb = driver.usedKb - old + kb;
  return true;
}

bool Free(uint16_t handle, uint8_t* error) {
  Service();
  Handle* h = Find(handle);
  if (!h) return Fail(kErrorInvalidHandle, error);
  driver.usedKb -= Kb(*h);
  *h = Handle{};
  return true;
}

bool MoveMemory(const Move& move, uint8_t* error) {
  Service();
  // Odd lengths are refused before either end is looked at; a zero length still resolves both ends
  // and then copies nothing.
  if (move.length % 2 != 0) return Fail(kErrorInvalidLength, error);
  bool badHandle = false;
  const uint8_t* source = Resolve(move.sourceHandle, move.sourceOffset, move.length, badHandle);
  // The source is checked fully before the destination, so a move with two bad ends reports the
  // source error.
  if (badHandle) return Fail(kErrorInvalidSourceHandle, error);
  if (!source) return Fail(kErrorInvalidSourceOffset, error);
  uint8_t* dest = Resolve(move.destHandle, move.destOffset, move.length, badHandle);
  if (badHandle) return Fail(kErrorInvalidDestHandle, error);
  if (!dest) return Fail(kErrorInvalidDestOffset, error);
  // memmove, because the source and destination may overlap inside the same block.
  if (move.length > 0) std::memmove(dest, source, move.length);
  return true;
}

void ResetXms(int freeKb) {
  driver = Driver{};
  // A negative freeKb means no driver; values above 65535 are clamped so FreeKb fits in 16 bits.
  driver.present = freeKb >= 0;
  driver.totalKb = static_cast<uint32_t>(freeKb < 0 ? 0 : freeKb > 65535 ? 65535 : freeKb);
}

}  // namespace platform::xms
