/*
 * Checks SetTimer, KillTimer and the WM_TIMER messages they produce against a VirtualClock, which
 * fixes the wall time and the tick count and moves only when advanced or slept. Each test makes a
 * window, sets a timer, advances the clock step by step and takes WM_TIMER with take_timer.
 * take_timer is a non-blocking PeekMessageW that removes only that message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <thread>

#include "platform/testing/support/VirtualClock.h"
#include "platform/window/tests/WindowTestSupport.h"

namespace {

// A fixed wall time for every clock; only the tick count matters to the timers.
constexpr SYSTEMTIME noon{2026, 12, 6, 12, 12, 0, 0, 0};

class TimerTest : public window_test::WindowFixture {
 protected:
  // The WM_TIMER waiting now, if any, taken off the queue.
  std::optional<MSG> take_timer(HWND window = nullptr) {
    // The filter is WM_TIMER at both ends, so any other message stays queued; a null window takes
    // timers of any window of the thread.
    MSG message;
    if (!PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) return std::nullopt;
    return message;
  }
};

// A start tick and an elapse; the cases put the start or the deadline at the edges of the 32-bit
// tick count: before the wrap, on its last tick, and just below 0x7FFFFFFF.
struct WrapCase {
  const char* name;
  std::uint32_t start_tick;
  UINT elapse;
};

TEST_F(TimerTest, a_timer_fires_once_its_time_has_passed_also_across_the_tick_count_wrap) {
  const WrapCase cases[] = {
      {"plain", 1000, 50},
      {"deadline past the wrap", 0xFFFFFFF0u, 50},
      {"started on the last tick", 0xFFFFFFFFu, 20},
      {"deadline past the signed half", 0x7FFFFFF0u, 50},
      {"long timer across the wrap", 0xFFFF0000u, 100000},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::VirtualClock clock(noon, c.start_tick);
    HWND target = window();
    ASSERT_EQ(SetTimer(target, 3, c.elapse, nullptr), 3u);
    EXPECT_FALSE(take_timer());
    // Two steps that together stop one tick short of the elapse; for 50 that is 25, then 24.
    clock.advance(c.elapse / 2);
    EXPECT_FALSE(take_timer());
    clock.advance(c.elapse - 1 - c.elapse / 2);
    EXPECT_FALSE(take_timer());
    clock.advance(1);
    std::optional<MSG> fired = take_timer();
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->hwnd, target);
    EXPECT_EQ(fired->wParam, 3u);
    // The message time is the deadline in wrapped ticks; for example, 0xFFFFFFF0 + 50 wraps to 34.
    EXPECT_EQ(fired->time, c.start_tick + c.elapse);
    // It repeats one elapse after it was taken.
    EXPECT_FALSE(take_timer());
    clock.advance(c.elapse - 1);
    EXPECT_FALSE(take_timer());
    clock.advance(1);
    EXPECT_TRUE(take_timer());
    DestroyWindow(target);
  }
}

TEST_F(TimerTest, an_overdue_timer_gives_one_wm_timer_however_often_it_expired) {
  platform::testing::VirtualClock clock(noon, 5000);
  HWND target = window();
  SetTimer(target, 1, 20, nullptr);
  // A thousand ticks is fifty periods of 20, and still only one message comes.
  clock.advance(1000);
  EXPECT_TRUE(take_timer());
  EXPECT_FALSE(take_timer());
}

TEST_F(TimerTest, a_timer_is_made_only_when_no_posted_message_waits) {
  platform::testing::VirtualClock clock(noon, 0);
  HWND target = window();
  SetTimer(target, 1, 20, nullptr);
  // The timer is due, but the message posted afterwards is returned first.
  clock.advance(20);
  PostMessageW(target, WM_USER + 1, 0, 0);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_USER + 1u);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, WM_TIMER);
  // Peeking without removal leaves the timer due; a filter that excludes WM_TIMER skips it.
  clock.advance(20);
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessageW(&message, target, WM_USER, WM_USER + 10, PM_REMOVE));
  EXPECT_TRUE(take_timer(target));
}

TEST_F(TimerTest, killing_a_timer_stops_it_and_setting_it_again_restarts_it) {
  platform::testing::VirtualClock clock(noon, 0);
  HWND target = window();
  SetTimer(target, 1, 100, nullptr);
  SetTimer(target, 2, 100, nullptr);
  clock.advance(60);
  SetTimer(target, 2, 100, nullptr);  // same id: restarted, not doubled
  EXPECT_TRUE(KillTimer(target, 1));
  EXPECT_FALSE(KillTimer(target, 1));
  EXPECT_FALSE(KillTimer(target, 77));
  clock.advance(60);
  // At 120 ticks, timer 1 is killed and timer 2, restarted at 60, is 40 ticks short; at 160 it is
  // due.
  EXPECT_FALSE(take_timer());
  clock.advance(40);
  std::optional<MSG> fired = take_timer();
  ASSERT_TRUE(fired);
  EXPECT_EQ(fired->wParam, 2u);
  EXPECT_FALSE(take_timer());
  // A destroyed window's timers go with it.
  DestroyWindow(target);
  clock.advance(1000);
  EXPECT_FALSE(take_timer());
}

TEST_F(TimerTest, a_timer_shorter_than_the_minimum_waits_ten_milliseconds) {
  platform::testing::VirtualClock clock(noon, 0);
  HWND target = window();
  // An elapse of 0 is raised to the minimum, so the first WM_TIMER comes at tick 10 and not
  // before.
  SetTimer(target, 1, 0, nullptr);
  clock.advance(9);
  EXPECT_FALSE(take_timer());
  clock.advance(1);
  EXPECT_TRUE(take_timer());
}

// The ids the callback saw; the test that uses it clears it first.
std::vector<UINT_PTR> callback_ids;

void timer_callback(HWND, UINT message, UINT_PTR id, DWORD) {
  EXPECT_EQ(message, WM_TIMER);
  callback_ids.push_back(id);
}

void forged_callback(HWND, UINT, UINT_PTR, DWORD) { ADD_FAILURE() << "a posted address was called"; }

TEST_F(TimerTest, a_thread_timer_calls_its_callback_and_a_posted_address_is_never_called) {
  platform::testing::VirtualClock clock(noon, 0);
  callback_ids.clear();
  // With no window, the id argument is ignored and each call returns a new id, nonzero and
  // different from the last.
  UINT_PTR first = SetTimer(nullptr, 0, 30, timer_callback);
  UINT_PTR second = SetTimer(nullptr, 0, 30, timer_callback);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, first);
  clock.advance(30);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  // Dispatching the two WM_TIMER messages called timer_callback once for each timer.
  EXPECT_EQ(callback_ids.size(), 2u);
  EXPECT_TRUE(KillTimer(nullptr, first));
  EXPECT_TRUE(KillTimer(nullptr, second));

  HWND target = window();
  // A WM_TIMER posted by hand carries a function address in lParam; dispatching it must not call
  // that function.
  PostMessageW(target, WM_TIMER, 5, reinterpret_cast<LPARAM>(forged_callback));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&message);
}

TEST_F(TimerTest, get_message_waiting_for_a_timer_returns_when_the_virtual_clock_moves_on) {
  struct Case {
    const char* name;
    // Two ways the clock moves on: the test advances it, or another thread sleeps; both must wake
    // the waiting GetMessageW.
    void (*move)(platform::testing::VirtualClock& clock, DWORD milliseconds);
  } cases[] = {
      {"advanced by the test", [](platform::testing::VirtualClock& clock, DWORD ms) { clock.advance(ms); }},
      {"slept on another thread", [](platform::testing::VirtualClock&, DWORD ms) { Sleep(ms); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting 16 ticks before the wrap, so the 50-tick deadline lies past it.
    platform::testing::VirtualClock clock(noon, 0xFFFFFFF0u);
    HWND target = window();
    SetTimer(target, 9, 50, nullptr);
    DWORD waiter = GetCurrentThreadId();
    // The clock moves only once the loop waits, so the wait itself must notice.
    std::thread mover([&] {
      window_test::asleep(waiter);
      c.move(clock, 50);
    });
    MSG message;
    BOOL got = window_test::within_seconds(10, [&] { return GetMessageW(&message, target, 0, 0); });
    mover.join();
    EXPECT_EQ(got, TRUE);
    EXPECT_EQ(message.message, WM_TIMER);
    EXPECT_EQ(message.wParam, 9u);
    DestroyWindow(target);
  }
}

}  // namespace
