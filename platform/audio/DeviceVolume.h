// The device's output volume, one for every process of the device, kept in
// state/audio-volume. The low word is the left channel, the high word the right.
#pragma once

#include "win32/types.h"

namespace platform::audio {

constexpr DWORD kFullVolume = 0xFFFFFFFF;

// Full volume while nothing was stored, or when the stored value cannot be read: an alarm
// clock that cannot read its volume must still be heard.
DWORD device_volume();
// False when the value could not be stored.
bool set_device_volume(DWORD volume);

}  // namespace platform::audio
