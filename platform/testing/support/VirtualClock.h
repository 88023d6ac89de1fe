// A clock under a test's control. While one exists, the whole process reads its time from it:
// utc_now/local_now, GetLocalTime, GetTickCount and Sleep, on every thread. Time
// moves only through advance(), set_local() and Sleep (which advances by its argument and returns
// at once); each move wakes the waiting message loops, so they see the timers it made due. The
// device clock offset does not apply meanwhile, and the UTC offset stays the one the profile's
// time zone gave at the last set_local (create the TempDevice first).
#pragma once

#include <cstdint>
#include <memory>

#include "win32/types.h"

namespace platform::clock {
class Hook;
}

namespace platform::testing {

class VirtualClock final {
 public:
  // Starts at the given local time (it must be a valid SYSTEMTIME; std::invalid_argument otherwise)
  // and tick count; a start tick near 2^32 lets a test cross the GetTickCount wrap.
  explicit VirtualClock(const SYSTEMTIME& local, std::uint32_t start_tick = 0);
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  // Moves local time, UTC and the tick count forward together.
  void advance(std::uint64_t milliseconds);
  // Jumps to another local time; the tick count is not touched. False for an invalid time.
  bool set_local(const SYSTEMTIME& local);

 private:
  class State;
  std::shared_ptr<State> state_;
  std::shared_ptr<clock::Hook> previous_;
};

}  // namespace platform::testing
