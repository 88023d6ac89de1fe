// Active objects: asynchronous work (audio completions, user-interface timers) finished on
// the main thread. A worker or a timer marks an object completed with Notify, from any
// thread; the main thread's message loop later runs the object's RunL through the
// scheduler's hidden window ("CActiveSchedulerClass": WM_USER + 5 drains the completed
// objects, WM_TIMER serves the timers' deadlines).
//
// One scheduler serves the program: os::Application owns and installs it. A scheduler
// can also be built and installed on its own, as the tests do.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "win32/window.h"

namespace os {
class Timer;
class TimerActive;
}  // namespace os

// An object that completes asynchronously. Idle until SetActive; active until its
// completion is notified and drained (RunL runs) or until Cancel. Every misuse (activating
// twice, notifying an idle object, destroying an active one) is fatal.
class CActive {
 public:
  CActive();
  // Fatal when the object is still active.
  virtual ~CActive();
  CActive(const CActive&) = delete;
  CActive& operator=(const CActive&) = delete;

  void SetActive();
  // Marks the work done; callable from any thread. RunL follows on the scheduler's thread.
  void Notify();
  // Does nothing for an idle object. Otherwise calls DoCancel and waits, serving the
  // scheduler's messages, until the completion has been notified; RunL is then not called.
  void Cancel();

  bool IsActive() const { return active_.load(); }
  std::int32_t id() const { return id_; }

 protected:
  // Runs on the scheduler's thread once the completion is drained. It may delete the
  // object or restart it.
  virtual void RunL() = 0;
  // Contract: DoCancel must lead to a Notify of this object, at once or later from the
  // thread that does the work; Cancel waits for that Notify and would wait for ever
  // without it.
  virtual void DoCancel() = 0;

 private:
  friend class CActiveScheduler;

  std::atomic<bool> active_{false};
  const std::int32_t id_;
};

// Drains notified objects in notification order and serves the timers' deadlines, on the
// thread that built it. Its destruction is fatal while any object is still active.
class CActiveScheduler final {
 public:
  // Creates the hidden window on the calling thread; fatal when it cannot be created.
  explicit CActiveScheduler(HINSTANCE instance = nullptr);
  ~CActiveScheduler();
  CActiveScheduler(const CActiveScheduler&) = delete;
  CActiveScheduler& operator=(const CActiveScheduler&) = delete;

  // Makes this the scheduler every active object of the process uses, until another one
  // is installed or this one is destroyed.
  void install();
  // The installed scheduler; fatal when there is none.
  static CActiveScheduler& get();

  void set_active(CActive& object);
  void notify(CActive& object);
  void cancel(CActive& object);

  // Objects between SetActive and the end of their RunL or Cancel.
  int active_count() const;
  HWND window() const;

 private:
  friend class os::TimerActive;
  class Impl;

  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Runs RunL of every notified object, also of those notified meanwhile. Looks the
  // scheduler up again after each RunL, which may have destroyed it.
  static void process_actives(HWND window);
  void add_timer(os::TimerActive& timer);
  // Notifies the timers whose deadline has come, most overdue first, and sets the window's
  // timer for the nearest remaining deadline.
  void replan_timers();

  std::unique_ptr<Impl> impl_;
};

namespace os {

// The receiver of a timer's events.
class TimerListener {
 public:
  virtual ~TimerListener() = default;
  // The timer ran out; data is 0. The listener may restart, cancel or delete the timer.
  virtual void on_event(Timer& source, int data) = 0;
};

// A one-shot timer over the scheduler: the listener hears of it on the scheduler's thread.
class Timer final {
 public:
  explicit Timer(TimerListener& listener);
  // Cancels a running timer.
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // (Re)starts the timer; the time is truncated to whole milliseconds and held within
  // 0 .. 2^31 - 1 ms, so the deadline stays comparable across the tick counter's wrap.
  void start(double seconds);
  void cancel();
  bool is_active() const;

 private:
  friend class TimerActive;

  std::unique_ptr<TimerActive> active_;
  TimerListener& listener_;
};

}  // namespace os
