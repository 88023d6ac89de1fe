/*
 * Runs asynchronous completions on the thread that built the scheduler. Notify may be called from
 * any thread: it appends the object to the scheduler's notified list under the mutex and posts
 * drain_message to the hidden window. The window procedure then takes the objects off one at a
 * time and calls each one's RunL with the mutex released. Timers are active objects as well: each
 * TimerActive keeps a tick deadline in the scheduler's timer list, and replan_timers runs on
 * start, on cancel and on WM_TIMER, notifying the expired timers and arming one window timer for
 * the nearest deadline. A process-wide table maps windows to live schedulers, so the window
 * procedure never reaches a destroyed one.
 */
#include "base/ActiveScheduler.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Log.h"
#include "base/Thread.h"
#include "win32/kernel.h"

namespace os {

class TimerActive final : public CActive {
 public:
  explicit TimerActive(Timer& owner) : owner_(owner) {}

  // SetActive comes first because replan_timers may notify at once, and notify is fatal for an
  // idle object. Example: a delay of 0 makes the deadline equal to now, so its remaining time is 0
  // or less and the timer is notified within this very call.
  void start(DWORD delay) {
    deadline = GetTickCount() + delay;
    SetActive();
    CActiveScheduler& scheduler = CActiveScheduler::get();
    scheduler.add_timer(*this);
    scheduler.replan_timers();
  }

  // GetTickCount milliseconds, compared by signed difference.
  DWORD deadline = 0;

 protected:
  // The listener may delete the timer, and this object with it: nothing may follow.
  void RunL() override { owner_.listener_.on_event(owner_, 0); }
  // A deadline of now makes the re-plan notify the timer at once.
  void DoCancel() override {
    deadline = GetTickCount();
    CActiveScheduler::get().replan_timers();
  }

 private:
  Timer& owner_;
};

}  // namespace os

namespace {

constexpr UINT drain_message = WM_USER + 5;
constexpr UINT_PTR timer_id = 1;
// Upper bound on the window timer's interval. When every deadline is far off, the timer fires
// after at most this many milliseconds, and replan_timers just arms it again.
constexpr std::int32_t no_deadline = 10'000'000;
constexpr char16_t window_class[] = u"CActiveSchedulerClass";

std::atomic<std::int32_t> next_id{0};
std::atomic<CActiveScheduler*> installed{nullptr};

std::u16string id_message(const char16_t* before, std::int32_t id, const char16_t* after) {
  std::u16string message = before;
  liba::append(message, id);
  return message.append(after);
}

// Timers longer than 2^31 - 1 ms would look overdue to the signed deadline comparison.
DWORD delay_milliseconds(double seconds) {
  constexpr double longest = 2147483647.0;
  // Negative seconds, zero and NaN all fail this test and give a zero delay.
  if (!(seconds > 0.0)) return 0;
  double milliseconds = seconds * 1000.0;
  // Example: 1.5 s gives 1500 ms, while 3e6 s gives 3e9 ms, which is held at longest.
  if (milliseconds >= longest) return static_cast<DWORD>(longest);
  return static_cast<DWORD>(milliseconds);
}

}  // namespace

class CActiveScheduler::Impl {
 public:
  os::Mutex mutex;
  std::atomic<std::int32_t> active_count{0};
  // Objects that have been notified but not yet drained or cancelled, oldest first. notify appends
  // from any thread; the drain and cancel remove.
  std::list<CActive*> notified;        // guarded by mutex
  // Used without the mutex, so add_timer and replan_timers must run on the scheduler's thread. An
  // entry leaves the list once its deadline has passed.
  std::list<os::TimerActive*> timers;  // the scheduler's thread only
  HWND window = nullptr;
};

namespace {

// The live schedulers by window, so the window procedure finds its own and notices when a
// RunL destroyed it.
struct SchedulerTable {
  std::mutex mutex;
  std::vector<std::pair<HWND, CActiveScheduler*>> entries;
};

SchedulerTable& schedulers() {
  static SchedulerTable* table = new SchedulerTable;  // never destroyed: windows may outlive static destruction
  return *table;
}

CActiveScheduler* find_scheduler(HWND window) {
  SchedulerTable& table = schedulers();
  std::lock_guard lock(table.mutex);
  for (const auto& [handle, scheduler] : table.entries)
    if (handle == window) return scheduler;
  return nullptr;
}

}  // namespace

