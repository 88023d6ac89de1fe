/*
 * Tests SHRecognizeGesture's hold recognition on a window of the test's own class. The fixture
 * installs a VirtualClock, and a helper thread moves it on by sending advance_message, which the
 * recognition serves from inside its wait. Before each step the helper checks that the main thread
 * is asleep, so every step happens while the recognition waits. Each case presses the pen and may
 * move or lift it. It then checks the answer, that posted messages stayed queued, and which pen
 * message is left for the caller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/shell/ShellLook.h"
#include "platform/shell/tests/ShellTestSupport.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using namespace shell_test;
namespace hooks = platform::shell::testing;
namespace look = platform::shell::look;
using platform::window::input::Pen;

// Fixed starting time of the virtual clock. Cases advance it, so each press begins well after the
// last one.
constexpr SYSTEMTIME morning{2026, 3, 0, 8, 7, 0, 0, 0};
// Sent from a helper thread, served by the recognition's wait: moves the test clock on.
constexpr UINT advance_message = WM_USER + 0x302;
// Posted before each recognition to show that the wait does not dispatch posted messages.
constexpr UINT poke = WM_USER + 0x303;

// Set in SetUp and cleared in TearDown so gesture_procedure can reach the fixture's clock. It is
// null outside a test.
platform::testing::VirtualClock* test_clock = nullptr;
// Where a lift requested through advance_message puts the pen. Each case sets it to the press
// point.
POINT lift_at{0, 0};  // on the screen

// Moves the clock on by wParam milliseconds and, when lParam is nonzero, lifts the pen at lift_at.
// Every other message goes to the shared owner procedure, so its calls are recorded.
LRESULT gesture_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == advance_message) {
    test_clock->advance(wParam);
    if (lParam) platform::window::input::pen(Pen::up, lift_at);
    return 0;
  }
  return owner_procedure(window, message, wParam, lParam);
}

class GestureTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    window_test::register_class(u"ShellTestGesture", gesture_procedure);
    // A borderless popup at y 26, so client points differ from screen points by that vertical
    // offset and ClientToScreen matters.
    window_ = CreateWindowExW(0, u"ShellTestGesture", u"gestures", WS_POPUP | WS_VISIBLE, 0, 26, 240, 268, nullptr,
                              nullptr, nullptr, nullptr);
    own(window_);
    pump();
    test_clock = &clock_;
  }
  void TearDown() override {
    test_clock = nullptr;
    ShellFixture::TearDown();
  }

  // The pen goes down at the client point; the press is taken as the window's procedure would.
  void press_at(POINT client) {
    POINT screen = client;
    ClientToScreen(window_, &screen);
    platform::window::input::pen(Pen::down, screen);
    MSG message;
    // Removing the button-down leaves only later pen messages in the queue, so the waiting check
    // sees just the move or the lift.
    ASSERT_TRUE(PeekMessageW(&message, window_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  }

  DWORD recognise(POINT client) {
    // SHRG_RETURNCMD asks for the answer as the return value. It is the only form that
    // only_the_returning_form_is_served finds answered.
    SHRGINFO info{sizeof(SHRGINFO), window_, client, SHRG_RETURNCMD};
    return SHRecognizeGesture(&info);
  }

  platform::testing::VirtualClock clock_{morning};
  HWND window_ = nullptr;
};

TEST_F(GestureTest, the_answer_hook_records_and_answers_without_waiting) {
  // The hook answers at once with the given value and records each request, so no clock or pen is
  // needed.
  hooks::answer_gestures(GN_CONTEXTMENU);
  EXPECT_EQ(recognise({5, 6}), GN_CONTEXTMENU);
  hooks::answer_gestures(0);
  EXPECT_EQ(recognise({7, 8}), 0u);
  std::vector<hooks::AskedGesture> asked = hooks::asked_gestures();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].window, window_);
  EXPECT_EQ(asked[0].point.x, 5);
  EXPECT_EQ(asked[0].point.y, 6);
  EXPECT_EQ(asked[0].flags, SHRG_RETURNCMD);
  EXPECT_EQ(asked[0].answer, GN_CONTEXTMENU);
  EXPECT_EQ(asked[1].answer, 0u);
}

// One hold scenario. The steps in later add up, so two 300 ms steps reach the same hold as one 600
// ms step, while 599 ms followed by a lift does not.
struct HoldCase {
  const char* name;
  std::optional<POINT> move_to;  // client coordinates, before the wait
  bool lifted;
  std::vector<std::pair<DWORD, bool>> later;  // from another thread: ms passed, lifted then
  DWORD answer;
  std::optional<UINT> waiting;  // the pen message still there for the caller
};

TEST_F(GestureTest, a_still_held_pen_is_a_context_gesture_and_a_lift_or_a_move_is_not) {
  // The trembling case moves exactly this far on both axes and still counts as held. One pixel
  // more along x counts as a move.
  const int tolerance = look::scaled(5);
  const POINT at{100, 100};
  const HoldCase cases[] = {
      {"held still for the hold time", std::nullopt, false, {{600, false}}, GN_CONTEXTMENU, std::nullopt},
      {"held in two steps", std::nullopt, false, {{300, false}, {300, false}}, GN_CONTEXTMENU, std::nullopt},
      {"trembling within a few pixels",
       POINT{at.x + tolerance, at.y - tolerance},
       false,
       {{600, false}},
       GN_CONTEXTMENU,
       std::nullopt},
      {"moved away", POINT{at.x + tolerance + 1, at.y}, false, {}, 0, WM_MOUSEMOVE},
      {"lifted at once", std::nullopt, true, {}, 0, WM_LBUTTONUP},
      {"lifted just before the hold time", std::nullopt, false, {{599, true}}, 0, WM_LBUTTONUP},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    press_at(at);
    lift_at = at;
    ClientToScreen(window_, &lift_at);
    if (c.move_to) {
      POINT screen = *c.move_to;
      ClientToScreen(window_, &screen);
      platform::window::input::pen(Pen::move, screen);
    }
    if (c.lifted) platform::window::input::pen(Pen::up, lift_at);
    PostMessageW(window_, poke, 0, 0);
    Recorder::get().clear();
    DWORD main_thread = GetCurrentThreadId();
    // within_seconds bounds the whole recognition, so a recognition that never returns fails the
    // test instead of hanging the suite.
    DWORD answer = window_test::within_seconds(20, [&] {
      std::thread helper([&] {
        for (auto [ms, lift] : c.later) {
          // The recognition sleeps on its queue: no busy polling.
          EXPECT_TRUE(window_test::asleep(main_thread));
          SendMessageW(window_, advance_message, ms, lift ? 1 : 0);
        }
      });
      DWORD got = recognise(at);
      helper.join();
      return got;
    });
    EXPECT_EQ(answer, c.answer);
    // Posted messages waited.
    std::vector<UINT> dispatched = messages_to(window_);
    EXPECT_EQ(std::find(dispatched.begin(), dispatched.end(), poke), dispatched.end());
    MSG message;
    // Looks for any pen message from WM_MOUSEMOVE to WM_LBUTTONUP without removing it. A move or a
    // lift that ended the hold must be left for the caller.
    bool pen_waits = PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE);
    EXPECT_EQ(pen_waits, c.waiting.has_value());
    if (pen_waits && c.waiting) {
      EXPECT_EQ(message.message, *c.waiting);
    }
    // Lifts the pen and empties the queue. The 1000 ms step keeps the next case's press apart from
    // this one.
    platform::window::input::pen(Pen::up, {0, 0});
    window_test::drain_queue();
    clock_.advance(1000);
  }
}

TEST_F(GestureTest, a_ring_of_dots_grows_while_the_pen_is_held_and_goes_with_it) {
  const POINT at{120, 120};
  POINT screen = at;
  ClientToScreen(window_, &screen);
  // The dot at the top of the ring, scaled(15) above the press point on the screen.
  POINT top_dot{screen.x, screen.y - look::scaled(15)};
  std::uint32_t before = screen_pixel(top_dot.x, top_dot.y);
  std::uint32_t during = 0;
  press_at(at);
  DWORD main_thread = GetCurrentThreadId();
  DWORD answer = window_test::within_seconds(20, [&] {
    std::thread helper([&] {
      EXPECT_TRUE(window_test::asleep(main_thread));
      // 450 ms is short of the 600 ms hold the cases show, so the ring is drawn while the
      // recognition still waits. The later 200 ms completes the hold.
      SendMessageW(window_, advance_message, 450, 0);
      EXPECT_TRUE(window_test::asleep(main_thread));
      during = screen_pixel(top_dot.x, top_dot.y);
      SendMessageW(window_, advance_message, 200, 0);
    });
    DWORD got = recognise(at);
    helper.join();
    return got;
  });
  EXPECT_EQ(answer, GN_CONTEXTMENU);
  EXPECT_EQ(during, on_screen(look::accent_colour));
  // Once the recognition returns, the ring is gone and the pixel is what it was before the press.
  EXPECT_EQ(screen_pixel(top_dot.x, top_dot.y), before);
  platform::window::input::pen(Pen::up, screen);
}

TEST_F(GestureTest, only_the_returning_form_is_served) {
  // Without SHRG_RETURNCMD the call answers 0.
  SHRGINFO notify{sizeof(SHRGINFO), window_, {1, 1}, 0};
  EXPECT_EQ(SHRecognizeGesture(&notify), 0u);
  // A handle that names no window fails and sets ERROR_INVALID_WINDOW_HANDLE.
  SHRGINFO nowhere{sizeof(SHRGINFO), reinterpret_cast<HWND>(0x4321), {1, 1}, SHRG_RETURNCMD};
  EXPECT_EQ(SHRecognizeGesture(&nowhere), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);
}

}  // namespace
