// A byte buffer that copies and slices share without copying: one reference-counted block,
// copied for a writer only while another buffer still refers to it (copy on write). The
// count is atomic because audio buffers cross between the audio threads and the main
// thread; a single buffer object is still not shared by two threads while one writes.
#pragma once

#include <atomic>
#include <cstdint>

namespace liba {

class ByteBuffer final {
 public:
  // An empty buffer: it still refers to a block, of size 0.
  ByteBuffer();
  // size bytes, contents undefined.
  explicit ByteBuffer(std::uint32_t size);
  // A copy of size bytes from source.
  ByteBuffer(std::uint32_t size, const void* source);
  // Shares the other's block.
  ByteBuffer(const ByteBuffer& other);
  ByteBuffer& operator=(const ByteBuffer& other);
  ~ByteBuffer();

  // length bytes of other from offset, sharing its block. Offset and length are clamped to
  // the other buffer, so a slice never reaches outside its parent.
  static ByteBuffer slice(const ByteBuffer& other, std::uint32_t offset, std::uint32_t length);

  // The first byte, writable: a shared block is first copied (just this buffer's bytes).
  std::uint8_t* data();
  // The first byte, read only; never copies.
  const std::uint8_t* cdata() const;
  void fill(std::uint8_t value);
  // Copies as much of source as fits from position on; returns the count. A position at or
  // beyond the end copies nothing.
  std::uint32_t copy_from(std::uint32_t position, const ByteBuffer& source);
  std::uint32_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  struct Block;

  ByteBuffer(Block* block, std::uint32_t offset, std::uint32_t length);
  static Block* new_block(std::uint32_t size);
  static void release(Block* block);

  Block* block_;
  std::uint32_t offset_ = 0;
  std::uint32_t length_ = 0;
};

}  // namespace liba
