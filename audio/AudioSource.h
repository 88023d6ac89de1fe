// A node of the audio pipeline that gives blocks: pulled by its sink through get_data, or
// pushing them to its sink itself. Source and sink always point at each other or both at
// nothing; neither owns the other, and the link changes only under the sink's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/AudioBlock.h"

class AudioSink;

class AudioSource {
 public:
  AudioSource() = default;
  // Unlinks, so a sink never reaches a source that is gone.
  virtual ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  // At most frames frames of the next data; the empty block at end of data, and on every
  // later call.
  virtual AudioBlock get_data(std::uint32_t frames) = 0;

  // Unlinks from the present sink, then links to sink; null only unlinks.
  void connect(AudioSink* sink);
  // Hands the block to the sink under the sink's lock; without a sink the block is dropped.
  void push(const AudioBlock& block);
  AudioSink* sink() const { return sink_.load(std::memory_order_acquire); }

 protected:
  // The data ahead of this source changed place (a seek): every node downstream drops
  // what it still holds from before, so none of it is handed out after the seek.
  void rewind_downstream();

 private:
  friend class AudioSink;

  std::atomic<AudioSink*> sink_{nullptr};
};