CActive::CActive() : id_(next_id.fetch_add(1)) { os::Log::get() << "CActive::CActive() " << id_ << "\n"; }

CActive::~CActive() {
  os::Log::get() << "CActive::~CActive() " << id_ << "\n";
  if (active_.load())
    os::fatal_error(u"CActive::~CActive()", id_message(u"Active object ", id_, u" is already active"));
}

void CActive::SetActive() { CActiveScheduler::get().set_active(*this); }

void CActive::Notify() { CActiveScheduler::get().notify(*this); }

void CActive::Cancel() {
  if (!active_.load()) return;
  CActiveScheduler::get().cancel(*this);
}

CActiveScheduler::CActiveScheduler(HINSTANCE instance) : impl_(std::make_unique<Impl>()) {
  WNDCLASSW scheduler_class{};
  scheduler_class.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  scheduler_class.lpfnWndProc = &CActiveScheduler::procedure;
  scheduler_class.hInstance = instance;
  scheduler_class.lpszClassName = window_class;
  RegisterClassW(&scheduler_class);  // fails harmlessly for every scheduler after the first
  impl_->window = CreateWindowExW(0, window_class, u"CActiveScheduler", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                  nullptr, nullptr, instance, nullptr);
  // Without its window no completion would ever run.
  if (!impl_->window)
    os::fatal_error(u"CActiveScheduler::CActiveScheduler()", u"The scheduler window cannot be created");
  SchedulerTable& table = schedulers();
  std::lock_guard lock(table.mutex);
  table.entries.emplace_back(impl_->window, this);
}

CActiveScheduler::~CActiveScheduler() {
  std::int32_t count = impl_->active_count.load();
  if (count != 0) {
    std::u16string message = u"Some active objects still live while scheduler is terminating active_counter=";
    liba::append(message, count);
    os::fatal_error(u"", message);
  }
  CActiveScheduler* self = this;
  installed.compare_exchange_strong(self, nullptr);
  {
    SchedulerTable& table = schedulers();
    std::lock_guard lock(table.mutex);
    std::erase_if(table.entries, [this](const auto& entry) { return entry.second == this; });
  }
  // The entry has already left the table, so any drain or timer message delivered from here on
  // finds no scheduler and does nothing.
  DestroyWindow(impl_->window);
}

void CActiveScheduler::install() { installed.store(this); }

CActiveScheduler& CActiveScheduler::get() {
  CActiveScheduler* scheduler = installed.load();
  if (!scheduler) os::fatal_error(u"CActiveScheduler::get()", u"No scheduler is installed");
  return *scheduler;
}

// The count taken here is what the destructor checks: every SetActive must be matched by a drained
// RunL or by a Cancel.
void CActiveScheduler::set_active(CActive& object) {
  if (object.active_.load())
    os::fatal_error(u"CActiveScheduler::set_active()", id_message(u"Object ", object.id_, u" is already active"));
  os::Log::get() << "CActive::SetActive() " << object.id_ << "\n";
  object.active_.store(true);
  ++impl_->active_count;
}

// Posts one message per notification, but a single drain empties the whole list, so later messages
// often find it empty and do nothing.
void CActiveScheduler::notify(CActive& object) {
  os::Log::get() << "In CActive::Notify() " << object.id_ << "\n";
  if (!object.active_.load())
    os::fatal_error(u"CActiveScheduler::notify()", id_message(u"Active object ", object.id_, u" is not active"));
  os::MutexLock lock(impl_->mutex);
  impl_->notified.push_back(&object);
  PostMessageW(impl_->window, drain_message, 0, 0);
}

