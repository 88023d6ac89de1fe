/*
 * Keeps the source-sink link pairwise. connect first clears both ends of the old link under the
 * old sink's lock. It then clears the new sink's previous source and links, under the new sink's
 * lock.
 */
#include "audio/AudioSource.h"

#include "audio/AudioSink.h"

AudioSource::~AudioSource() { connect(nullptr); }

void AudioSource::connect(AudioSink* sink) {
  if (AudioSink* old = this->sink()) {
    os::MutexLock lock(old->mutex());
    old->source_.store(nullptr, std::memory_order_release);
    sink_.store(nullptr, std::memory_order_release);
  }
  if (sink) {
    os::MutexLock lock(sink->mutex());
    // The new sink leaves the source it had: the links stay pairwise.
    if (AudioSource* previous = sink->source()) previous->sink_.store(nullptr, std::memory_order_release);
    sink->source_.store(this, std::memory_order_release);
    sink_.store(sink, std::memory_order_release);
  }
}

void AudioSource::push(const AudioBlock& block) {
  AudioSink* target = sink();
  if (!target) return;
  os::MutexLock lock(target->mutex());
  // Checked again under the lock, because a connect between the load and the lock may have moved
  // the sink to another source.
  if (target->source() == this) target->on_data(block);
}

void AudioSource::rewind_downstream() {
  if (AudioSink* target = sink()) target->on_rewind();
}
