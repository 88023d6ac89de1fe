// libSDL2 for the sdl output and capture: loaded by name when first needed, so that a host
// without it still runs the other back ends.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "platform/audio/AudioBackend.h"

namespace platform::audio {

// The SDL calls audio output and capture make, resolved from the shared library.
struct SdlLibrary {
  decltype(&SDL_SetHint) set_hint = nullptr;
  decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
  decltype(&SDL_GetError) get_error = nullptr;
  decltype(&SDL_OpenAudioDevice) open_device = nullptr;
  decltype(&SDL_CloseAudioDevice) close_device = nullptr;
  decltype(&SDL_PauseAudioDevice) pause_device = nullptr;
  decltype(&SDL_ClearQueuedAudio) clear_queue = nullptr;
  // Output only.
  decltype(&SDL_QueueAudio) queue = nullptr;
  decltype(&SDL_GetQueuedAudioSize) queued_size = nullptr;
  // Capture only.
  decltype(&SDL_DequeueAudio) dequeue = nullptr;
};

enum class SdlUse { output, capture };

// Loads SDL and starts its audio once per process; null with the reason when the library
// or a call that `use` needs is missing, or the audio does not start. A failed start is
// tried again at the next call (an audio server may have come up meanwhile).
SdlLibrary* sdl_library(SdlUse use, std::string& error);

// Opens the default device for `use` in `format`, allowing no changes: SDL converts, so
// what is queued or dequeued is in that format. 0 when no device opens.
SDL_AudioDeviceID open_audio_device(SdlLibrary& library, SdlUse use, const AudioFormat& format);

}  // namespace platform::audio