// For a timer, DoCancel moves the deadline to now, the re-plan notifies it, and the first pass of
// the loop finds and removes it. For work on another thread, the loop waits for drain messages
// until that thread's Notify has queued the object. Those messages are taken off the queue but not
// dispatched, so no other RunL runs in the meantime.
void CActiveScheduler::cancel(CActive& object) {
  os::Log::get() << "CActive::DoCancel() " << object.id_ << "\n";
  object.DoCancel();
  int consumed = 0;
  for (;;) {
    bool found = false;
    {
      os::MutexLock lock(impl_->mutex);
      auto entry = std::find(impl_->notified.begin(), impl_->notified.end(), &object);
      if (entry != impl_->notified.end()) {
        impl_->notified.erase(entry);
        object.active_.store(false);
        --impl_->active_count;
        found = true;
      }
    }
    if (found) {
      os::Log::get() << "CActive::Cancel() " << object.id_ << "\n";
      break;
    }
    MSG message;
    BOOL got = GetMessageW(&message, impl_->window, drain_message, drain_message);
    if (got == FALSE) {
      // The filtered wait took the quit request off the queue: the program's loop must
      // still see it.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got < 0) break;
    ++consumed;
  }
  // The swallowed messages may have been meant for other completions.
  if (consumed > 0) {
    os::Log::get() << "PostMessage repeated\n";
    PostMessageW(impl_->window, drain_message, 0, 0);
  }
}

int CActiveScheduler::active_count() const { return impl_->active_count.load(); }

HWND CActiveScheduler::window() const { return impl_->window; }

LRESULT CActiveScheduler::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == drain_message) {
    process_actives(window);
  } else if (message == WM_TIMER) {
    // A WM_TIMER is only a wake-up: the re-plan decides which deadlines have passed and arms the
    // timer again.
    if (CActiveScheduler* scheduler = find_scheduler(window)) scheduler->replan_timers();
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CActiveScheduler::process_actives(HWND window) {
  for (;;) {
    CActiveScheduler* scheduler = find_scheduler(window);
    if (!scheduler) return;
    Impl* impl = scheduler->impl_.get();
    CActive* object = nullptr;
    {
      os::MutexLock lock(impl->mutex);
      if (impl->notified.empty()) return;
      object = impl->notified.front();
      // The object is taken off the list before RunL runs without the mutex, so RunL may notify,
      // restart or cancel objects without a deadlock.
      impl->notified.pop_front();
    }
    if (!object->active_.load())
      os::fatal_error(u"CActiveScheduler::process_actives()",
                      id_message(u"Active object ", object->id_, u" is not marked active"));
    // Cleared before RunL, so RunL can call SetActive on the same object again.
    object->active_.store(false);
    --impl->active_count;
    os::Log::get() << "CActive::RunL() " << object->id_ << "\n";
    object->RunL();
  }
}

void CActiveScheduler::add_timer(os::TimerActive& timer) { impl_->timers.push_back(&timer); }

void CActiveScheduler::replan_timers() {
  KillTimer(impl_->window, timer_id);
  const DWORD now = GetTickCount();
  std::vector<std::pair<std::int32_t, os::TimerActive*>> expired;
  std::int32_t smallest = no_deadline;
  bool waiting = false;
  for (auto timer = impl_->timers.begin(); timer != impl_->timers.end();) {
    // Subtracting unsigned and then reading the result as signed survives the tick counter's wrap.
    // Example: a deadline of 0x100 against a now of 0xFFFFFF00 gives 0x200, so 512 ms are still to
    // go. A remaining time of zero counts as expired.
    const auto remaining = static_cast<std::int32_t>((*timer)->deadline - now);
    if (remaining < 1) {
      expired.emplace_back(remaining, *timer);
      timer = impl_->timers.erase(timer);
    } else {
      smallest = std::min(smallest, remaining);
      waiting = true;
      ++timer;
    }
  }
  // Sorted by remaining time, most negative first; the stable sort keeps list order among equal
  // values.
  std::stable_sort(expired.begin(), expired.end(),
                   [](const auto& first, const auto& second) { return first.first < second.first; });
  // notify only queues the timers; their RunL comes later from the drain, so no listener can
  // change the list during this loop.
  for (const auto& [remaining, timer] : expired) notify(*timer);
  if (waiting) SetTimer(impl_->window, timer_id, static_cast<UINT>(smallest), nullptr);
}

namespace os {

Timer::Timer(TimerListener& listener) : active_(std::make_unique<TimerActive>(*this)), listener_(listener) {}

Timer::~Timer() { cancel(); }

void Timer::start(double seconds) {
  // A running timer is cancelled first, because the SetActive inside start is fatal on an object
  // that is already active.
  if (active_->IsActive()) active_->Cancel();
  active_->start(delay_milliseconds(seconds));
}

void Timer::cancel() {
  if (active_->IsActive()) active_->Cancel();
}

bool Timer::is_active() const { return active_->IsActive(); }

}  // namespace os
