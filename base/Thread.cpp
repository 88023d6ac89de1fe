#include "base/Thread.h"

#include "base/Log.h"

#include <algorithm>
#include <string>

namespace os {

ComInitializer::ComInitializer() { CoInitializeEx(nullptr, 0); }

ComInitializer::~ComInitializer() { CoUninitialize(); }

Mutex::Mutex() : section_(std::make_unique<CRITICAL_SECTION>()) { InitializeCriticalSection(section_.get()); }

// Nobody may hold the mutex any more, so there is nothing to leave: leaving a section
// this thread does not own would corrupt it.
Mutex::~Mutex() { DeleteCriticalSection(section_.get()); }

void Mutex::lock() { EnterCriticalSection(section_.get()); }

void Mutex::unlock() { LeaveCriticalSection(section_.get()); }

MutexLock::MutexLock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }

MutexLock::~MutexLock() { mutex_.unlock(); }

Event::Event(bool manual_reset) : handle_(CreateEventW(nullptr, manual_reset ? TRUE : FALSE, FALSE, nullptr)) {}

Event::~Event() {
  if (handle_) CloseHandle(handle_);
}

void Event::set() { EventModify(handle_, EVENT_SET); }

void Event::reset() { EventModify(handle_, EVENT_RESET); }

bool Event::wait(DWORD milliseconds) { return WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0; }

Thread::~Thread() {
  // The derived part is already gone: a body still running would go on in freed memory.
  if (is_running()) fatal_error(u"Thread::~Thread", u"Thread destroyed while running");
  // A body that already returned only needs its platform thread released.
  join();
}

bool Thread::start() {
  if (handle_) {
    if (!finished_.load(std::memory_order_acquire)) return false;
    join();
  }
  stop_requested_.store(false);
  finished_.store(false);
  DWORD id = 0;
  handle_ = CreateThread(nullptr, 0, &Thread::entry, this, 0, &id);
  return handle_ != nullptr;
}

void Thread::request_stop() { stop_requested_.store(true); }

bool Thread::stop_requested() const { return stop_requested_.load(); }

void Thread::join() {
  if (!handle_) return;
  WaitForSingleObject(handle_, INFINITE);
  CloseHandle(handle_);
  handle_ = nullptr;
}

void Thread::set_priority(int priority) {
  if (!handle_) return;
  // -2 .. 2 map onto the device's lowest .. highest (5 .. 1).
  SetThreadPriority(handle_, THREAD_PRIORITY_NORMAL - std::clamp(priority, -2, 2));
}

bool Thread::is_running() const { return handle_ && !finished_.load(std::memory_order_acquire); }

DWORD Thread::entry(LPVOID parameter) {
  auto* self = static_cast<Thread*>(parameter);
  {
    ComInitializer com;
    self->run();
  }
  // The last touch of the object: from here on the owner may join and destroy it.
  self->finished_.store(true, std::memory_order_release);
  return 0;
}

NamedMutexLock::NamedMutexLock(std::u16string_view name) {
  const std::u16string mutex_name(name);
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexW(nullptr, TRUE, mutex_name.c_str());
  if (!mutex_) return;
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    held_ = true;
    return;
  }
  const DWORD result = WaitForSingleObject(mutex_, INFINITE);
  held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

NamedMutexLock::~NamedMutexLock() {
  if (held_) ReleaseMutex(mutex_);
  if (mutex_) CloseHandle(mutex_);
}

}  // namespace os
