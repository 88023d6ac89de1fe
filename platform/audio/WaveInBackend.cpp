/*
 * Turns capture back-end names into open inputs and paces the inputs that make their own samples
 * by the host clock. PacedInput::read converts the steady-clock time since the last taken sample
 * into the frames now due. It caps that count by the whole frames that fit, has the subclass's
 * produce() fill them, and moves its position by exactly their duration. open_input finds the
 * kInputs entry named like the selected back end, opens it and prefixes any error with that name.
 */
#include "platform/audio/WaveInBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::audio {

PacedInput::PacedInput(const AudioFormat& format, double speed) : format_(format), speed_(speed) {}

void PacedInput::start() {
  if (running_) return;
  running_ = true;
  // Restarting the clock here leaves out the time since the last stop; a start while already
  // running returns early and keeps the frames still due.
  taken_until_ = Clock::now();
}

void PacedInput::stop() { running_ = false; }

std::size_t PacedInput::read(std::span<std::uint8_t> into) {
  const std::uint32_t align = format_.block_align();
  if (!running_ || align == 0) return 0;
  const double frames_per_second = static_cast<double>(format_.rate) * speed_;
  const double elapsed = std::chrono::duration<double>(Clock::now() - taken_until_).count();
  // For example, at 22050 Hz and speed 1, 0.01 s elapsed gives 220.5, floored to 220 frames.
  const auto due = static_cast<std::uint64_t>(std::floor(elapsed * frames_per_second));
  // For example, with a block_align of 4 and 100 bytes of room, at most 25 frames are taken.
  const std::uint64_t frames = std::min<std::uint64_t>(due, into.size() / align);
  if (frames == 0) return 0;
  const auto bytes = static_cast<std::size_t>(frames * align);
  produce(into.first(bytes));
  // The position moves by exactly the time those frames take, so rounding never adds up;
  // frames due that did not fit are taken by the next read.
  taken_until_ += std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / frames_per_second));
  return bytes;
}

void PacedInput::fill_silence(std::span<std::uint8_t> into) const {
  // 8-bit samples are unsigned with their midpoint at 128; other sizes are silent at 0.
  std::fill(into.begin(), into.end(), format_.bits == 8 ? 128 : 0);
}

namespace {

constexpr AudioInputEntry kInputs[] = {
    {"sdl", open_sdl_input},
    {"file", open_file_input},
    {"null", open_null_input},
};

}  // namespace

std::span<const AudioInputEntry> audio_inputs() { return kInputs; }

std::unique_ptr<AudioInput> open_input(const AudioFormat& format, std::string& error) {
  const AudioBackendEntry* backend = selected_backend();
  if (!backend) {
    error = std::string("unknown BELLWICK_AUDIO '") + std::getenv("BELLWICK_AUDIO") + "' (sdl, file or null)";
    return nullptr;
  }
  for (const AudioInputEntry& entry : kInputs) {
    if (entry.name != backend->name) continue;
    std::unique_ptr<AudioInput> input = entry.open(format, error);
    // The opener's own reason is kept after the back-end name.
    if (!input) error = std::string(entry.name) + " audio input: " + error;
    return input;
  }
  // The back end is known but has no capture entry in kInputs.
  error = std::string(backend->name) + " audio cannot record";
  return nullptr;
}

}  // namespace platform::audio
