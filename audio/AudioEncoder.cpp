/*
 * Fills one encoder frame from pushed or pulled input, converts it and starts over each time fill_
 * reaches the frame's size. Both paths share input_, fill_ and prepared_ under the node's lock.
 * get_data keeps the untaken tail of a pulled block in pending_ for its next call.
 */
#include "audio/AudioEncoder.h"

#include <algorithm>

std::uint32_t AudioEncoder::take(const AudioBlock& block, std::uint32_t offset) {
  std::uint32_t count = input_.data.copy_from(fill_, block.slice(offset, block.size()).data);
  fill_ += count;
  return count;
}

void AudioEncoder::on_data(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  if (block.empty()) return;
  if (!prepared_) {
    input_ = prepare(block);
    prepared_ = true;
  }
  if (input_.empty() || !block.same_format(input_)) return;
  std::uint32_t offset = 0;
  while (offset < block.size()) {
    offset += take(block, offset);
    if (fill_ == input_.size()) {
      AudioBlock encoded = convert(input_);
      fill_ = 0;
      if (!encoded.empty()) push(encoded);
    }
  }
}

AudioBlock AudioEncoder::get_data(std::uint32_t) {
  os::MutexLock lock(mutex());
  for (;;) {
    AudioBlock block = pending_;
    pending_ = AudioBlock();
    if (block.empty()) {
      std::uint32_t frame_size = input_.frame_size();
      // Asks upstream for the frames still missing. For example, a 4096-byte frame of 4-byte
      // frames with 1000 bytes filled asks for 774. Before prepare, or without a frame size, it
      // asks for one frame.
      std::uint32_t missing = prepared_ && frame_size != 0 ? (input_.size() - fill_) / frame_size : 1;
      block = pull(std::max<std::uint32_t>(missing, 1));
    }
    if (block.empty()) return {};
    if (!prepared_) {
      input_ = prepare(block);
      prepared_ = true;
    }
    // A refused format or a block of another format is dropped, and the loop pulls again until
    // upstream gives the empty block.
    if (input_.empty() || !block.same_format(input_)) continue;
    std::uint32_t taken = take(block, 0);
    if (taken < block.size()) pending_ = block.slice(taken, block.size() - taken);
    if (fill_ == input_.size()) {
      fill_ = 0;
      return convert(input_);
    }
  }
}

void AudioEncoder::on_rewind() {
  {
    os::MutexLock lock(mutex());
    fill_ = 0;
    pending_ = AudioBlock();
  }
  AudioStream::on_rewind();
}
