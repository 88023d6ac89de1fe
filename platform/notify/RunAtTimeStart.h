// The start of a program by the device's run-at-time service. A program may have been asleep
// (or the device off) past its registered moment and be started late; the service then tells
// it the moment it was registered for, so that it can catch up on what was due since. A
// program started any other way, also with the word "AppRunAtTime" typed by hand, is told
// nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/notify/NotifyStore.h"
#include "win32/kernel.h"

namespace platform::notify {

// Starts the registration's program with "AppRunAtTime", as CreateProcessW does (the same
// result and errors), and tells it the registration's moment.
BOOL start_for_time(const TimeRegistration& registration, PROCESS_INFORMATION& started);

// The registered moment (local time in ticks) the service started this process for; none when
// it was started any other way.
std::optional<std::uint64_t> started_for_time();

}  // namespace platform::notify
