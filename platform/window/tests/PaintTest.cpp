/*
 * Tests how windows are queued for painting, validated and painted, through the Win32 calls the
 * fixture's painting class answers. Each test makes windows with PaintFixture::painted or the
 * window_test helpers, then pumps or peeks this thread's queue. It then checks what Painter
 * recorded (window, rcPaint, fErase) and the pixels a window DC reads back. Painter is one shared
 * object, cleared in SetUp, so each test starts with no recorded paints. next never blocks, so
 * tests end by asserting the queue is empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "platform/testing/support/VirtualClock.h"
#include "platform/window/tests/PaintTestSupport.h"

namespace {

using namespace paint_test;
using window_test::Recorder;

// A fixed start for the virtual clock, so the timer in the ordering test becomes due only when the
// test advances it.
constexpr SYSTEMTIME noon{2026, 12, 6, 12, 12, 0, 0, 0};

class PaintTest : public PaintFixture {
 protected:
  // Takes the thread's next message for any window without waiting, or nullopt if none; with
  // PM_NOREMOVE the message stays queued for the following call.
  std::optional<MSG> next(UINT removal = PM_REMOVE) {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, removal)) return std::nullopt;
    return message;
  }
};

TEST_F(PaintTest, wm_paint_comes_after_posted_messages_and_before_timers) {
  platform::testing::VirtualClock clock(noon);
  HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 20, 20}, red);
  // Advancing by exactly the 10 ms interval makes the timer due before the loop, so the posted
  // message, the paint of the new visible window and the timer all wait at once and only their
  // priority orders them.
  SetTimer(window, 1, 10, nullptr);
  clock.advance(10);
  PostMessageW(window, WM_USER, 0, 0);

  std::vector<UINT> order;
  MSG message;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessageW(&message, nullptr, 0, 0));
    EXPECT_EQ(message.hwnd, window);
    order.push_back(message.message);
    DispatchMessageW(&message);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
  // Killing the timer before the final check keeps a second WM_TIMER out of the queue.
  KillTimer(window, 1);
  EXPECT_FALSE(next());
}

// Returns without BeginPaint, so the window stays invalid and its WM_PAINT keeps coming back.
LRESULT ignores_paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT validates_by_default(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// One procedure under test, registered as class_name, and whether WM_PAINT is still queued after a
// single dispatch.
struct ValidationCase {
  const char* name;
  const char16_t* class_name;
  WNDPROC procedure;
  bool paint_comes_again;
};

TEST_F(PaintTest, wm_paint_stays_until_the_window_is_validated) {
  const ValidationCase cases[] = {
      {"a procedure that ignores WM_PAINT", u"PaintTestIgnores", ignores_paint, true},
      {"DefWindowProcW", u"PaintTestDefault", validates_by_default, false},
      {"BeginPaint and EndPaint", painting_class, painting_procedure, false},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    window_test::register_class(c.class_name, c.procedure);
    HWND window = window_test::make_window(c.class_name, WS_POPUP | WS_VISIBLE);
    own(window);
    // Resizing the visible window invalidates it, so a WM_PAINT becomes due.
    MoveWindow(window, 0, 0, 10, 10, TRUE);
    // Taken off the queue, it is there again until a paint validates.
    for (UINT removal : {PM_NOREMOVE, PM_REMOVE}) {
      std::optional<MSG> message = next(removal);
      ASSERT_TRUE(message);
      EXPECT_EQ(message->message, WM_PAINT);
    }
    // Even after PM_REMOVE took it, WM_PAINT is found a third time; only this one is dispatched,
    // so `after` shows whether the procedure validated.
    std::optional<MSG> taken = next();
    ASSERT_TRUE(taken);
    DispatchMessageW(&*taken);
    std::optional<MSG> after = next();
    EXPECT_EQ(after.has_value(), c.paint_comes_again);
    // Destroying the window drops its pending paint, so even the ignoring case leaves the queue
    // empty.
    DestroyWindow(window);
    EXPECT_FALSE(next());
  }
}

TEST_F(PaintTest, validate_rect_takes_its_part_out_of_the_waiting_area) {
  window_test::register_class(u"PaintTestIgnores", ignores_paint);
  HWND window = window_test::make_window(u"PaintTestIgnores", WS_POPUP | WS_VISIBLE);
  own(window);
  MoveWindow(window, 0, 0, 10, 10, TRUE);
  ASSERT_TRUE(next(PM_NOREMOVE));
  // Half the window validated leaves the other half waiting; all of it, nothing.
  RECT left{0, 0, 5, 10};
  // Validating {0, 0, 5, 10} of the 10 x 10 client leaves {5, 0, 10, 10}, which BeginPaint reports
  // as rcPaint left 5, right 10.
  ASSERT_TRUE(ValidateRect(window, &left));
  ASSERT_TRUE(next(PM_NOREMOVE));
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  EXPECT_EQ(paint.rcPaint.left, 5);
  EXPECT_EQ(paint.rcPaint.right, 10);
  EndPaint(window, &paint);
  InvalidateRect(window, nullptr, TRUE);
  ASSERT_TRUE(ValidateRect(window, nullptr));
  EXPECT_FALSE(next(PM_NOREMOVE));
  // A handle that names no window makes ValidateRect fail.
  EXPECT_FALSE(ValidateRect(reinterpret_cast<HWND>(0x7777), nullptr));
}

TEST_F(PaintTest, a_window_that_does_not_show_gets_no_wm_paint_until_it_shows) {
  // The parent lacks WS_VISIBLE, so neither it nor its WS_VISIBLE child shows, and invalidating
  // plus UpdateWindow queue and paint nothing.
  HWND parent = painted(WS_POPUP, {0, 0, 50, 50}, red);
  HWND child = painted(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, green, parent);
  InvalidateRect(parent, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(parent);
  EXPECT_FALSE(next());
  EXPECT_EQ(Painter::get().paints().size(), 0u);

  ShowWindow(parent, SW_SHOW);
  pump();
  std::vector<Paint> paints = Painter::get().paints();
  ASSERT_EQ(paints.size(), 2u);
  // A parent paints before its children.
  EXPECT_EQ(paints[0].window, parent);
  EXPECT_EQ(paints[1].window, child);
}

struct UpdateCase {
  const char* name;
  // erase holds one flag per InvalidateRect call; erase_answer is what WM_ERASEBKGND returns;
  // expected_area is the expected rcPaint.
  std::vector<RECT> invalidated;  // empty: the whole client area
  std::vector<BOOL> erase;
  LRESULT erase_answer;
  RECT expected_area;
  bool erase_sent;
  BOOL expected_erase;
};

TEST_F(PaintTest, begin_paint_gives_the_invalid_area_and_erases_only_when_asked) {
  const UpdateCase cases[] = {
      {"one rectangle, no erase", {{5, 6, 15, 16}}, {FALSE}, 1, {5, 6, 15, 16}, false, FALSE},
      {"two rectangles, their bounds",
       {{5, 6, 15, 16}, {30, 2, 40, 8}},
       {FALSE, FALSE},
       1,
       {5, 2, 40, 16},
       false,
       FALSE},
      {"clipped to the client area", {{-10, -10, 5, 100}}, {FALSE}, 1, {0, 0, 5, 50}, false, FALSE},
      {"erase asked once, erased by the window",
       {{0, 0, 10, 10}, {10, 10, 20, 20}},
       {TRUE, FALSE},
       1,
       {0, 0, 20, 20},
       true,
       FALSE},
      {"erase asked, left to the painting", {}, {TRUE}, 0, {0, 0, 50, 50}, true, TRUE},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red);
    pump();
    // clear also wipes the colours and resets erase_answer to 1, so the blue colour and the case's
    // answer must be set after it.
    Painter::get().clear();
    Painter::get().set_colour(window, blue);
    Painter::get().erase_answer = c.erase_answer;
    Recorder::get().clear();
    // With no rectangles the loop still runs once, invalidating the whole client with erase[0].
    for (std::size_t i = 0; i < std::max<std::size_t>(c.invalidated.size(), 1); ++i)
      InvalidateRect(window, c.invalidated.empty() ? nullptr : &c.invalidated[i], c.erase[i]);
    UpdateWindow(window);
    std::vector<Paint> paints = Painter::get().paints();
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0].area.left, c.expected_area.left);
    EXPECT_EQ(paints[0].area.top, c.expected_area.top);
    EXPECT_EQ(paints[0].area.right, c.expected_area.right);
    EXPECT_EQ(paints[0].area.bottom, c.expected_area.bottom);
    EXPECT_EQ(paints[0].erase, c.expected_erase);
    std::vector<UINT> messages = Recorder::get().messages(window);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_ERASEBKGND), c.erase_sent ? 1 : 0);
    // The painting reached the invalid area only.
    const RECT& first = c.invalidated.empty() ? RECT{0, 0, 50, 50} : c.invalidated[0];
    // The first rectangle's corner clamped into the client; for {-10, -10, 5, 100} that is (0, 0).
    int inside_x = std::max<int>(first.left, 0), inside_y = std::max<int>(first.top, 0);
    EXPECT_EQ(window_pixel(window, inside_x, inside_y), blue);
    if (!c.invalidated.empty()) {
      // (49, 49) lies outside every listed rectangle, so it keeps the red of the first paint.
      EXPECT_EQ(window_pixel(window, 49, 49), red);
    }
    EXPECT_FALSE(next());
    DestroyWindow(window);
  }
}

TEST_F(PaintTest, update_window_paints_at_once_and_only_an_invalid_window) {
  HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 30, 30}, red);
  // The fresh window paints once here; the second call finds it valid and paints nothing, and only
  // the later 5 x 5 invalidation brings a second paint.
  UpdateWindow(window);
  EXPECT_EQ(Painter::get().count(window), 1);
  UpdateWindow(window);
  EXPECT_EQ(Painter::get().count(window), 1);
  RECT part{0, 0, 5, 5};
  InvalidateRect(window, &part, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(Painter::get().count(window), 2);
  EXPECT_FALSE(next());
}

TEST_F(PaintTest, a_waiting_loop_wakes_when_another_thread_invalidates_its_window) {
  HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 30, 30}, red);
  // Pumping first leaves the window valid and the queue empty, so only the other thread's
  // invalidation can end the wait.
  pump();
  DWORD self = GetCurrentThreadId();
  std::thread other([&] {
    EXPECT_TRUE(window_test::asleep(self));
    // The colour is set before invalidating, so a blue (0, 0) after dispatch shows the paint ran
    // with it.
    Painter::get().set_colour(window, blue);
    InvalidateRect(window, nullptr, FALSE);
  });
  MSG message;
  BOOL got = window_test::within_seconds(10, [&] { return GetMessageW(&message, nullptr, 0, 0); });
  other.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(message.message, WM_PAINT);
  DispatchMessageW(&message);
  EXPECT_EQ(window_pixel(window, 0, 0), blue);
}

TEST_F(PaintTest, a_window_of_no_height_double_buffers_through_a_one_pixel_bitmap) {
  HWND flat = painted(WS_POPUP | WS_VISIBLE, {0, 0, 40, 0}, red);
  RECT client;
  ASSERT_TRUE(GetClientRect(flat, &client));
  HDC dc = GetDC(flat);
  HDC memory = CreateCompatibleDC(dc);
  // client.bottom is 0 here, yet the test expects a 1 x 1 bitmap and a BitBlt of no height to
  // succeed.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info{};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof info, &info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_NE(old, nullptr);
  EXPECT_TRUE(BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(flat, dc);
}

}  // namespace
