// Run-at-time and run-at-event notifications: the device's service starts a registered program with
// the command line "AppRunAtTime" at its moment, or with "AppRunAfterWakeup" when the device wakes.
// Implemented in platform/notify; the service is `bellwick-device run` and `bellwick-device wake`.
#pragma once

#include "win32/types.h"

constexpr LONG NOTIFICATION_EVENT_NONE = 0;
constexpr LONG NOTIFICATION_EVENT_WAKEUP = 11;

// Registers the program to start once at the local time (a moment already passed starts it at
// once); a new call replaces the program's earlier time, NULL clears it. TRUE on success.
BOOL CeRunAppAtTime(LPCWSTR application, const SYSTEMTIME* time);
// NOTIFICATION_EVENT_WAKEUP registers the program for the wake-up event (once, however often it
// is called); NOTIFICATION_EVENT_NONE removes every event registration of the program.
BOOL CeRunAppAtEvent(LPCWSTR application, LONG event);
