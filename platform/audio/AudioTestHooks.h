// Test hooks of the wave-out family: a device that breaks on request, beside the real one.
#pragma once

#include "win32/audio.h"

namespace platform::audio::testing {

// After the next `after` calls succeed, `count` waveOutOpen (or waveOutWrite) calls of
// this process fail with `error`, as a broken device would; a failed write leaves its
// buffer unqueued.
void fail_opens(int count, MMRESULT error, int after = 0);
void fail_writes(int count, MMRESULT error, int after = 0);
// No failures pending.
void reset_hooks();

}  // namespace platform::audio::testing
