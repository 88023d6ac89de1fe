/*
 * Tests the local-memory allocator in the kernel header the way a caller uses it. Each test
 * allocates blocks with LocalAlloc, checks them with LocalSize and by touching the bytes directly,
 * and returns them with LocalFree. Together the tests require exact sizes under every flag mix and
 * zeroed bytes even in reused memory. They also require zero-byte blocks that are still distinct
 * handles, and specific last-error codes for stale or foreign handles, unknown flags and
 * impossible sizes. A final test requires consistent sizes while eight threads allocate and free
 * at the same time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "win32/kernel.h"

namespace {

TEST(LocalMemoryTest, a_block_has_exactly_the_size_asked_for_whatever_the_flags) {
  struct Case {
    UINT flags;
    SIZE_T bytes;
  };
  // Fixed, moveable and zero-init flags are mixed with sizes 0, 1, 6, 4096 and the odd 1000003, so
  // a size rounded up to any alignment would show up in LocalSize.
  const Case cases[] = {{LMEM_FIXED, 1}, {LMEM_MOVEABLE, 6},      {LPTR, 4096}, {LMEM_MOVEABLE | LMEM_ZEROINIT, 0},
                        {LMEM_FIXED, 0}, {LMEM_MOVEABLE, 1000003}};
  for (const Case& c : cases) {
    HLOCAL block = LocalAlloc(c.flags, c.bytes);
    ASSERT_NE(block, nullptr) << "flags " << c.flags << ", " << c.bytes << " bytes";
    EXPECT_EQ(LocalSize(block), c.bytes) << "flags " << c.flags;
    // Writing all c.bytes bytes also checks that the block really spans the reported size. A
    // zero-byte block has nothing to write.
    if (c.bytes > 0) std::memset(block, 0xA5, c.bytes);  // the handle is the bytes themselves
    // LocalFree returns null on success, which is why every free here is compared with nullptr.
    EXPECT_EQ(LocalFree(block), nullptr);
  }
}

TEST(LocalMemoryTest, zeroinit_gives_zeroed_bytes_even_where_a_dirty_block_lay) {
  // Several rounds of freeing a dirty 256-byte block and then asking for LPTR give the allocator
  // repeated chances to hand the same memory back, so zero-init must clear it each time.
  for (int round = 0; round < 8; ++round) {
    HLOCAL dirty = LocalAlloc(LMEM_FIXED, 256);
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xFF, 256);
    LocalFree(dirty);
    auto* clean = static_cast<unsigned char*>(LocalAlloc(LPTR, 256));
    ASSERT_NE(clean, nullptr);
    EXPECT_TRUE(std::all_of(clean, clean + 256, [](unsigned char byte) { return byte == 0; }));
    LocalFree(clean);
  }
}

TEST(LocalMemoryTest, blocks_of_no_bytes_are_distinct_live_handles) {
  // Two zero-byte blocks must both be non-null and must differ, so each can be told apart and
  // freed once.
  HLOCAL first = LocalAlloc(LMEM_MOVEABLE, 0);
  HLOCAL second = LocalAlloc(LMEM_MOVEABLE, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(LocalFree(first), nullptr);
  EXPECT_EQ(LocalFree(second), nullptr);
}

TEST(LocalMemoryTest, a_handle_that_is_no_live_block_fails_cleanly) {
  HLOCAL freed = LocalAlloc(LMEM_FIXED, 16);
  ASSERT_EQ(LocalFree(freed), nullptr);
  // Three handles that are not live local blocks: one already freed, a stack address, and a block
  // from malloc rather than LocalAlloc.
  int on_the_stack = 0;
  HLOCAL heap_not_local = std::malloc(16);
  for (HLOCAL handle : {freed, static_cast<HLOCAL>(&on_the_stack), heap_not_local}) {
    // The last error is cleared before each call so a leftover ERROR_INVALID_HANDLE cannot satisfy
    // the check. LocalSize must answer 0, and LocalFree must hand the same handle back.
    SetLastError(0);
    EXPECT_EQ(LocalSize(handle), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(LocalFree(handle), handle);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // heap_not_local came from malloc, so it is returned with free once LocalFree has refused it.
  std::free(heap_not_local);
  SetLastError(0);
  // Null is a no-op, not an error: LocalFree(nullptr) returns null and leaves the last error at 0.
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(LocalSize(nullptr), 0u);
}

TEST(LocalMemoryTest, unknown_flags_and_sizes_the_device_cannot_hold_are_refused) {
  struct Case {
    UINT flags;
    SIZE_T bytes;
    DWORD error;
  };
  // The first two cases carry flag bits the allocator must refuse. The last two ask for 2^31 bytes
  // and for the largest SIZE_T, and both must fail with ERROR_NOT_ENOUGH_MEMORY.
  const Case cases[] = {{0x0004, 8, ERROR_INVALID_PARAMETER},
                        {LMEM_MOVEABLE | 0x0100, 8, ERROR_INVALID_PARAMETER},
                        {LMEM_FIXED, SIZE_T{0x80000000}, ERROR_NOT_ENOUGH_MEMORY},
                        {LPTR, ~SIZE_T{0}, ERROR_NOT_ENOUGH_MEMORY}};
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(c.flags, c.bytes), nullptr) << "flags " << c.flags << ", " << c.bytes << " bytes";
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST(LocalMemoryTest, threads_allocating_and_freeing_at_once_keep_every_size) {
  // Each thread makes 2000 allocations but keeps at most 16 blocks alive, so allocations and frees
  // from all eight threads interleave.
  constexpr int threads = 8, rounds = 2000;
  std::vector<std::thread> workers;
  std::vector<int> mismatches(threads, 0);
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([t, &mismatches] {
      std::vector<HLOCAL> held;
      for (int i = 0; i < rounds; ++i) {
        // Thread t asks for t*100 plus 0 to 49 bytes. For example, thread 3 in round 57 asks for
        // 307 bytes, so a block mixed up between threads would report a wrong size.
        const SIZE_T bytes = static_cast<SIZE_T>(t * 100 + i % 50);
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, bytes);
        // Failures go into this thread's own slot of mismatches, so no two threads write the same
        // element, and the whole vector is checked once after all joins.
        if (!block || LocalSize(block) != bytes) ++mismatches[t];
        held.push_back(block);
        if (held.size() > 16) {
          if (LocalFree(held.front()) != nullptr) ++mismatches[t];
          // The oldest block is freed first, which keeps a sliding window of 16 live blocks per
          // thread.
          held.erase(held.begin());
        }
      }
      for (HLOCAL block : held) LocalFree(block);
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(mismatches, std::vector<int>(threads, 0));
}

}  // namespace
