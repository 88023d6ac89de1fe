// The null back end: paced silence. Samples are played by the clock and dropped.
#pragma once

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class NullBackend final : public AudioBackend {
 public:
  std::unique_ptr<AudioOutput> open(const AudioFormat& format, std::string& error) override;
};

}  // namespace platform::audio
