/*
 * Tests CActiveScheduler, its active objects and os::Timer on one Windows thread. Each test
 * installs a new scheduler, which owns a hidden window. Objects are driven with SetActive, Notify
 * and Cancel, and RunL runs when the thread dispatches the window's drain message. Probe records
 * its RunL calls in a shared journal. Timer tests move a VirtualClock and pump after each step.
 * Watchdog ends the whole binary when a call that may block hangs, and the death tests check the
 * exit status 3 and the log line of each misuse.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ActiveScheduler.h"
#include "base/Log.h"
#include "platform/kernel/Module.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/testing/support/VirtualClock.h"
#include "win32/win32.h"
#include "base/tests/LogTestSupport.h"

namespace {

using log_test::set_log_switch;
using log_test::log_text;

using namespace std::chrono_literals;

// The message the scheduler's window receives for notified objects, as the tests find it there
// after Notify.
constexpr UINT drain_message = WM_USER + 5;
// The wall time every VirtualClock here starts from. The tests compare only tick counts.
constexpr SYSTEMTIME noon{2026, 3, 2, 10, 12, 0, 0, 0};

// Ends the whole test binary when the guarded work has not finished in time: a fault here
// is a deadlock, which must fail the run instead of hanging it.
class Watchdog final {
 public:
  // The thread waits until done_ is set or the limit runs out. The predicate guards against
  // spurious wake-ups. std::_Exit skips destructors and atexit handlers, so a blocked thread
  // cannot hold up the exit.
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!changed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "deadlock: the work did not finish within %lld s\n",
                         static_cast<long long>(limit.count()));
            std::_Exit(1);
          }
        }) {}
  // done_ is set under the lock before notifying, so the waiting thread cannot miss it between its
  // check and its wait.
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// Dispatches everything that waits for this thread, without blocking.
void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Runs the thread's message loop until the condition holds.
void run_until(const std::function<bool()>& done) {
  // GetMessageW blocks until a message arrives and returns 0 on WM_QUIT, which also ends the loop.
  Watchdog guard(10s);
  MSG message;
  while (!done() && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

// RunL names in the order they ran. It is shared by all Probes and cleared in SetUp and by some
// cases.
std::vector<std::string> journal;

// Records its RunL calls. DoCancel completes at once, as the contract asks, unless the test
// gives it something else to do.
class Probe final : public CActive {
 public:
  explicit Probe(std::string name = "") : name_(std::move(name)) {}
  // A failed test may leave the object active: end it quietly, so the failure is reported
  // instead of ending the test binary.
  ~Probe() override {
    // The posted drain message lets a completion already notified run its RunL. If the object is
    // still active after that, Cancel uses the default DoCancel, which completes at once.
    if (!IsActive()) return;
    PostMessageW(CActiveScheduler::get().window(), drain_message, 0, 0);
    pump();
    cancel_action = nullptr;
    Cancel();
  }

  int runs() const { return static_cast<int>(run_threads.size()); }

  std::vector<DWORD> run_threads;
  std::function<void()> cancel_action;
  std::function<void()> run_action;

 protected:
  void RunL() override {
    run_threads.push_back(GetCurrentThreadId());
    if (!name_.empty()) journal.push_back(name_);
    // The run is recorded before run_action, so an action that deletes things still leaves its
    // record.
    if (run_action) run_action();
  }
  void DoCancel() override {
    if (cancel_action)
      cancel_action();
    else
      Notify();
  }

 private:
  std::string name_;
};

// Does nothing of its own, so misuse of it meets the scheduler's checks.
class Plain final : public CActive {
 protected:
  // Does no work when run.
  void RunL() override {}
  // Completes at once, so Cancel returns.
  void DoCancel() override { Notify(); }
};

// Deletes itself in its RunL.
class SelfDeleting final : public CActive {
 public:
  explicit SelfDeleting(bool& deleted) : deleted_(deleted) {}
  ~SelfDeleting() override { deleted_ = true; }

 protected:
  // Lets the tests check that the scheduler carries on after the object it is running has been
  // freed.
  void RunL() override { delete this; }
  void DoCancel() override { Notify(); }

 private:
  bool& deleted_;
};

struct TimerEvent {
  os::Timer* timer;
  int data;
  DWORD tick;
};

class TimerLog final : public os::TimerListener {
 public:
  // The tick is taken when the event arrives, and the tests compare it with the virtual clock.
  // then runs after the event is recorded.
  void on_event(os::Timer& source, int data) override {
    events.push_back({&source, data, GetTickCount()});
    if (then) then(source);
  }

  std::vector<TimerEvent> events;
  std::function<void(os::Timer&)> then;
};

// The text as a regular expression that matches exactly it.
std::string literally(const std::string& text) {
  std::string pattern;
  for (char c : text) {
    // Escapes each regex metacharacter. For example, "f()" becomes "f\(\)".
    if (std::string_view(".[]{}()\\*+?^$|").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

class ActiveSchedulerTest : public ::testing::Test {
 protected:
  // Pumping first removes messages left by earlier tests, so none of them is taken for this test's
  // drain message. install makes this scheduler the one that CActiveScheduler::get returns.
  void SetUp() override {
    pump();
    journal.clear();
    scheduler_ = std::make_unique<CActiveScheduler>();
    scheduler_->install();
  }
  // Pending completions run before the scheduler goes. scheduler_ may already be null when a test
  // destroyed it.
  void TearDown() override {
    pump();
    scheduler_.reset();
  }

  platform::testing::TempDevice device_;
  std::unique_ptr<CActiveScheduler> scheduler_;
};

TEST_F(ActiveSchedulerTest, the_scheduler_is_a_hidden_top_level_window_of_its_own_class) {
  HWND window = scheduler_->window();
  ASSERT_TRUE(IsWindow(window));
  WCHAR text[64] = {};
  GetClassNameW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"CActiveSchedulerClass");
  GetWindowTextW(window, text, 64);
  EXPECT_EQ(std::u16string(text), u"CActiveScheduler");
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetParent(window), nullptr);
  EXPECT_EQ(&CActiveScheduler::get(), scheduler_.get());

  // Destroying the scheduler also destroys its window.
  scheduler_.reset();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ActiveSchedulerTest, two_objects_notified_before_the_loop_runs_are_drained_by_one_message) {
  Probe first("first");
  Probe second("second");
  first.SetActive();
  second.SetActive();
  EXPECT_EQ(scheduler_->active_count(), 2);
  // Nothing runs inside Notify: RunL waits for the message loop.
  first.Notify();
  second.Notify();
  EXPECT_TRUE(journal.empty());

  // The two notifies left two drain messages. The first one runs both RunLs, in the order they
  // were notified.
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, scheduler_->window(), drain_message, drain_message, PM_REMOVE));
  DispatchMessageW(&message);
  EXPECT_EQ(journal, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(scheduler_->active_count(), 0);
  EXPECT_FALSE(first.IsActive());
  EXPECT_FALSE(second.IsActive());

  // The second message finds nothing left to run.
  ASSERT_TRUE(PeekMessageW(&message, scheduler_->window(), drain_message, drain_message, PM_REMOVE));
  DispatchMessageW(&message);
  EXPECT_EQ(journal.size(), 2u);
  EXPECT_FALSE(PeekMessageW(&message, scheduler_->window(), drain_message, drain_message, PM_NOREMOVE));

  // Idle again, an object can be activated anew.
  first.SetActive();
  first.Notify();
  pump();
  EXPECT_EQ(first.runs(), 2);
}

TEST_F(ActiveSchedulerTest, completions_notified_by_worker_threads_all_run_once_on_the_scheduler_thread) {
  constexpr int workers = 4;
  constexpr int per_worker = 50;
  std::vector<std::unique_ptr<Probe>> probes;
  for (int i = 0; i < workers * per_worker; ++i) {
    probes.push_back(std::make_unique<Probe>());
    probes.back()->SetActive();
  }
  std::vector<std::thread> threads;
  for (int w = 0; w < workers; ++w)
    threads.emplace_back([&probes, w] {
      // Each worker notifies its own 50 probes, so every probe is notified exactly once while the
      // main thread dispatches.
      for (int i = 0; i < per_worker; ++i) probes[w * per_worker + i]->Notify();
    });
  run_until([&] {
    int total = 0;
    for (const auto& probe : probes) total += probe->runs();
    return total == workers * per_worker;
  });
  for (std::thread& thread : threads) thread.join();
  // After the join, pumping dispatches any remaining drain messages and shows that no probe runs
  // twice.
  pump();
  for (const auto& probe : probes) {
    ASSERT_EQ(probe->runs(), 1);
    EXPECT_EQ(probe->run_threads[0], GetCurrentThreadId());
  }
  EXPECT_EQ(scheduler_->active_count(), 0);
}

TEST_F(ActiveSchedulerTest, cancel_of_an_object_that_completes_in_DoCancel_returns_without_RunL) {
  Probe probe;
  probe.SetActive();
  // The default DoCancel notifies, Cancel takes that completion, and RunL is never called, not
  // even on the pump below.
  probe.Cancel();
  EXPECT_FALSE(probe.IsActive());
  EXPECT_EQ(scheduler_->active_count(), 0);
  pump();
  EXPECT_EQ(probe.runs(), 0);

  bool cancelled = false;
  probe.cancel_action = [&] { cancelled = true; };
  probe.Cancel();
  // Cancel on an idle object does not reach DoCancel.
  EXPECT_FALSE(cancelled) << "an idle object has nothing to cancel";
}

TEST_F(ActiveSchedulerTest, cancel_waits_for_a_later_completion_and_passes_on_the_messages_it_took) {
  Probe other("other");
  other.SetActive();
  // Left waiting, so Cancel's wait meets this message and must hand it back to the queue.
  other.Notify();  // its drain message now waits in the queue
  Probe probe("probe");
  probe.SetActive();
  std::thread worker;
  // The completion comes from the worker after the wait has taken the other's message.
  probe.cancel_action = [&] {
    worker = std::thread([&probe] {
      std::this_thread::sleep_for(50ms);
      probe.Notify();
    });
  };
  {
    Watchdog guard(10s);
    // Blocks until the worker's Notify about 50 ms later. The Watchdog turns a hang into a
    // failure.
    probe.Cancel();
  }
  worker.join();
  EXPECT_FALSE(probe.IsActive());
  // Only the other object is still active. Its RunL runs once the repost message is dispatched.
  EXPECT_EQ(scheduler_->active_count(), 1);
  pump();
  EXPECT_EQ(journal, std::vector<std::string>{"other"});
  EXPECT_EQ(scheduler_->active_count(), 0);
}

TEST_F(ActiveSchedulerTest, a_quit_request_met_while_cancelling_still_reaches_the_message_loop) {
  Probe probe;
  probe.SetActive();
  probe.cancel_action = [] {};  // its completion comes only later
  // Cancel meets the WM_QUIT while waiting, returns with the object still active, and puts the
  // quit message back with its code 7.
  PostQuitMessage(7);
  {
    Watchdog guard(10s);
    probe.Cancel();
  }
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_TRUE(probe.IsActive());
  probe.Notify();
  pump();
  EXPECT_EQ(probe.runs(), 1);
}

// One timer case: the starting tick, the timer's length, the deadline it must give, and how far
// past the deadline the clock jumps.
struct DeadlineCase {
  const char* name;
  std::uint32_t start_tick;
  double seconds;
  std::uint32_t deadline;   // milliseconds after the start
  std::uint32_t overshoot;  // how far the clock jumps from just before the deadline
};

TEST_F(ActiveSchedulerTest, a_timer_runs_once_at_its_deadline_also_across_the_tick_count_wrap) {
  // The cases check wrap and range. Start 0xFFFFFFFF - 20 plus 50 gives a deadline 29 ticks after
  // the wrap, and 0xFFFFFFFF - 49 plus 50 lands on 0. The 0.0129 s case gives 12.9 ms, cut to 12.
  // Thirty days are 2,592,000,000 ms, above 0x7FFFFFFF, so the deadline is held at 0x7FFFFFFF.
  const DeadlineCase cases[] = {
      {"on time", 1000, 0.05, 50, 1},
      {"served late", 1000, 0.05, 50, 25},
      {"deadline past the wrap", 0xFFFFFFFFu - 20, 0.05, 50, 1},
      {"deadline past the wrap, served late", 0xFFFFFFFFu - 20, 0.05, 50, 25},
      {"deadline on the wrap, served late", 0xFFFFFFFFu - 49, 0.05, 50, 10},
      {"deadline before the wrap, served after it", 0xFFFFFFFFu - 59, 0.05, 50, 25},
      {"deadline past the signed half, served late", 0x7FFFFFF0u, 0.05, 50, 25},
      {"fractions of a millisecond are cut", 1000, 0.0129, 12, 1},
      {"thirty days are held to the longest comparable time", 5000, 30 * 86400.0, 0x7FFFFFFFu, 15},
  };
  for (const DeadlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::VirtualClock clock(noon, c.start_tick);
    TimerLog log;
    os::Timer timer(log);
    timer.start(c.seconds);
    EXPECT_TRUE(timer.is_active());
    EXPECT_EQ(scheduler_->active_count(), 1);
    // The pump after start lets the scheduler plan the timer before the clock moves.
    pump();
    // One tick short of the deadline the timer must still wait. The overshoot then crosses it.
    clock.advance(c.deadline - 1);
    pump();
    EXPECT_TRUE(log.events.empty()) << "ran before its deadline";
    clock.advance(c.overshoot);
    pump();
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].timer, &timer);
    EXPECT_EQ(log.events[0].data, 0);
    EXPECT_FALSE(timer.is_active());
    EXPECT_EQ(scheduler_->active_count(), 0);
    // A further second shows that the timer does not fire again.
    clock.advance(1000);
    pump();
    EXPECT_EQ(log.events.size(), 1u) << "a timer runs once per start";
  }
}

TEST_F(ActiveSchedulerTest, a_timer_due_at_once_is_notified_inside_start_and_runs_at_the_next_message) {
  // 0.0005 s is cut to 0 ms, so like zero, negative and NaN lengths it is due at once.
  for (double seconds : {0.0005, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(seconds);
    platform::testing::VirtualClock clock(noon, 1000);
    TimerLog log;
    os::Timer timer(log);
    timer.start(seconds);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(timer.is_active());
    MSG message;
    // The event comes only with the dispatched drain message, at the start tick 1000, because the
    // clock never moved.
    ASSERT_TRUE(PeekMessageW(&message, scheduler_->window(), drain_message, drain_message, PM_REMOVE));
    DispatchMessageW(&message);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].tick, 1000u);
    EXPECT_FALSE(timer.is_active());
  }
}

TEST_F(ActiveSchedulerTest, two_timers_run_in_the_order_of_their_deadlines) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> steps;
    std::vector<DWORD> ticks;  // when the 0.02 s and the 0.05 s timer ran
  } cases[] = {
      {"the clock moves in small steps", {10, 10, 10, 10, 10, 10}, {1020, 1050}},
      {"both are due at one re-plan", {60}, {1060, 1060}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::VirtualClock clock(noon, 1000);
    TimerLog log;
    os::Timer later(log);
    os::Timer sooner(log);
    // The later timer is started first, so the order checked comes from the deadlines and not from
    // the starts.
    later.start(0.05);
    sooner.start(0.02);
    // Steps of 10 reach 1020 and then 1050. A single step of 60 makes both due at 1060, and the
    // sooner one still runs first.
    for (std::uint32_t step : c.steps) {
      clock.advance(step);
      pump();
    }
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].timer, &sooner);
    EXPECT_EQ(log.events[1].timer, &later);
    EXPECT_EQ((std::vector<DWORD>{log.events[0].tick, log.events[1].tick}), c.ticks);
  }
}

TEST_F(ActiveSchedulerTest, a_timer_stopped_before_its_deadline_runs_nothing_and_leaves_no_active_object) {
  struct Case {
    const char* name;
    std::function<void(std::unique_ptr<os::Timer>&)> stop;
  } cases[] = {
      {"cancel", [](std::unique_ptr<os::Timer>& timer) { timer->cancel(); }},
      {"destroy", [](std::unique_ptr<os::Timer>& timer) { timer.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::VirtualClock clock(noon, 1000);
    TimerLog log;
    auto timer = std::make_unique<os::Timer>(log);
    timer->start(1.0);
    clock.advance(500);
    pump();
    {
      // Cancelling may wait for a completion, so a hang must fail the run.
      Watchdog guard(10s);
      c.stop(timer);
    }
    EXPECT_EQ(scheduler_->active_count(), 0);
    if (timer) {
      EXPECT_FALSE(timer->is_active());
      // A second cancel of an idle timer must not block or run anything.
      timer->cancel();  // an idle timer: nothing to do
    }
    clock.advance(1000);
    pump();
    EXPECT_TRUE(log.events.empty());
  }
}

TEST_F(ActiveSchedulerTest, restarting_a_running_timer_moves_its_deadline) {
  platform::testing::VirtualClock clock(noon, 1000);
  TimerLog log;
  os::Timer timer(log);
  timer.start(0.05);
  clock.advance(30);
  pump();
  // Restarted at tick 1030, so the deadline moves from 1050 to 1080: nothing fires at 1079, and
  // the event fires at 1080.
  timer.start(0.05);
  EXPECT_EQ(scheduler_->active_count(), 1);
  clock.advance(49);
  pump();
  EXPECT_TRUE(log.events.empty());
  clock.advance(1);
  pump();
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].tick, 1080u);
}

TEST_F(ActiveSchedulerTest, a_listener_that_restarts_its_timer_from_the_event_is_polled_until_it_stops) {
  platform::testing::VirtualClock clock(noon, 1000);
  TimerLog log;
  os::Timer timer(log);
  // Restarts the timer from its own event until three events are recorded. At the third event the
  // size is already 3, so the timer stays stopped.
  log.then = [&log](os::Timer& source) {
    if (log.events.size() < 3) source.start(0.02);
  };
  timer.start(0.02);
  // Ten steps of 10 ms give events at 1020, 1040 and 1060.
  for (int step = 0; step < 10; ++step) {
    clock.advance(10);
    pump();
  }
  ASSERT_EQ(log.events.size(), 3u);
  EXPECT_EQ(log.events[0].tick, 1020u);
  EXPECT_EQ(log.events[1].tick, 1040u);
  EXPECT_EQ(log.events[2].tick, 1060u);
  EXPECT_FALSE(timer.is_active());
}

TEST_F(ActiveSchedulerTest, handlers_that_delete_their_own_object_or_scheduler_leave_the_dispatch_intact) {
  platform::testing::VirtualClock clock(noon, 1000);
  struct Case {
    const char* name;
    // Starts the work whose handler deletes something; returns the check that it happened.
    std::function<std::function<bool()>()> arrange;
    // A completion notified after the deleting one must still run in the same drain.
    bool followed;
  };
  bool object_deleted = false;
  TimerLog log;
  std::unique_ptr<os::Timer> timer;
  // Declared outside the cases so that it outlives the scheduler it destroys.
  Probe destroyer;
  const Case cases[] = {
      {"an object deletes itself in RunL",
       [&]() -> std::function<bool()> {
         auto* object = new SelfDeleting(object_deleted);
         object->SetActive();
         object->Notify();
         return [&] { return object_deleted; };
       },
       true},
      {"a timer listener deletes its timer",
       [&]() -> std::function<bool()> {
         timer = std::make_unique<os::Timer>(log);
         log.then = [&](os::Timer&) { timer.reset(); };
         timer->start(0.0);
         return [&] { return !timer && log.events.size() == 1; };
       },
       true},
      {"an object destroys the scheduler in RunL",
       [&]() -> std::function<bool()> {
         // With no scheduler left, there is nothing to follow this case.
         destroyer.run_action = [this] { scheduler_.reset(); };
         destroyer.SetActive();
         destroyer.Notify();
         return [this] { return !scheduler_; };
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    std::function<bool()> happened = c.arrange();
    Probe after("after");
    if (c.followed) {
      after.SetActive();
      after.Notify();
    }
    MSG message;
    // Any window is searched, because in the last case the scheduler's window is gone once the
    // message is handled.
    ASSERT_TRUE(PeekMessageW(&message, nullptr, drain_message, drain_message, PM_REMOVE));
    DispatchMessageW(&message);
    EXPECT_TRUE(happened());
    if (c.followed) {
      EXPECT_EQ(journal, std::vector<std::string>{"after"});
      EXPECT_EQ(scheduler_->active_count(), 0);
    }
    // Clears the messages left by the case before the next one.
    pump();
  }
}

TEST_F(ActiveSchedulerTest, misuse_ends_the_process_with_status_3_and_its_line) {
  const std::string previous_style = GTEST_FLAG_GET(death_test_style);
  // The child must be this process as it is, so the objects keep their ids.
  GTEST_FLAG_SET(death_test_style, "fast");
  Plain probe;
  // The id is taken once, so each expected line names the same object.
  const std::string id = std::to_string(probe.id());
  struct Case {
    const char* name;
    std::function<void()> misuse;
    std::string line;
  } cases[] = {
      {"activating an active object",
       [&] {
         probe.SetActive();
         probe.SetActive();
       },
       "CActiveScheduler::set_active() @ Object " + id + " is already active"},
      {"notifying an idle object", [&] { probe.Notify(); },
       "CActiveScheduler::notify() @ Active object " + id + " is not active"},
      {"notifying twice",
       [&] {
         probe.SetActive();
         probe.Notify();
         probe.Notify();
         pump();
       },
       "CActiveScheduler::process_actives() @ Active object " + id + " is not marked active"},
      {"destroying an active object",
       [&] {
         probe.SetActive();
         probe.~Plain();
       },
       "CActive::~CActive() @ Active object " + id + " is already active"},
      {"destroying the scheduler while objects are active",
       [&] {
         Plain another;
         probe.SetActive();
         another.SetActive();
         // Two objects are still active when the scheduler goes, and the line reports
         // active_counter=2. The regex matches anywhere in the output, so text before " @" is
         // allowed.
         scheduler_.reset();
       },
       " @ Some active objects still live while scheduler is terminating active_counter=2"},
      {"using active objects without a scheduler",
       [&] {
         scheduler_.reset();
         // With no scheduler installed, SetActive fails in CActiveScheduler::get.
         probe.SetActive();
       },
       "CActiveScheduler::get() @ No scheduler is installed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The misuse must end the process with exit code 3 and print its line, prefixed and ending in
    // a newline.
    EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(3), literally("Vadav: " + c.line + "\n"));
  }
  // Each misuse ran only in the child process, so the probe here was never activated.
  EXPECT_FALSE(probe.IsActive());
  GTEST_FLAG_SET(death_test_style, previous_style);
}



TEST_F(ActiveSchedulerTest, every_step_of_an_active_object_writes_its_log_line) {
  // The log file is written next to the module path, as Bellwick.exe.txt, so the directory must
  // exist first.
  std::filesystem::create_directories(device_.host("\\Program Files\\Marn\\Bellwick"));
  platform::kernel::set_module_path_for_testing(u"\\Program Files\\Marn\\Bellwick\\Bellwick.exe");
  set_log_switch(1);
  std::u16string id;
  {
    Probe probe;
    liba::append(id, probe.id());
    probe.SetActive();
    probe.Notify();
    pump();
    probe.SetActive();
    // The log shows that Cancel's DoCancel notifies before Cancel logs its own line, and that the
    // destructor logs last.
    probe.Cancel();
  }
  set_log_switch(0);
  os::Log::get();
  platform::kernel::set_module_path_for_testing(std::nullopt);
  const std::u16string expected = u"CActive::CActive() " + id + u"\n" + u"CActive::SetActive() " + id + u"\n" +
                                  u"In CActive::Notify() " + id + u"\n" + u"CActive::RunL() " + id + u"\n" +
                                  u"CActive::SetActive() " + id + u"\n" + u"CActive::DoCancel() " + id + u"\n" +
                                  u"In CActive::Notify() " + id + u"\n" + u"CActive::Cancel() " + id + u"\n" +
                                  u"CActive::~CActive() " + id + u"\n";
  EXPECT_EQ(log_text(device_.host("\\Program Files\\Marn\\Bellwick\\Bellwick.exe.txt")), expected);
}

}  // namespace
