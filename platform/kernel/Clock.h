// The device clock. Device time is host time plus an offset kept in the device's
// state/ folder, so every process of the device agrees; a test's VirtualClock
// (platform/testing) replaces it inside one process. All values are FILETIME ticks
// (100 ns since 1 January 1601); calendar conversion is pure arithmetic elsewhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::clock {

// UTC now, device offset included.
std::uint64_t utc_now();
// Local minus UTC, in ticks, from the profile's time zone at the given UTC instant.
std::int64_t local_offset(std::uint64_t utc);
// utc_now() + local_offset(utc_now()).
std::uint64_t local_now();

// Milliseconds since an arbitrary start, shared by all processes (monotonic host
// clock), 32 bits and wrapping; the profile value "tick_offset" shifts it so tests can
// cross the wrap.
std::uint32_t tick_count();
void sleep(std::uint32_t milliseconds);

// The device clock offset in milliseconds (0 when never set).
std::int64_t device_offset_ms();
// Sets the offset so that local_now() equals the given local time (ticks).
bool set_local_now(std::uint64_t local_ticks);
// Back to host time.
bool reset_device_offset();

// Jumps of the clock, as opposed to its passing: the device clock set or reset by any process
// of the device, a test clock installed, moved or set. The listener is kept for the life of the
// process (adding it again changes nothing) and runs on a thread of the clock's own or on the
// one that moved a test clock, with no lock of the platform held: it should only wake waiters.
// Each call also makes sure the notice comes from the current device (again after the device
// changed), so a waiter calls it before it blocks; cheap when nothing changed.
void watch_jumps(void (*listener)());

// The text form of a local moment used by the device's tools and stores:
// "YYYY-MM-DD HH:MM:SS", with ".mmm" when there are milliseconds.
std::string moment_text(std::uint64_t moment);
// "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD HH:MM:SS.mmm", every field with
// all its digits, naming a date and time that exist; nullopt otherwise.
std::optional<std::uint64_t> parse_moment(std::string_view text);

}  // namespace platform::clock
