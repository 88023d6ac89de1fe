// An output that plays by the host's monotonic clock: written samples count as played at
// the sample rate (times the pacing speed) while the stream runs, and are handed to
// on_played only then, so a derived output sees exactly what was heard, in order.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class ClockOutput : public AudioOutput {
 public:
  ClockOutput(const AudioFormat& format, double speed);

  void write(std::span<const std::uint8_t> samples) override;
  std::uint64_t played() override;
  void set_paused(bool paused) override;
  void discard() override;
  double speed() const override { return speed_; }

 protected:
  const AudioFormat& format() const { return format_; }
  // Samples that have just been played, in order. The base drops them.
  virtual void on_played(std::span<const std::uint8_t>) {}

 private:
  using Clock = std::chrono::steady_clock;

  // Moves the play position up to now.
  void advance();

  const AudioFormat format_;
  const double speed_;
  std::vector<std::uint8_t> pending_;  // written, not yet played, from pending_start_ on
  std::size_t pending_start_ = 0;
  std::uint64_t played_ = 0;
  // The moment the play position stood at played_: the clock runs only while there is
  // something to play and the stream is not paused, so an idle stream builds no credit.
  Clock::time_point position_time_ = Clock::now();
  bool paused_ = false;
};

}  // namespace platform::audio
