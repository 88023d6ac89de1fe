/*
 * Every public call first runs advance(), which turns the time since position_time_ into whole
 * frames and hands those bytes to on_played. It then moves the anchor forward by exactly their
 * duration. Written bytes stay in pending_ from pending_start_ on, and the consumed front is
 * erased only once it has grown large.
 */
#include "platform/audio/ClockOutput.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

ClockOutput::ClockOutput(const AudioFormat& format, double speed) : format_(format), speed_(speed) {}

void ClockOutput::advance() {
  Clock::time_point now = Clock::now();
  std::size_t pending = pending_.size() - pending_start_;
  // While paused or empty, the anchor follows now, so idle time is never counted as playback
  // later.
  if (paused_ || pending == 0) {
    position_time_ = now;
    return;
  }
  double frames_per_second = static_cast<double>(format_.rate) * speed_;
  double elapsed = std::chrono::duration<double>(now - position_time_).count();
  // Example: 22050 Hz at speed 20 gives 441000 frames per second. 10 ms gives 4410 frames, which
  // is 8820 bytes for 16-bit mono, capped at what is pending.
  std::uint64_t frames = static_cast<std::uint64_t>(std::floor(elapsed * frames_per_second));
  std::uint64_t bytes = std::min<std::uint64_t>(frames * format_.block_align(), pending);
  // Less than one frame has elapsed. The anchor stays put so that the fraction adds up toward the
  // next call.
  if (bytes == 0) return;

  on_played(std::span<const std::uint8_t>(pending_.data() + pending_start_, static_cast<std::size_t>(bytes)));
  pending_start_ += static_cast<std::size_t>(bytes);
  played_ += bytes;
  // Once everything has drained, the anchor jumps to now and drops the leftover fraction.
  if (pending_start_ == pending_.size()) {
    pending_.clear();
    pending_start_ = 0;
    position_time_ = now;
    return;
  }
  // The position moves by exactly the time those frames take, so rounding never adds up.
  double seconds = static_cast<double>(bytes / format_.block_align()) / frames_per_second;
  position_time_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // The played front is erased only when it is at least 64 KiB and at least half the buffer, so
  // the cost of moving the rest is spread over many calls.
  if (pending_start_ >= 65536 && pending_start_ * 2 >= pending_.size()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_start_));
    pending_start_ = 0;
  }
}

void ClockOutput::write(std::span<const std::uint8_t> samples) {
  advance();
  pending_.insert(pending_.end(), samples.begin(), samples.end());
}

std::uint64_t ClockOutput::played() {
  advance();
  return played_;
}

void ClockOutput::set_paused(bool paused) {
  advance();
  paused_ = paused;
}

void ClockOutput::discard() {
  advance();
  // Unplayed bytes count as played without reaching on_played. played() jumps to the total
  // written, and no discarded sample is reported as heard.
  played_ += pending_.size() - pending_start_;
  pending_.clear();
  pending_start_ = 0;
}

}  // namespace platform::audio
