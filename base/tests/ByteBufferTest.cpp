/*
 * Tests liba::ByteBuffer, a buffer whose copies and slices share one block of bytes until one of
 * them is written. At that point the writer gets its own copy, unless it is the block's only
 * holder. Slices and copy_from are clamped to the buffer's bounds, including offset-plus-length
 * sums that overflow 32 bits. The last test checks that sharing stays correct when two threads
 * copy and slice one block at once.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <thread>
#include <vector>

#include "base/ByteBuffer.h"

namespace {

// Byte i holds i, so every byte shows where it came from; the sizes used here stay below 256.
liba::ByteBuffer counting(std::uint32_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), 0);
  return liba::ByteBuffer(size, bytes.data());
}

std::vector<std::uint8_t> contents(const liba::ByteBuffer& buffer) {
  return std::vector<std::uint8_t>(buffer.cdata(), buffer.cdata() + buffer.size());
}

TEST(ByteBufferTest, a_slice_reads_its_part_and_writing_it_leaves_the_parent_unchanged) {
  liba::ByteBuffer parent = counting(100);
  liba::ByteBuffer slice = liba::ByteBuffer::slice(parent, 5, 10);
  EXPECT_EQ(contents(slice), (std::vector<std::uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(slice.cdata(), parent.cdata() + 5) << "a slice shares the bytes until written";

  // The first write through a shared slice moves the slice to its own copy, so the parent keeps
  // its counting bytes.
  slice.fill(0xEE);
  EXPECT_EQ(contents(slice), std::vector<std::uint8_t>(10, 0xEE));
  EXPECT_EQ(contents(parent), contents(counting(100)));
}

TEST(ByteBufferTest, a_slice_whose_parent_is_gone_writes_in_place) {
  std::optional<liba::ByteBuffer> parent = counting(100);
  liba::ByteBuffer slice = liba::ByteBuffer::slice(*parent, 5, 10);
  const std::uint8_t* first = slice.cdata();
  parent.reset();
  EXPECT_EQ(slice.data(), first) << "the only holder of a block writes without copying";
  EXPECT_EQ(slice.cdata()[0], 5);
}

TEST(ByteBufferTest, a_slice_is_clamped_to_its_parent) {
  liba::ByteBuffer parent = counting(100);
  struct Case {
    std::uint32_t offset, length, expected_first, expected_size;
  };
  // In the last case 90 + 0xFFFFFFF0 is 74 modulo 2^32, so an end computed by plain addition would
  // fall before the start. The slice must still hold the 10 bytes up to the end.
  for (const Case& c : {Case{95, 10, 95, 5}, Case{100, 1, 0, 0}, Case{150, 10, 0, 0}, Case{0, 0xFFFFFFFF, 0, 100},
                        Case{90, 0xFFFFFFF0, 90, 10}}) {
    liba::ByteBuffer slice = liba::ByteBuffer::slice(parent, c.offset, c.length);
    EXPECT_EQ(slice.size(), c.expected_size) << c.offset << "+" << c.length;
    if (c.expected_size) {
      EXPECT_EQ(slice.cdata()[0], c.expected_first);
    }
  }
  // The outer slice covers bytes 10 to 29. Offset 15 within it starts at byte 25, and only 5 of
  // the 10 bytes asked for remain.
  liba::ByteBuffer inner = liba::ByteBuffer::slice(liba::ByteBuffer::slice(parent, 10, 20), 15, 10);
  EXPECT_EQ(contents(inner), (std::vector<std::uint8_t>{25, 26, 27, 28, 29}));
}

TEST(ByteBufferTest, copy_from_copies_what_fits_and_nothing_beyond_the_end) {
  struct Case {
    std::uint32_t position, source_size, expected;
  };
  // At position 90 only 10 of the 50 bytes fit. At or past the end, or from an empty source,
  // nothing is copied and 0 is returned.
  for (const Case& c : {Case{90, 50, 10}, Case{0, 50, 50}, Case{100, 50, 0}, Case{120, 50, 0}, Case{10, 0, 0}}) {
    liba::ByteBuffer target(100);
    target.fill(0);
    liba::ByteBuffer source(c.source_size);
    source.fill(7);
    EXPECT_EQ(target.copy_from(c.position, source), c.expected) << c.position;
    std::vector<std::uint8_t> bytes = contents(target);
    for (std::uint32_t i = 0; i < 100; ++i) {
      // Bytes outside the copied range must keep their 0.
      bool copied = i >= c.position && i < c.position + c.expected;
      ASSERT_EQ(bytes[i], copied ? 7 : 0) << c.position << " byte " << i;
    }
  }
}

TEST(ByteBufferTest, copy_from_a_buffer_sharing_the_block_copies_the_old_bytes) {
  liba::ByteBuffer target = counting(20);
  liba::ByteBuffer source = liba::ByteBuffer::slice(target, 0, 10);
  // The source shares the target's block, so writing the target gives it its own copy first.
  // Source bytes 0 to 9 then land unchanged at 5 to 14, and the source still reads its old bytes.
  EXPECT_EQ(target.copy_from(5, source), 10u);
  EXPECT_EQ(contents(target),
            (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18, 19}));
  EXPECT_EQ(contents(source), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ByteBufferTest, copies_share_until_one_writes) {
  liba::ByteBuffer first = counting(8);
  liba::ByteBuffer second = first;
  EXPECT_EQ(second.cdata(), first.cdata());
  second.data()[0] = 99;
  EXPECT_NE(second.cdata(), first.cdata());
  EXPECT_EQ(first.cdata()[0], 0);
  EXPECT_EQ(second.cdata()[0], 99);
}

TEST(ByteBufferTest, assigning_a_buffer_to_itself_keeps_its_block) {
  liba::ByteBuffer buffer = counting(16);
  const std::uint8_t* before = buffer.cdata();
  liba::ByteBuffer& same = buffer;
  buffer = same;
  EXPECT_EQ(buffer.cdata(), before);
  EXPECT_EQ(buffer.data(), before) << "still the only holder, so no copy";
  EXPECT_EQ(contents(buffer), contents(counting(16)));
}

TEST(ByteBufferTest, an_empty_buffer_has_size_zero_and_takes_writes_of_nothing) {
  liba::ByteBuffer empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.empty());
  empty.fill(1);
  EXPECT_EQ(empty.copy_from(0, counting(4)), 0u);
}

TEST(ByteBufferTest, threads_sharing_one_block_leave_it_intact) {
  liba::ByteBuffer shared = counting(64);
  auto work = [&shared] {
    for (int i = 0; i < 100000; ++i) {
      liba::ByteBuffer copy = shared;
      liba::ByteBuffer slice = liba::ByteBuffer::slice(copy, 1, 2);
      // Every thousandth pass writes to a slice of a shared block, which must make a private copy
      // rather than touch the shared bytes.
      if (i % 1000 == 0) slice.data()[0] = 1;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(shared.data(), shared.cdata()) << "every copy was released: the block has one holder again";
  EXPECT_EQ(contents(shared), contents(counting(64)));
}

}  // namespace
