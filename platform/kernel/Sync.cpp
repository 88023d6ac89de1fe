// Serves: InitializeCriticalSection, DeleteCriticalSection, EnterCriticalSection,
// LeaveCriticalSection, CreateEventW, EventModify (set, reset, pulse), waiting on an event
// (INFINITE or timed).
// Not supported: named events (the name is ignored; every event is private to its
// process). Leaving a critical section the calling thread does not hold is ignored
// instead of corrupting the owner's count.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/Handles.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

// A critical section keeps its owner itself: a thread that does not hold it cannot leave it,
// and nobody ever unlocks a mutex another thread holds.
class Section final {
 public:
  void enter() {
    if (owned_by_caller()) {
      ++depth_;
      return;
    }
    mutex_.lock();
    take();
  }

  void leave() {
    if (!owned_by_caller()) return;
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  // Only the owner itself ever finds its own id here, so a relaxed read is enough.
  bool owned_by_caller() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  void take() {
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = 1;
  }

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  unsigned depth_ = 0;  // touched by the owner only
};

Section* section_of(LPCRITICAL_SECTION section) {
  return section ? static_cast<Section*>(section->implementation) : nullptr;
}

// Waiters queue in arrival order, so that an automatic-reset event hands each set to
// exactly one of them and a pulse releases only the threads already waiting.
class EventObject final : public KernelObject {
 public:
  EventObject(bool manual_reset, bool signalled) : manual_reset_(manual_reset), signalled_(signalled) {}

  DWORD wait(DWORD milliseconds) override {
    std::unique_lock lock(mutex_);
    if (signalled_) {
      if (!manual_reset_) signalled_ = false;
      return WAIT_OBJECT_0;
    }
    if (milliseconds == 0) return WAIT_TIMEOUT;
    waiters_.push_back(Waiter{});
    auto self = std::prev(waiters_.end());
    auto released = [&] { return self->released; };
    if (milliseconds == INFINITE) {
      changed_.wait(lock, released);
    } else {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
      changed_.wait_until(lock, deadline, released);
    }
    bool was_released = self->released;
    waiters_.erase(self);
    return was_released ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }

  void set() {
    std::lock_guard lock(mutex_);
    if (manual_reset_) {
      signalled_ = true;
      release_waiters(waiters_.size());
    } else if (release_waiters(1) == 0) {
      signalled_ = true;
    }
  }

  void reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }

  void pulse() {
    std::lock_guard lock(mutex_);
    release_waiters(manual_reset_ ? waiters_.size() : 1);
    signalled_ = false;
  }

 private:
  struct Waiter {
    bool released = false;
  };

  // Releases up to `count` waiters still waiting, oldest first; returns how many.
  std::size_t release_waiters(std::size_t count) {
    std::size_t done = 0;
    for (Waiter& waiter : waiters_) {
      if (done == count) break;
      if (waiter.released) continue;
      waiter.released = true;
      ++done;
    }
    if (done) changed_.notify_all();
    return done;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Waiter> waiters_;
  const bool manual_reset_;
  bool signalled_;
};

}  // namespace
}  // namespace platform::kernel

void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->implementation = new platform::kernel::Section; }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete platform::kernel::section_of(section);
  if (section) section->implementation = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  if (platform::kernel::Section* owned = platform::kernel::section_of(section)) owned->enter();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (platform::kernel::Section* owned = platform::kernel::section_of(section)) owned->leave();
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
  SetLastError(ERROR_SUCCESS);
  return platform::kernel::add_handle(
      std::make_shared<platform::kernel::EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL EventModify(HANDLE event, DWORD function) {
  if (function != EVENT_SET && function != EVENT_RESET && function != EVENT_PULSE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = platform::kernel::find_handle_as<platform::kernel::EventObject>(event);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (function == EVENT_SET) {
    object->set();
  } else if (function == EVENT_RESET) {
    object->reset();
  } else {
    object->pulse();
  }
  return TRUE;
}
