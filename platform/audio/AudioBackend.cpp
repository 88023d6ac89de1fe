/*
 * Picks an audio back end from BELLWICK_AUDIO by scanning the fixed kBackends table. When the
 * chosen back end cannot open, or the name is unknown, open_output returns a null back end's
 * output and reports the reason once per process. pacing_speed reads BELLWICK_AUDIO_SPEED for the
 * paced back ends.
 */
#include "platform/audio/AudioBackend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/audio/FileBackend.h"
#include "platform/audio/NullBackend.h"
#include "platform/audio/SdlBackend.h"

namespace platform::audio {
namespace {

template <class Backend>
std::unique_ptr<AudioBackend> make() {
  return std::make_unique<Backend>();
}

constexpr AudioBackendEntry kBackends[] = {
    {"sdl", true, make<SdlBackend>},
    {"file", false, make<FileBackend>},
    {"null", false, make<NullBackend>},
};

// Once per process, so a program without an audio device is told, not flooded.
void report_fallback(const std::string& reason) {
  static std::once_flag reported;
  std::call_once(reported, [&] { std::fprintf(stderr, "bellwick: %s; playing silence\n", reason.c_str()); });
}

}  // namespace

std::span<const AudioBackendEntry> audio_backends() { return kBackends; }

const AudioBackendEntry* selected_backend() {
  const char* wanted = std::getenv("BELLWICK_AUDIO");
  for (const AudioBackendEntry& entry : kBackends)
    if (wanted && *wanted ? entry.name == wanted : entry.probed_by_default) return &entry;
  return nullptr;
}

std::unique_ptr<AudioOutput> open_output(const AudioFormat& format) {
  std::string error;
  if (const AudioBackendEntry* entry = selected_backend()) {
    if (std::unique_ptr<AudioOutput> output = entry->make()->open(format, error)) return output;
    error = std::string(entry->name) + " audio: " + error;
  } else {
    // Reached only with a set, non-empty, unknown name, so getenv returns text here.
    error = std::string("unknown BELLWICK_AUDIO '") + std::getenv("BELLWICK_AUDIO") + "' (sdl, file or null)";
  }
  report_fallback(error);
  return NullBackend().open(format, error);
}

double pacing_speed() {
  const char* text = std::getenv("BELLWICK_AUDIO_SPEED");
  if (!text || !*text) return 1.0;
  char* end = nullptr;
  double speed = std::strtod(text, &end);
  // The whole string must be a number. 20 gives 20, while 20x, 0, negatives, NaN (which fails
  // speed > 0) and values above 1e6 all give 1.
  if (*end != '\0' || !(speed > 0.0) || speed > 1e6) return 1.0;
  return speed;
}

}  // namespace platform::audio
