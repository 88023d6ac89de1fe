/*
 * Derives a block's frame sizes and cuts blocks. frame_count divides the shared bytes by
 * frame_size. slice builds a block over part of the same bytes, with the format fields copied.
 */
#include "audio/AudioBlock.h"

#include <utility>

AudioBlock::AudioBlock(liba::ByteBuffer data, std::int32_t channels, std::int32_t bits, std::int32_t rate,
                       std::int32_t unit_size)
    : data(std::move(data)), channels(channels), bits(bits), rate(rate), unit_size(unit_size) {}

std::uint32_t AudioBlock::frame_size() const {
  if (channels <= 0 || bits <= 0) return 0;
  // For example, 12 bits and 2 channels give (12 + 7) / 8 = 2 bytes, times 2 = 4. The 64-bit
  // arithmetic keeps large fields from overflowing.
  std::uint64_t size = (static_cast<std::uint64_t>(bits) + 7) / 8 * static_cast<std::uint64_t>(channels);
  // Only a damaged header gives a frame that no 32-bit buffer could hold.
  return size > UINT32_MAX ? 0 : static_cast<std::uint32_t>(size);
}

std::uint32_t AudioBlock::frame_count() const {
  std::uint32_t frame = frame_size();
  return frame == 0 ? 0 : data.size() / frame;
}

bool AudioBlock::same_format(const AudioBlock& other) const {
  return channels == other.channels && bits == other.bits && rate == other.rate;
}

AudioBlock AudioBlock::slice(std::uint32_t offset, std::uint32_t length) const {
  return AudioBlock(liba::ByteBuffer::slice(data, offset, length), channels, bits, rate, unit_size);
}
