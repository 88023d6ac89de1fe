#include <gtest/gtest.h>

#include <chrono>
#include <limits>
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
  HANDLE woke = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  LONG released = 0;
  std::vector<HANDLE> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(start_thread([&] {
      DWORD result = WaitForSingleObject(event, 5000);
      if (result == WAIT_OBJECT_0) InterlockedIncrement(&released);
      SetEvent(woke);
      return result;
    }));
  }
  for (LONG set = 1; set <= 3; ++set) {
    ASSERT_TRUE(SetEvent(event));
    ASSERT_EQ(WaitForSingleObject(woke, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(InterlockedCompareExchange(&released, 0, -1), set);
    // The set was used up by the waiter it released.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
  for (HANDLE waiter : waiters) EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  CloseHandle(event);
  CloseHandle(woke);
}

TEST(Event, manual_reset_releases_every_waiter_and_stays_signalled_until_reset) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<HANDLE> waiters;
  for (int i = 0; i < 3; ++i) waiters.push_back(start_thread([&] { return WaitForSingleObject(event, 5000); }));
  ASSERT_TRUE(EventModify(event, EVENT_SET));
  for (HANDLE waiter : waiters) EXPECT_EQ(finish(waiter), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(EventModify(event, EVENT_RESET));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, pulse_releases_threads_already_waiting_and_leaves_the_event_reset) {
  for (BOOL manual : {FALSE, TRUE}) {
    HANDLE event = CreateEventW(nullptr, manual, FALSE, nullptr);
    ASSERT_TRUE(EventModify(event, EVENT_PULSE));  // nobody waits: nothing is kept
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;

    HANDLE waiter = start_thread([&] { return WaitForSingleObject(event, 5000); });
    // A pulse reaches only a thread already in its wait: pulse until it has.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (WaitForSingleObject(waiter, 1) == WAIT_TIMEOUT && std::chrono::steady_clock::now() < deadline)
      PulseEvent(event);
    EXPECT_EQ(finish(waiter), WAIT_OBJECT_0) << manual;
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << manual;
    CloseHandle(event);
  }
}

TEST(Event, modify_calls_refuse_unknown_functions_and_handles) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(EventModify(event, 99));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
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
  EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(60));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  CloseHandle(event);
}

TEST(CriticalSection, owner_enters_again_and_others_wait_for_its_last_leave) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  auto other_can_enter = [&] {
    return finish(start_thread([&]() -> DWORD {
      if (!TryEnterCriticalSection(&section)) return 0;
      LeaveCriticalSection(&section);
      return 1;
    }));
  };
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  EXPECT_EQ(other_can_enter(), 0u);

  LONG entered = 0;
  HANDLE blocked = start_thread([&]() -> DWORD {
    EnterCriticalSection(&section);
    InterlockedExchange(&entered, 1);
    LeaveCriticalSection(&section);
    return 0;
  });
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);
  EXPECT_EQ(other_can_enter(), 0u);
  EXPECT_EQ(InterlockedCompareExchange(&entered, 0, -1), 0);
  LeaveCriticalSection(&section);
  EXPECT_EQ(finish(blocked), 0u);
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(other_can_enter(), 1u);
  DeleteCriticalSection(&section);
}

TEST(CriticalSection, leave_by_a_thread_that_does_not_hold_it_changes_nothing) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  finish(start_thread([&] {
    LeaveCriticalSection(&section);
    return DWORD{0};
  }));
  EXPECT_EQ(finish(start_thread([&]() -> DWORD { return TryEnterCriticalSection(&section); })), 0u);
  LeaveCriticalSection(&section);
  EXPECT_EQ(finish(start_thread([&]() -> DWORD {
              BOOL entered = TryEnterCriticalSection(&section);
              if (entered) LeaveCriticalSection(&section);
              return entered;
            })),
            1u);
  DeleteCriticalSection(&section);
}

TEST(Interlocked, operations_return_the_values_the_device_returns_and_wrap) {
  enum class Op { increment, decrement, exchange, compare_exchange };
  struct Case {
    Op op;
    LONG start;
    LONG argument;
    LONG comparand;
    LONG returned;
    LONG after;
  };
  constexpr LONG most = std::numeric_limits<LONG>::max();
  constexpr LONG least = std::numeric_limits<LONG>::min();
  const Case cases[] = {
      {Op::increment, 5, 0, 0, 6, 6},        {Op::increment, most, 0, 0, least, least},
      {Op::decrement, 5, 0, 0, 4, 4},        {Op::decrement, least, 0, 0, most, most},
      {Op::exchange, 5, 9, 0, 5, 9},         {Op::compare_exchange, 5, 9, 5, 5, 9},
      {Op::compare_exchange, 5, 9, 4, 5, 5},
  };
  for (const Case& c : cases) {
    LONG value = c.start;
    LONG returned = 0;
    switch (c.op) {
      case Op::increment:
        returned = InterlockedIncrement(&value);
        break;
      case Op::decrement:
        returned = InterlockedDecrement(&value);
        break;
      case Op::exchange:
        returned = InterlockedExchange(&value, c.argument);
        break;
      case Op::compare_exchange:
        returned = InterlockedCompareExchange(&value, c.argument, c.comparand);
        break;
    }
    EXPECT_EQ(returned, c.returned) << static_cast<int>(c.op) << " from " << c.start;
    EXPECT_EQ(value, c.after) << static_cast<int>(c.op) << " from " << c.start;
  }
}

TEST(Interlocked, concurrent_increments_and_decrements_lose_nothing) {
  LONG counter = 0;
  std::vector<HANDLE> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back(start_thread([&] {
      for (int n = 0; n < 100000; ++n) InterlockedIncrement(&counter);
      return DWORD{0};
    }));
  }
  for (int i = 0; i < 2; ++i) {
    threads.push_back(start_thread([&] {
      for (int n = 0; n < 50000; ++n) InterlockedDecrement(&counter);
      return DWORD{0};
    }));
  }
  for (HANDLE thread : threads) EXPECT_EQ(finish(thread), 0u);
  EXPECT_EQ(counter, 300000);
}

}  // namespace
