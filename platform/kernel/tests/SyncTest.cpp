/*
 * Tests events and critical sections. CreateEventW makes auto- or manual-reset events, EventModify
 * sets, resets and pulses them, and WaitForSingleObject waits with zero, timed or infinite
 * timeouts. Waiter threads come from start_thread and are collected with finish, whose result is
 * compared with what each thread body returned. The critical section tests check recursion by the
 * owner and a leave by a thread that does not hold it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/testing/support/Threads.h"
#include "win32/kernel.h"

namespace {

using platform::testing::finish;
using platform::testing::start_thread;

TEST(Event, initial_state_and_reset_mode_decide_what_two_waits_see) {
  struct Case {
    BOOL manual;
    BOOL initial;
    DWORD first;
    DWORD second;
  };
  // An auto-reset event that starts set is used up by the first wait. A manual-reset one stays set
  // for both waits.
  const Case cases[] = {
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
  };
  for (const Case& c : cases) {
    HANDLE event = CreateEventW(nullptr, c.manual, c.initial, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << c.manual << c.initial;
    EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.manual << c.initial;
    CloseHandle(event);
  }
}

TEST(Event, automatic_reset_releases_exactly_one_waiter_per_set) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  // woke lets the test wait until a released waiter has counted itself before it checks the count.
  HANDLE woke = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::vector<HANDLE> waiters;
  for (int i = 0; i < 3; ++i) {
    // Each waiter gives up after five seconds, so a lost set shows as a timeout rather than a
    // hang.
    waiters.push_back(start_thread([&] {
      DWORD result = WaitForSingleObject(event, 5000);
      if (result == WAIT_OBJECT_0) ++released;
      EventModify(woke, EVENT_SET);
      return result;
    }));
  }
  // Set number n must have released exactly n waiters so far.
  for (int set = 1; set <= 3; ++set) {
    ASSERT_TRUE(EventModify(event, EVENT_SET));
    ASSERT_EQ(WaitForSingleObject(woke, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(released.load(), set);
    // The set was used up by the waiter it released.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
  // All three were released by a set and none by timeout.
  for (HANDLE waiter : waiters) EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  CloseHandle(event);
  CloseHandle(woke);
}

TEST(Event, manual_reset_releases_every_waiter_and_stays_signalled_until_reset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> waiters;
  // All three wait on one manual-reset event, and a single set releases every one.
  for (int i = 0; i < 3; ++i) waiters.push_back(start_thread([&] { return WaitForSingleObject(event, 5000); }));
  ASSERT_TRUE(EventModify(event, EVENT_SET));
  for (HANDLE waiter : waiters) EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  // The event is still signalled, so even an infinite wait returns.
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(EventModify(event, EVENT_RESET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, pulse_releases_threads_already_waiting_and_leaves_the_event_reset) {
  // Runs for both reset modes, because a pulse leaves either kind reset.
  for (BOOL manual : {FALSE, TRUE}) {
    HANDLE event = CreateEventW(nullptr, manual, FALSE, nullptr);
    ASSERT_TRUE(EventModify(event, EVENT_PULSE));  // nobody waits: nothing is kept
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;

    HANDLE waiter = start_thread([&] { return WaitForSingleObject(event, 5000); });
    // A pulse reaches only a thread already in its wait: pulse until it has.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A 1 ms wait on the thread handle tells whether the waiter has ended. The deadline makes a
    // pulse that never lands fail rather than loop forever.
    while (WaitForSingleObject(waiter, 1) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < deadline)
      EventModify(event, EVENT_PULSE);
    EXPECT_EQ(finish(waiter), WAIT_OBJECT_0) << manual;
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;
    CloseHandle(event);
  }
}

TEST(Event, modify_calls_refuse_unknown_functions_and_handles) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(ERROR_SUCCESS);
  // An unknown function code fails with ERROR_INVALID_PARAMETER and leaves the event unset.
  EXPECT_FALSE(EventModify(event, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  // A null handle, a value no call returned, and a mutex handle are each refused for every
  // function with ERROR_INVALID_HANDLE.
  for (HANDLE bad : {static_cast<HANDLE>(nullptr), reinterpret_cast<HANDLE>(0x7777), mutex}) {
    for (DWORD function : {EVENT_SET, EVENT_RESET, EVENT_PULSE}) {
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(EventModify(bad, function));
      EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
  }
  CloseHandle(mutex);
  CloseHandle(event);
}

TEST(Event, timed_wait_returns_timeout_after_the_time_has_passed) {
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  auto start = std::chrono::steady_clock::now();
  // All 60 ms must pass, and the 5 s upper bound catches a wait that ignores its timeout.
  EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(60));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  CloseHandle(event);
}

// A thread that enters the section, notes it in `entered` and leaves; pass it to finish().
HANDLE start_entering(CRITICAL_SECTION& section, std::atomic<bool>& entered) {
  // The lambda captures by reference, so the section and the flag must outlive the thread, and
  // finish waits for it.
  return start_thread([&section, &entered]() -> DWORD {
    EnterCriticalSection(&section);
    entered = true;
    LeaveCriticalSection(&section);
    return 0;
  });
}

// True when the thread has neither entered nor ended within a tenth of a second: time enough
// to reach EnterCriticalSection and, were the section free, to get through it.
bool stays_blocked_after_a_while(HANDLE thread, const std::atomic<bool>& entered) {
  // A timeout on the thread handle alone would not tell whether the thread had entered, so the
  // flag is checked too.
  return WaitForSingleObject(thread, 100) == WAIT_TIMEOUT && !entered.load();
}

TEST(CriticalSection, owner_enters_again_and_others_wait_for_its_last_leave) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  constexpr int kDepth = 3;
  // This thread enters three times, and the section lets its owner enter again.
  for (int i = 0; i < kDepth; ++i) EnterCriticalSection(&section);
  std::atomic<bool> entered{false};
  HANDLE other = start_entering(section, entered);
  // Before each of the three leaves the other thread must still wait, so only the last leave frees
  // it.
  for (int held = kDepth; held > 0; --held) {
    EXPECT_TRUE(stays_blocked_after_a_while(other, entered)) << "held " << held << " deep";
    LeaveCriticalSection(&section);
  }
  EXPECT_EQ(finish(other), 0u);
  EXPECT_TRUE(entered.load());
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, leave_by_a_thread_that_does_not_hold_it_changes_nothing) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  // A thread that does not hold the section calls Leave, and this must not release the owner's
  // hold.
  finish(start_thread([&] {
    LeaveCriticalSection(&section);
    return DWORD{0};
  }));
  std::atomic<bool> entered{false};
  HANDLE other = start_entering(section, entered);
  EXPECT_TRUE(stays_blocked_after_a_while(other, entered));
  // Only the owner's own leave lets the waiting thread through.
  LeaveCriticalSection(&section);
  EXPECT_EQ(finish(other), 0u);
  EXPECT_TRUE(entered.load());
  DeleteCriticalSection(&section);
}

}  // namespace
