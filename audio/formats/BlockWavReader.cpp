/*
 * Serves a WAV file of fixed-size compressed blocks, one block per unit, tracking a block position
 * against a length fixed at construction. get_data reads up to the requested blocks and keeps the
 * file on block boundaries. move_to seeks by block, and skip drains blocks through get_data and
 * hands each to push.
 */
#include "audio/formats/BlockWavReader.h"

#include <algorithm>

namespace {

// The most blocks one call hands out, so that a large request never allocates more than
// about a megabyte.
constexpr std::uint32_t kMaxBlocks = 256;

}  // namespace

BlockWavReader::BlockWavReader(std::u16string_view path, std::unique_ptr<WaveFormat> format)
    : WavReader(path, std::move(format)) {
  if (!is_open()) return;
  const WaveFormat& header = this->format();
  // Rounds up so a partly used last block counts: 5000 samples at 2036 per block give 3 blocks,
  // then the bytes present can cap it, e.g. to 2; 64-bit arithmetic keeps the rounding from
  // wrapping.
  std::uint64_t by_fact =
      (std::uint64_t{header.fact_samples} + header.samples_per_block - 1) / header.samples_per_block;
  length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(by_fact, data_bytes() / header.block_align));
}

bool BlockWavReader::at_end() {
  os::MutexLock lock(mutex());
  return !is_open() || position_ >= length_;
}

std::int64_t BlockWavReader::seconds_to_units(double seconds) const {
  if (!is_open()) return 0;
  // Truncates: one second at 44100 Hz with 2036 samples per block gives block 21, which
  // units_to_seconds maps back to 21 * 2036 / 44100, about 0.97 s.
  return static_cast<std::int64_t>(format().rate * seconds / format().samples_per_block);
}

double BlockWavReader::units_to_seconds(std::int64_t units) const {
  if (!is_open() || format().rate == 0) return 0.0;
  return static_cast<double>(format().samples_per_block) * static_cast<double>(units) / format().rate;
}

std::int64_t BlockWavReader::get_length() { return length_; }

std::int64_t BlockWavReader::get_position() {
  os::MutexLock lock(mutex());
  return position_;
}

void BlockWavReader::move_to(std::int64_t units) {
  if (!is_open()) return;
  // Clamps to [0, length_], so a move past the end lands on the end; an unchanged position skips
  // the seek.
  auto block = static_cast<std::uint32_t>(std::clamp<std::int64_t>(units, 0, length_));
  if (block == position_) return;
  position_ = block;
  file().seek(format().data_start + position_ * format().block_align);
}

AudioBlock BlockWavReader::get_data(std::uint32_t frames) {
  os::MutexLock lock(mutex());
  if (!is_open() || position_ >= length_) return {};
  const WaveFormat& header = format();
  // At most kMaxBlocks at a time: 256 blocks of the 4096-byte maximum make 1 MiB.
  const std::uint32_t blocks = std::min({frames, length_ - position_, kMaxBlocks});
  liba::ByteBuffer bytes(blocks * header.block_align);
  std::uint32_t got = file().read(bytes.data(), bytes.size()) / header.block_align;
  // A short read can end inside a block; seeking back to the end of the last whole block keeps the
  // next read aligned, and position_ counts only whole blocks.
  if (got != blocks) file().seek(header.data_start + (position_ + got) * header.block_align);
  position_ += got;
  if (got == 0) return {};
  return AudioBlock(liba::ByteBuffer::slice(bytes, 0, got * header.block_align), header.channels, header.bits,
                    header.rate, header.block_align);
}

bool BlockWavReader::skip(std::int64_t units) {
  if (!is_open()) return false;
  while (units > 0) {
    // Each piece goes to push; an empty result means the data ran out before units blocks were
    // read, so skip fails.
    AudioBlock block = get_data(static_cast<std::uint32_t>(std::min<std::int64_t>(units, 10)));
    if (block.empty()) return false;
    push(block);
    units -= block.size() / format().block_align;
  }
  return true;
}
