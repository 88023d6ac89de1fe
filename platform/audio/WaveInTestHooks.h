// Test hooks of the wave-in family: a device that breaks or answers late on request, and
// the WAV file the file back end records from, beside the real behaviour.
#pragma once

#include <filesystem>
#include <optional>

#include "win32/audio.h"

namespace platform::audio::testing {

// After the next `after` calls succeed, `count` waveInOpen (or waveInStart) calls of this
// process fail with `error`, as a broken device would.
void fail_input_opens(int count, MMRESULT error, int after = 0);
void fail_input_starts(int count, MMRESULT error, int after = 0);
// Each open posts its MM_WIM_OPEN that much later, from the device's own thread.
void delay_input_open_messages(DWORD milliseconds);
// The file back end records from this host file instead of the device's
// state/audio-in.wav; nullopt goes back to that file.
void use_input_file(std::optional<std::filesystem::path> path);
// All of the above undone.
void reset_input_hooks();

}  // namespace platform::audio::testing
