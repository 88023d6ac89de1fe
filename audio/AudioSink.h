// A node of the audio pipeline that takes blocks: pushed to it through on_data, or pulled
// by it from its source. Its lock guards the link and the node's own state; it is a
// recursive critical section, because push holds it while on_data takes it again.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/AudioBlock.h"
#include "base/Thread.h"

class AudioSource;

class AudioSink {
 public:
  AudioSink() = default;
  // Unlinks, so a source never pushes into a sink that is gone.
  virtual ~AudioSink();
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;

  // A pushed block. The base drops it.
  virtual void on_data(const AudioBlock& block);
  // The source moved its read position: drop data held from before the move. The base
  // holds nothing.
  virtual void on_rewind() {}

  // The source's next block of at most frames frames, or the empty block without a
  // source. Takes no lock: the caller holds its own.
  AudioBlock pull(std::uint32_t frames);
  AudioSource* source() const { return source_.load(std::memory_order_acquire); }
  os::Mutex& mutex() { return mutex_; }

 private:
  friend class AudioSource;

  std::atomic<AudioSource*> source_{nullptr};
  os::Mutex mutex_;
};
