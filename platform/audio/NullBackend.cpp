/*
 * Opens a ClockOutput paced at the backend's speed; it never fails and leaves error untouched.
 */
#include "platform/audio/NullBackend.h"

#include "platform/audio/ClockOutput.h"

namespace platform::audio {

std::unique_ptr<AudioOutput> NullBackend::open(const AudioFormat& format, std::string&) {
  return std::make_unique<ClockOutput>(format, pacing_speed());
}

}  // namespace platform::audio
