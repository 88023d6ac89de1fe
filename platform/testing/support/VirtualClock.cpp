/*
 * Installs a clock hook whose time moves only when a test advances or sets it, or when a thread
 * sleeps through the hook. State keeps UTC in 100-nanosecond ticks, the local offset and the tick
 * count under one mutex. The constructor converts the local SYSTEMTIME, installs the hook and
 * keeps the hook it replaced, which the destructor puts back.
 */
#include "platform/testing/support/VirtualClock.h"

#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/kernel/ClockHook.h"
#include "win32/kernel.h"

namespace platform::testing {

class VirtualClock::State final : public clock::Hook {
 public:
  State(std::uint64_t local_ticks, std::uint32_t tick) : tick_(tick) { place(local_ticks); }

  std::uint64_t utc_now() override {
    std::lock_guard lock(mutex_);
    return utc_;
  }

  std::int64_t local_offset() override {
    std::lock_guard lock(mutex_);
    return offset_;
  }

  std::uint32_t tick_count() override {
    std::lock_guard lock(mutex_);
    return tick_;
  }

  void sleep(std::uint32_t milliseconds) override {
    advance(milliseconds);
    std::this_thread::yield();  // a polling loop of Sleep calls still lets other threads run
  }

  void advance(std::uint64_t milliseconds) {
    {
      std::lock_guard lock(mutex_);
      // One millisecond is 10,000 ticks of 100 ns: advance(1500) adds 15,000,000 to utc_ and 1500
      // to the tick count, which wraps at 2^32.
      utc_ += milliseconds * 10'000;
      tick_ = static_cast<std::uint32_t>(tick_ + milliseconds);
    }
    // The jump is announced after the lock is released, so whatever reacts to it can read the
    // clock without waiting on mutex_.
    clock::announce_jump();
  }

  // The first offset is a guess made by reading the local time as UTC; the offset kept is the one
  // at the UTC instant that guess gives, which can differ near a change of zone offset.
  void place(std::uint64_t local_ticks) {
    // The same settling step as the device clock: the offset of the UTC instant being placed.
    std::int64_t offset = clock::zone_offset(earlier(local_ticks, clock::zone_offset(local_ticks)));
    {
      std::lock_guard lock(mutex_);
      offset_ = offset;
      utc_ = earlier(local_ticks, offset);
    }
    clock::announce_jump();
  }

 private:
  // Local ticks come from a valid SYSTEMTIME, far below 2^63.
  static std::uint64_t earlier(std::uint64_t ticks, std::int64_t offset) {
    std::int64_t value = static_cast<std::int64_t>(ticks) - offset;
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
  }

  std::mutex mutex_;
  std::uint64_t utc_ = 0;
  std::int64_t offset_ = 0;
  std::uint32_t tick_;
};

namespace {

bool local_ticks_of(const SYSTEMTIME& local, std::uint64_t& ticks) {
  FILETIME file_time{};
  if (!SystemTimeToFileTime(&local, &file_time)) return false;
  // FILETIME splits its 64-bit count into two 32-bit halves.
  ticks = (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  return true;
}

}  // namespace

VirtualClock::VirtualClock(const SYSTEMTIME& local, std::uint32_t start_tick) {
  std::uint64_t ticks = 0;
  if (!local_ticks_of(local, ticks)) throw std::invalid_argument("VirtualClock: invalid local time");
  state_ = std::make_shared<State>(ticks, start_tick);
  previous_ = clock::exchange_hook(state_);
}

VirtualClock::~VirtualClock() { clock::exchange_hook(previous_); }

void VirtualClock::advance(std::uint64_t milliseconds) { state_->advance(milliseconds); }

bool VirtualClock::set_local(const SYSTEMTIME& local) {
  std::uint64_t ticks = 0;
  if (!local_ticks_of(local, ticks)) return false;
  state_->place(ticks);
  return true;
}

}  // namespace platform::testing
