/*
 * Unlinks both ends under the sink's lock on destruction, and pulls by calling the linked source's
 * get_data.
 */
#include "audio/AudioSink.h"

#include "audio/AudioSource.h"

AudioSink::~AudioSink() {
  os::MutexLock lock(mutex_);
  if (AudioSource* linked = source()) {
    linked->sink_.store(nullptr, std::memory_order_release);
    source_.store(nullptr, std::memory_order_release);
  }
}

void AudioSink::on_data(const AudioBlock&) {}

AudioBlock AudioSink::pull(std::uint32_t frames) {
  AudioSource* linked = source();
  return linked ? linked->get_data(frames) : AudioBlock();
}
