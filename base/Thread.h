// Thin wrappers over the platform's threads, critical sections, events and named
// mutexes, used by the worker threads (player, recorder) and every shared structure.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "win32/kernel.h"

namespace os {

// COM for the calling thread while the object lives.
class ComInitializer final {
 public:
  ComInitializer();
  ~ComInitializer();
  ComInitializer(const ComInitializer&) = delete;
  ComInitializer& operator=(const ComInitializer&) = delete;
};

// A critical section: recursive for the thread that holds it.
class Mutex final {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
  std::unique_ptr<CRITICAL_SECTION> section_;
};

// Holds a Mutex for its scope.
class MutexLock final {
 public:
  explicit MutexLock(Mutex& mutex);
  ~MutexLock();
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// An unnamed event, not signalled at first. An automatic-reset event lets one waiter
// through per set; a manual-reset one stays signalled until reset.
class Event final {
 public:
  explicit Event(bool manual_reset);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  // True when the event was signalled within the time (INFINITE waits for ever).
  bool wait(DWORD milliseconds = INFINITE);

 private:
  HANDLE handle_ = nullptr;
};

// A worker thread whose body is run(). Stopping is cooperative: the owner calls
// request_stop, the body polls stop_requested and returns, the owner joins. join is the
// only place that releases the platform thread, so the handle is never closed under a
// waiter. A derived class must stop and join in its own destructor: by the time this
// base destructor runs, the body's object is gone, so a body still running then is a
// fatal error.
class Thread {
 public:
  Thread() = default;
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False while the body still runs. A body that ended is joined at once and the thread
  // starts anew with the stop request cleared.
  bool start();
  void request_stop();
  bool stop_requested() const;
  // Waits for the body to return; returns at once when nothing was started.
  void join();
  // -2 (lowest) to 2 (highest), clamped; applies to a started thread only.
  void set_priority(int priority);
  bool is_running() const;

 protected:
  virtual void run() = 0;

 private:
  static DWORD entry(LPVOID parameter);

  HANDLE handle_ = nullptr;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> finished_{false};
};

// Holds a named mutex shared by every process of the device for its scope: created
// owned, and when it already exists, waited for without a time limit. A holder that
// dies releases it; within a process it is owned per thread and re-entrant.
class NamedMutexLock final {
 public:
  explicit NamedMutexLock(std::u16string_view name);
  ~NamedMutexLock();
  NamedMutexLock(const NamedMutexLock&) = delete;
  NamedMutexLock& operator=(const NamedMutexLock&) = delete;

  // False only when the platform could not create or wait for the mutex.
  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

}  // namespace os
