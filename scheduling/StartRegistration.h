// The clock program's next start and its start after a wake-up, registered with the device's
// run-at-time and run-at-event service. Paths may start with a path macro ("%app_full_name%").
#pragma once

#include <optional>
#include <string_view>

#include "base/DateTime.h"

// Registers the program to start with "AppRunAtTime" at the local moment; none clears its
// registration. True when the device took the call.
bool run_application_at_time(std::u16string_view path, const std::optional<os::DateTime>& moment);

// Clears every event registration of the program and then, when `register_wakeup` is set,
// registers it to start with "AppRunAfterWakeup" after the device wakes. True when every call
// the device was given succeeded.
bool run_application_at_wakeup(std::u16string_view path, bool register_wakeup);

// The registered moment the device's run-at-time service started this program for, when it
// did: later than that moment if the program could not be started at it. None for a start by
// anything else, also one with the word "AppRunAtTime".
std::optional<os::DateTime> run_at_time_start();
