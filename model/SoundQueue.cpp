/*
 * Plays queued paths one at a time, driven by a repeating timer. play appends a path and arms the
 * timer. Each on_event carries out a pending stop, opens the next file when nothing is current,
 * drops a finished sound, and disarms once both are empty.
 */
#include "model/SoundQueue.h"

#include <utility>

namespace {

constexpr double kPollSeconds = 0.02;

}  // namespace

SoundQueue::SoundQueue(double volume) : volume_(volume), timer_(*this) {}

SoundQueue::~SoundQueue() {
  // The timer is cancelled first, so that no event fires on a half-destroyed queue.
  timer_.cancel();
  current_.reset();
  files_.clear();
}

void SoundQueue::set_volume(double volume) { volume_ = volume; }

void SoundQueue::play(std::u16string_view path) {
  files_.emplace_back(path);
  timer_.start(kPollSeconds);
}

void SoundQueue::stop() {
  files_.clear();
  state_ = kStopRequested;
  // The current sound is silenced by the next event; an idle queue needs none.
  if (current_) timer_.start(kPollSeconds);
}

bool SoundQueue::is_playing() { return current_ && current_->is_playing(); }

void SoundQueue::on_event(os::Timer& source, int) {
  if (&source != &timer_) return;
  if (state_ == kStopRequested && current_) current_->stop();
  state_ = kRunning;
  if (!current_ && !files_.empty()) {
    std::u16string path = std::move(files_.front());
    files_.pop_front();
    current_ = std::make_unique<Sound>(path, volume_);
    current_->play();
  }
  // A file that failed to open is never playing, so it is dropped at once and the next event moves
  // on.
  if (current_ && !current_->is_playing()) current_.reset();
  if (!current_ && files_.empty()) {
    timer_.cancel();
    return;
  }
  timer_.start(kPollSeconds);
}
