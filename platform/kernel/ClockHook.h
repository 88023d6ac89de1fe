// Inside the stand-in only: the seam through which a test clock (platform/testing/support/VirtualClock)
// replaces the host clock of this process. Subsystem code never sees it.
#pragma once

#include <cstdint>
#include <memory>

namespace platform::clock {

class Hook {
 public:
  virtual ~Hook() = default;
  virtual std::uint64_t utc_now() = 0;
  // Local minus UTC in ticks; fixed while the hook is installed, so local and UTC agree.
  virtual std::int64_t local_offset() = 0;
  virtual std::uint32_t tick_count() = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
};

// Installs the hook (null: the host clock again) and returns the one it replaced.
std::shared_ptr<Hook> exchange_hook(std::shared_ptr<Hook> hook);

// A hook calls it whenever its time moved, with no lock held, so that the listeners of
// watch_jumps look at the clock again: a wait towards a deadline on a test clock ends only so.
void announce_jump();

// The time zone rule of the profile, ignoring any hook: local minus UTC at a UTC instant.
std::int64_t zone_offset(std::uint64_t utc);

}  // namespace platform::clock
