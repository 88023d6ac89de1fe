/*
 * Tests the os threading primitives: the start, stop and join life of a Thread subclass,
 * automatic- and manual-reset Events, the recursive in-process Mutex, and a named mutex shared
 * across processes. start() runs the subclass's run() on a new thread. stop_requested() reports a
 * flag that request_stop() sets and a fresh start() clears, and the body must poll it.
 * Cross-process cases start a helper program that takes the named mutex, prints "held", and
 * releases it when its input closes. This process takes the same name through Taker, whose result
 * arrives by future so a blocked take cannot hang the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Thread.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/TempDevice.h"

namespace {

using namespace std::chrono_literals;

// Bound on every wait, so a broken primitive fails the test instead of hanging it.
constexpr DWORD kWaitMs = 5000;

class FunctionThread final : public os::Thread {
 public:
  explicit FunctionThread(std::function<void(FunctionThread&)> body) : body_(std::move(body)) {}
  // Stopping and joining here, before body_ is destroyed, keeps a running body from calling a
  // destroyed function object; the base destructor treats a thread still running as a fatal error.
  ~FunctionThread() override {
    request_stop();
    join();
  }

 protected:
  void run() override { body_(*this); }

 private:
  std::function<void(FunctionThread&)> body_;
};

// Waits, within a bound, for a state that has no event of its own.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  // Polls every millisecond and returns false once the limit has passed without the condition
  // holding.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

using platform::testing::ChildProcess;
using platform::testing::test_program;

TEST(Thread, start_while_the_body_runs_returns_false_and_starts_nothing) {
  std::atomic<int> bodies{0};
  os::Event entered(false);
  // Manual reset, so once set it stays released for the body's wait.
  os::Event release(true);
  FunctionThread thread([&](FunctionThread&) {
    ++bodies;
    entered.set();
    release.wait(kWaitMs);
  });
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(entered.wait(kWaitMs));
  EXPECT_TRUE(thread.is_running());
  // A second start while the body is inside run() fails instead of launching another body, so
  // bodies stays 1.
  EXPECT_FALSE(thread.start());
  release.set();
  thread.join();
  EXPECT_FALSE(thread.is_running());
  EXPECT_EQ(bodies.load(), 1);
}

TEST(Thread, a_thread_whose_body_returned_starts_again_with_the_stop_request_cleared) {
  std::vector<bool> stop_seen;
  FunctionThread thread([&](FunctionThread& self) { stop_seen.push_back(self.stop_requested()); });
  ASSERT_TRUE(thread.start());
  // The body returns on its own; waiting for is_running to drop keeps the next start from failing
  // because the first run has not ended.
  ASSERT_TRUE(eventually([&] { return !thread.is_running(); }));
  // A stop request made between runs is cleared by start, so both runs see false.
  thread.request_stop();
  ASSERT_TRUE(thread.start());
  thread.join();
  EXPECT_EQ(stop_seen, (std::vector<bool>{false, false}));
}

TEST(Thread, join_of_a_thread_never_started_returns_at_once) {
  FunctionThread thread([](FunctionThread&) {});
  thread.join();
  EXPECT_FALSE(thread.is_running());
}

TEST(Thread, join_returns_after_a_body_that_polls_the_stop_request) {
  std::atomic<bool> body_ended{false};
  os::Event entered(false);
  FunctionThread thread([&](FunctionThread& self) {
    entered.set();
    while (!self.stop_requested()) std::this_thread::yield();
    body_ended = true;
  });
  ASSERT_TRUE(thread.start());
  ASSERT_TRUE(entered.wait(kWaitMs));
  // request_stop ends the polling loop, and join waits for the body's last write, so body_ended is
  // already true when read.
  thread.request_stop();
  thread.join();
  EXPECT_TRUE(body_ended.load());
  EXPECT_FALSE(thread.is_running());
}

// A derived thread that forgets to stop and join: its body would run on in freed memory.
class CarelessThread final : public os::Thread {
 public:
  CarelessThread(os::Event& entered, os::Event& release) : entered_(entered), release_(release) {}

 protected:
  // Signals entry, then waits with no time limit on an event that is set only after the object is
  // gone.
  void run() override {
    entered_.set();
    release_.wait();
  }

 private:
  os::Event& entered_;
  os::Event& release_;
};

TEST(Thread, destroying_a_thread_whose_body_runs_is_a_fatal_error_in_every_build) {
  // Reporting the fatal error reads the log switch from the device's registry.
  platform::testing::TempDevice device;
  // The death test runs in a child process; the threadsafe style re-runs the test binary there.
  // The previous style is restored at the end so other tests keep it.
  const std::string previous_style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        os::Event entered(true);
        os::Event release(true);
        {
          CarelessThread thread(entered, release);
          thread.start();
          // Once the body runs, destroying the object is the mistake; before it, the new thread
          // could still be on its way into the body, which is already gone.
          entered.wait();
        }
        release.set();
        std::exit(0);
      },
      ::testing::ExitedWithCode(3), "Vadav: Thread::~Thread @ Thread destroyed while running\n");
  GTEST_FLAG_SET(death_test_style, previous_style);
}

// The platform keeps no priority to read back; what shows is whether the device refused one.
TEST(Thread, set_priority_keeps_every_request_within_the_device_range) {
  os::Event go(true);
  FunctionThread thread([&](FunctionThread&) { go.wait(kWaitMs); });
  SetLastError(ERROR_SUCCESS);
  thread.set_priority(1);  // nothing started: nothing to set
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  ASSERT_TRUE(thread.start());
  // Both int extremes and values beyond ±2 must leave no error, so set_priority must bring each
  // request inside the device's range before applying it.
  for (int requested : {std::numeric_limits<int>::min(), -9, -2, -1, 0, 1, 2, 5, std::numeric_limits<int>::max()}) {
    SCOPED_TRACE(requested);
    SetLastError(ERROR_SUCCESS);
    thread.set_priority(requested);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  }
  go.set();
  thread.join();
}

TEST(Event, automatic_reset_lets_one_wait_through_per_set_and_manual_stays_signalled_until_reset) {
  os::Event automatic(false);
  // false gives an automatic-reset event: each set lets one wait(0) through, and the event is
  // unsignalled again after it.
  EXPECT_FALSE(automatic.wait(0));
  automatic.set();
  EXPECT_TRUE(automatic.wait(0));
  EXPECT_FALSE(automatic.wait(0));

  // true gives a manual-reset event: it stays signalled across waits until reset.
  os::Event manual(true);
  EXPECT_FALSE(manual.wait(0));
  manual.set();
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait(0));
  manual.reset();
  EXPECT_FALSE(manual.wait(0));
}

TEST(Event, one_set_of_an_automatic_event_releases_exactly_one_of_two_waiters) {
  os::Event event(false);
  std::atomic<int> released{0};
  auto waiter = [&] {
    if (event.wait(kWaitMs)) ++released;
  };
  std::thread first(waiter);
  std::thread second(waiter);
  event.set();
  EXPECT_TRUE(eventually([&] { return released.load() >= 1; }));
  std::this_thread::sleep_for(100ms);  // room for a wrongly released second waiter
  EXPECT_EQ(released.load(), 1);
  // The second set releases the remaining waiter within kWaitMs, so both threads return and can be
  // joined.
  event.set();
  first.join();
  second.join();
  EXPECT_EQ(released.load(), 2);
}

TEST(Mutex, a_held_mutex_keeps_other_threads_out_and_is_recursive_for_its_holder) {
  os::Mutex mutex;
  std::atomic<bool> other_entered{false};
  // Kept in an optional so the outer hold can end mid-test through reset().
  std::optional<os::MutexLock> outer(std::in_place, mutex);
  {
    os::MutexLock inner(mutex);  // the holder takes it again without blocking
  }
  std::thread other([&] {
    os::MutexLock lock(mutex);
    other_entered = true;
  });
  std::this_thread::sleep_for(100ms);  // room for the other thread to get in wrongly
  EXPECT_FALSE(other_entered.load());
  // Ending the last hold lets the other thread in; the nested inner hold was already released by
  // its own scope.
  outer.reset();
  other.join();
  EXPECT_TRUE(other_entered.load());
}

// Takes a named mutex on a thread of this process and holds it until destroyed.
class Taker final {
 public:
  // State is shared with the thread so the promise and the event outlive a detached thread.
  explicit Taker(std::u16string_view name) : state_(std::make_shared<State>()) {
    taken_ = state_->taken.get_future().share();
    thread_ = std::thread([state = state_, name = std::u16string(name)] {
      os::NamedMutexLock lock(name);
      // The promise carries held(), so taken_within is true only if the lock was actually
      // obtained.
      state->taken.set_value(lock.held());
      state->let_go.wait(kWaitMs);
    });
  }
  ~Taker() {
    // let_go is set first so a thread that took the lock returns and can be joined.
    state_->let_go.set();
    // A taker still blocked would hold up the whole test binary: leave it behind.
    if (taken_.wait_for(0s) == std::future_status::ready)
      thread_.join();
    else
      thread_.detach();
  }
  Taker(const Taker&) = delete;
  Taker& operator=(const Taker&) = delete;

  bool taken_within(std::chrono::milliseconds limit) const {
    // A shared_future allows repeated get(), so taken_within can be called more than once.
    return taken_.wait_for(limit) == std::future_status::ready && taken_.get();
  }

 private:
  struct State {
    std::promise<bool> taken;
    os::Event let_go{true};
  };
  std::shared_ptr<State> state_;
  std::shared_future<bool> taken_;
  std::thread thread_;
};

constexpr std::u16string_view kMutexName = u"BellwickToday";

class NamedMutexLockTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary device for the fixture's lifetime.
  platform::testing::TempDevice device_;
};

TEST_F(NamedMutexLockTest, a_holder_in_another_process_blocks_this_process_until_it_lets_go) {
  // The child must report held before the taker starts; otherwise the taker could win the mutex
  // first.
  ChildProcess holder({test_program("log_hold_named_mutex"), "BellwickToday"});
  ASSERT_EQ(holder.read_line(5s), "held");

  Taker taker(kMutexName);
  // 300 ms without the lock shows that the holder in another process blocks this one.
  EXPECT_FALSE(taker.taken_within(300ms));

  // Closing the child's input makes it release the mutex and say so.
  holder.close_input();
  EXPECT_EQ(holder.read_line(5s), "released");
  EXPECT_TRUE(taker.taken_within(5s)) << "still waiting after the holder let go";
}

TEST_F(NamedMutexLockTest, a_holder_that_is_killed_releases_it) {
  ChildProcess holder({test_program("log_hold_named_mutex"), "BellwickToday"});
  ASSERT_EQ(holder.read_line(5s), "held");

  Taker taker(kMutexName);
  EXPECT_FALSE(taker.taken_within(300ms));

  // Killing the holder, with no release of its own, must still free the mutex for the taker.
  holder.kill();
  EXPECT_TRUE(taker.taken_within(5s)) << "still waiting after the holder died";
}

TEST_F(NamedMutexLockTest, the_holding_thread_takes_it_again_and_the_last_guard_frees_it) {
  {
    os::NamedMutexLock outer(kMutexName);
    // Same thread, same name: taking it again must not block.
    os::NamedMutexLock inner(kMutexName);
    EXPECT_TRUE(outer.held());
    EXPECT_TRUE(inner.held());
  }
  // After both guards end, a new process obtains the mutex, so the nested holds unwind fully.
  ChildProcess next({test_program("log_hold_named_mutex"), "BellwickToday"});
  EXPECT_EQ(next.read_line(5s), "held");
}

TEST_F(NamedMutexLockTest, another_thread_of_the_process_waits_for_the_holder) {
  // Kept in an optional so the hold can end at reset() while the taker is still waiting.
  std::optional<os::NamedMutexLock> held(std::in_place, kMutexName);
  ASSERT_TRUE(held->held());
  Taker taker(kMutexName);
  EXPECT_FALSE(taker.taken_within(300ms));
  held.reset();
  EXPECT_TRUE(taker.taken_within(5s));
}

}  // namespace
