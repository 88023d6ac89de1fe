// The sdl back end: SDL2 audio output, for people. libSDL2 is loaded when first needed, so
// a host without it (or without any audio device) simply falls back to paced silence.
#pragma once

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

class SdlBackend final : public AudioBackend {
 public:
  std::unique_ptr<AudioOutput> open(const AudioFormat& format, std::string& error) override;
};

}  // namespace platform::audio
