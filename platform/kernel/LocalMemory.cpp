// Serves: LocalAlloc, LocalSize, LocalFree.
// A block's handle is the address of its bytes. The process keeps a table of its live blocks,
// so that LocalSize answers the size asked for and a handle that is not a live block (freed
// already, or never allocated here) fails instead of reaching the host's allocator.
// Not supported: LocalReAlloc, LocalLock/LocalUnlock (moveable blocks never move), discardable
// blocks; flags other than LMEM_FIXED, LMEM_MOVEABLE and LMEM_ZEROINIT are refused. Blocks
// larger than the 32-bit device could hold (2 GiB) are refused as well.
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "win32/kernel.h"

namespace {

constexpr UINT known_flags = LMEM_MOVEABLE | LMEM_ZEROINIT;
constexpr SIZE_T largest_block = 0x7FFFFFFF;

struct Blocks {
  std::mutex mutex;
  std::unordered_map<void*, SIZE_T> sizes;
};

Blocks& blocks() {
  static auto* instance = new Blocks;  // never destroyed: threads may free blocks at exit
  return *instance;
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if ((flags & ~known_flags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > largest_block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A block of 0 bytes still needs an address of its own to be told apart.
  const std::size_t host_bytes = bytes == 0 ? 1 : bytes;
  void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, host_bytes) : std::malloc(host_bytes);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Blocks& table = blocks();
  std::lock_guard lock(table.mutex);
  table.sizes[memory] = bytes;
  return memory;
}

SIZE_T LocalSize(HLOCAL memory) {
  Blocks& table = blocks();
  std::lock_guard lock(table.mutex);
  auto found = table.sizes.find(memory);
  if (found == table.sizes.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return found->second;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  Blocks& table = blocks();
  {
    std::lock_guard lock(table.mutex);
    if (table.sizes.erase(memory) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return memory;
    }
  }
  std::free(memory);
  return nullptr;
}
