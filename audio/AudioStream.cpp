#include "audio/AudioStream.h"

#include <algorithm>

AudioBlock AudioStream::get_data(std::uint32_t frames) {
  os::MutexLock lock(mutex());
  while (held_.empty()) {
    AudioBlock input = pull(input_count(frames));
    if (input.empty()) return {};
    held_ = convert(input);
  }
  std::uint64_t wanted = static_cast<std::uint64_t>(frames) * held_.frame_size();
  std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, held_.size()));
  // A block without a frame size cannot be cut into frames: it goes out whole.
  if (held_.frame_size() == 0) count = held_.size();
  AudioBlock answer = held_.slice(0, count);
  held_ = held_.slice(count, held_.size() - count);
  return answer;
}

// An unusable input block converts to the empty block, which downstream would take for
// the end of the data: it is not passed on.
void AudioStream::on_data(const AudioBlock& block) {
  os::MutexLock lock(mutex());
  AudioBlock converted = convert(block);
  if (!converted.empty()) push(converted);
}

// The downstream nodes are told after this node's lock is left: a pulling thread takes
// the locks from the consumer towards the file, and the rewind must not hold them in the
// other order.
void AudioStream::on_rewind() {
  {
    os::MutexLock lock(mutex());
    held_ = AudioBlock();
  }
  rewind_downstream();
}
