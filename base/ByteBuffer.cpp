/*
 * Keeps the bytes in one Block, whose atomic count says how many buffers refer to it; each buffer
 * holds a window of offset and length into that block. Copies and slices raise the count, while
 * destruction and assignment lower it. data() gives a writer a private copy of its own window
 * whenever the count is above one.
 */
#include "base/ByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace liba {

struct ByteBuffer::Block {
  std::atomic<std::int32_t> count{1};
  std::uint32_t size = 0;
  std::unique_ptr<std::uint8_t[]> bytes;
};

ByteBuffer::Block* ByteBuffer::new_block(std::uint32_t size) {
  auto block = std::make_unique<Block>();
  block->size = size;
  block->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  return block.release();
}

// acq_rel makes the last releasing thread see every other owner's writes before it deletes the
// block.
void ByteBuffer::release(Block* block) {
  if (block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
}

ByteBuffer::ByteBuffer() : block_(new_block(0)) {}

ByteBuffer::ByteBuffer(std::uint32_t size) : block_(new_block(size)), length_(size) {}

ByteBuffer::ByteBuffer(std::uint32_t size, const void* source) : ByteBuffer(size) {
  if (size != 0) std::memcpy(block_->bytes.get(), source, size);
}

ByteBuffer::ByteBuffer(Block* block, std::uint32_t offset, std::uint32_t length)
    : block_(block), offset_(offset), length_(length) {
  block_->count.fetch_add(1, std::memory_order_relaxed);
}

ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.block_, other.offset_, other.length_) {}

// The new block is taken before the old one is dropped, so assigning a buffer to itself
// never frees the block it refers to.
ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  Block* old = block_;
  other.block_->count.fetch_add(1, std::memory_order_relaxed);
  block_ = other.block_;
  offset_ = other.offset_;
  length_ = other.length_;
  release(old);
  return *this;
}

ByteBuffer::~ByteBuffer() { release(block_); }

// Example: slicing a parent of length 10 at offset 4 for 100 bytes gives 6 bytes, while slicing it
// at offset 12 gives offset 10 and length 0.
ByteBuffer ByteBuffer::slice(const ByteBuffer& other, std::uint32_t offset, std::uint32_t length) {
  offset = std::min(offset, other.length_);
  length = std::min(length, other.length_ - offset);
  return ByteBuffer(other.block_, other.offset_ + offset, length);
}

// A shared block is replaced by a new one holding only this window, so offset_ becomes 0 and the
// other buffers keep the old bytes.
std::uint8_t* ByteBuffer::data() {
  if (block_->count.load(std::memory_order_acquire) != 1) {
    Block* own = new_block(length_);
    if (length_ != 0) std::memcpy(own->bytes.get(), block_->bytes.get() + offset_, length_);
    release(block_);
    block_ = own;
    offset_ = 0;
  }
  return block_->bytes.get() + offset_;
}

const std::uint8_t* ByteBuffer::cdata() const { return block_->bytes.get() + offset_; }

void ByteBuffer::fill(std::uint8_t value) {
  std::uint8_t* bytes = data();
  std::memset(bytes, value, length_);
}

// Example: with a length of 8, position 6 and a 5-byte source, 2 bytes are copied. memmove allows
// the source window to overlap the destination.
std::uint32_t ByteBuffer::copy_from(std::uint32_t position, const ByteBuffer& source) {
  if (position >= length_) return 0;
  std::uint32_t count = std::min(source.length_, length_ - position);
  if (count == 0) return 0;
  // Keep the source alive and unchanged even when it shares this buffer's block.
  ByteBuffer keep(source);
  std::memmove(data() + position, keep.cdata(), count);
  return count;
}

}  // namespace liba
