/*
 * Checks how simulated pen and key input from platform::window::input reaches windows: hit testing
 * with client coordinates, mouse capture, double clicks, and key messages through
 * TranslateMessage. The input calls return the window they chose and queue messages on it.
 * InputTest::next takes the next queued message while dispatching any WM_PAINT on the way, so
 * paints from the painted windows never get in the way of the checks. A VirtualClock drives time,
 * so double-click limits can be hit exactly, and cases advance it so taps never pair across cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/testing/support/VirtualClock.h"
#include "platform/window/Input.h"
#include "platform/window/tests/PaintTestSupport.h"

namespace {

using namespace paint_test;
using platform::window::input::Pen;
using window_test::Recorder;

// A fixed start time for the virtual clock.
constexpr SYSTEMTIME noon{2026, 12, 6, 12, 12, 0, 0, 0};

class InputTest : public PaintFixture {
 protected:
  // Removes messages until one is not WM_PAINT; paints are dispatched, not returned. Returns
  // nullopt once the queue is empty.
  std::optional<MSG> next() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message != WM_PAINT) return message;
      DispatchMessageW(&message);
    }
    return std::nullopt;
  }
  // The press the pen made, lifted again and forgotten.
  std::optional<MSG> tap(POINT at) {
    // Only the press's message is kept; the lift's message is taken and dropped so the queue is
    // empty for the next tap.
    platform::window::input::pen(Pen::down, at);
    std::optional<MSG> pressed = next();
    platform::window::input::pen(Pen::up, at);
    next();
    return pressed;
  }
};

POINT point_of(LPARAM lParam) {
  // Each word is cast to int16 so coordinates outside the window keep their sign: a low word of
  // 0xFFEC gives x = -20.
  return {static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
}

struct HitCase {
  const char* name;
  POINT at;
  // Also the index of the window expected to take the press.
  int window;  // index into the windows made, -1 none
  POINT client;
};

TEST_F(InputTest, the_pen_goes_to_the_window_under_it_in_client_coordinates) {
  platform::testing::VirtualClock clock(noon);
  std::vector<HWND> windows{
      painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red),
      painted(WS_POPUP | WS_VISIBLE, {60, 60, 160, 160}, blue),
      painted(WS_POPUP, {0, 150, 50, 200}, green),
      painted(WS_POPUP | WS_VISIBLE | WS_DISABLED, {0, 210, 50, 260}, green),
  };
  // Index 4 is window 0's enabled child at 10,10 and index 5 its disabled child at 50,10.
  windows.push_back(painted(WS_CHILD | WS_VISIBLE, {10, 10, 40, 40}, green, windows[0]));
  windows.push_back(painted(WS_CHILD | WS_VISIBLE | WS_DISABLED, {50, 10, 80, 40}, green, windows[0]));
  // A press activates its window, which rises: the overlap is tried first.
  const HitCase cases[] = {
      {"the window on top", {70, 70}, 1, {10, 10}},
      {"a top-level window", {5, 5}, 0, {5, 5}},
      {"its child", {15, 20}, 4, {5, 10}},
      {"a disabled child leaves it to its parent", {55, 15}, 0, {55, 15}},
      {"a hidden window takes nothing", {25, 175}, -1, {}},
      {"a disabled top-level window takes nothing", {25, 225}, -1, {}},
      {"no window", {200, 300}, -1, {}},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A second between presses keeps presses at different points out of double-click range.
    clock.advance(1000);
    HWND expected = c.window < 0 ? nullptr : windows[static_cast<std::size_t>(c.window)];
    // pen returns the window the press went to, nullptr when no window took it.
    EXPECT_EQ(platform::window::input::pen(Pen::down, c.at), expected);
    std::optional<MSG> pressed = next();
    // A message is queued only when some window took the press.
    ASSERT_EQ(pressed.has_value(), expected != nullptr);
    if (pressed) {
      EXPECT_EQ(pressed->hwnd, expected);
      EXPECT_EQ(pressed->message, WM_LBUTTONDOWN);
      EXPECT_EQ(pressed->wParam, MK_LBUTTON);
      EXPECT_EQ(point_of(pressed->lParam).x, c.client.x);
      EXPECT_EQ(point_of(pressed->lParam).y, c.client.y);
    }
    // Lifts the pen and drops the lift's message, so the next case starts with an empty queue.
    platform::window::input::pen(Pen::up, c.at);
    next();
  }
  // Without the pen down nothing moves.
  EXPECT_EQ(platform::window::input::pen(Pen::move, {5, 5}), nullptr);
  EXPECT_FALSE(next());
}

TEST_F(InputTest, the_capturing_window_gets_the_pen_everywhere_and_is_told_when_it_loses_it) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {100, 100, 200, 200}, blue);
  // SetCapture returns the previous capture window, none here.
  EXPECT_EQ(SetCapture(first), nullptr);
  EXPECT_EQ(GetCapture(), first);

  // The press at 150,150 lies in second, yet with capture every message goes to first; first is at
  // 0,0, so its client coordinates equal the screen ones, even at -20,300.
  platform::window::input::pen(Pen::down, {150, 150});
  platform::window::input::pen(Pen::move, {230, 5});
  platform::window::input::pen(Pen::up, {-20, 300});
  struct Expected {
    UINT message;
    POINT client;
  } expected[] = {{WM_LBUTTONDOWN, {150, 150}}, {WM_MOUSEMOVE, {230, 5}}, {WM_LBUTTONUP, {-20, 300}}};
  for (const Expected& e : expected) {
    std::optional<MSG> message = next();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->hwnd, first);
    EXPECT_EQ(message->message, e.message);
    EXPECT_EQ(point_of(message->lParam).x, e.client.x);
    EXPECT_EQ(point_of(message->lParam).y, e.client.y);
  }

  // Cleared so only the capture changes below are recorded.
  Recorder::get().clear();
  // Taking capture for second tells first with second's handle in lParam; the release then tells
  // second with lParam 0.
  EXPECT_EQ(SetCapture(second), first);
  ASSERT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  std::vector<window_test::Call> changes;
  for (const window_test::Call& call : Recorder::get().calls())
    if (call.message == WM_CAPTURECHANGED) changes.push_back(call);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].window, first);
  EXPECT_EQ(changes[0].lParam, reinterpret_cast<LPARAM>(second));
  EXPECT_EQ(changes[1].window, second);
  EXPECT_EQ(changes[1].lParam, 0);

  // A destroyed window's capture is gone with it.
  SetCapture(second);
  // The destroyed window held the capture, which goes with it.
  DestroyWindow(second);
  EXPECT_EQ(GetCapture(), nullptr);
}

struct DoubleCase {
  const char* name;
  bool double_click_class;
  std::uint64_t delay_ms;
  // Added to x and taken from y for the second tap, e.g. 4 gives 14,6.
  int offset;
  UINT second;
};

// The procedure for a class registered with no CS_DBLCLKS style.
LRESULT plain_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InputTest, a_second_tap_close_in_time_and_place_is_a_double_click_where_the_class_asks_for_it) {
  WNDCLASSW plain{};
  plain.lpfnWndProc = plain_procedure;
  plain.lpszClassName = u"InputTestPlain";
  RegisterClassW(&plain);
  platform::testing::VirtualClock clock(noon);
  // 500 ms and 4 pixels still pair the taps; 501 ms or 5 pixels do not, and a class without
  // CS_DBLCLKS never pairs them.
  const DoubleCase cases[] = {
      {"quick and still", true, 100, 0, WM_LBUTTONDBLCLK},
      {"at the edge of time and place", true, 500, 4, WM_LBUTTONDBLCLK},
      {"too far", true, 100, 5, WM_LBUTTONDOWN},
      {"too late", true, 501, 0, WM_LBUTTONDOWN},
      {"a class without CS_DBLCLKS", false, 100, 0, WM_LBUTTONDOWN},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = c.double_click_class ? painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red)
                                       : CreateWindowExW(0, u"InputTestPlain", u"plain", WS_POPUP | WS_VISIBLE, 0, 0,
                                                         50, 50, nullptr, nullptr, nullptr, nullptr);
    // The first tap of each pair is always a plain press.
    ASSERT_EQ(tap({10, 10})->message, WM_LBUTTONDOWN);
    clock.advance(c.delay_ms);
    std::optional<MSG> second = tap({10 + c.offset, 10 - c.offset});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, c.second);
    // A third tap starts anew.
    if (c.second == WM_LBUTTONDBLCLK) {
      // A tap right after a double click is a plain press again, not the start of another double
      // click.
      EXPECT_EQ(tap({10, 10})->message, WM_LBUTTONDOWN);
    }
    DestroyWindow(window);
    // Moves time past the double-click limit so the next case's first tap cannot pair with this
    // one.
    clock.advance(1000);
  }
}

struct KeyCase {
  const char* name;
  UINT key;
  UINT modifier;  // held around the key, 0 for none
  // The WM_CHAR wParam expected, none when the key types nothing.
  std::optional<WPARAM> character;
};

TEST_F(InputTest, keys_go_to_the_active_window_and_translate_message_types_their_characters) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, blue);
  const KeyCase cases[] = {
      {"a letter", 'A', 0, 'a'},
      {"a capital", 'Q', VK_SHIFT, 'Q'},
      {"Ctrl and a letter", 'C', VK_CONTROL, 3},
      {"Ctrl and the last letter", 'Z', VK_CONTROL, 26},
      {"a digit", '7', 0, '7'},
      {"Enter", VK_RETURN, 0, 13},
      {"Back", VK_ESCAPE, 0, 27},
      {"Backspace", VK_BACK, 0, 8},
      {"Tab", VK_TAB, 0, 9},
      {"Space", VK_SPACE, 0, ' '},
      {"an arrow", VK_LEFT, 0, std::nullopt},
      {"a soft key", VK_F1, 0, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The modifier goes down first; next() drops its own key message.
    if (c.modifier) platform::window::input::key(c.modifier, true);
    next();
    EXPECT_EQ(platform::window::input::key(c.key, true), second);  // the top window, nothing being foreground
    std::optional<MSG> down = next();
    ASSERT_TRUE(down);
    EXPECT_EQ(down->message, WM_KEYDOWN);
    EXPECT_EQ(down->wParam, c.key);
    // A repeat count of 1 with no other bits set.
    EXPECT_EQ(down->lParam, 1);
    // TranslateMessage reports true for every key-down here, even for keys that queue no WM_CHAR.
    EXPECT_TRUE(TranslateMessage(&*down));
    std::optional<MSG> typed = next();
    // A WM_CHAR follows exactly when a character is expected.
    ASSERT_EQ(typed && typed->message == WM_CHAR, c.character.has_value());
    if (c.character) {
      EXPECT_EQ(typed->wParam, *c.character);
    }

    platform::window::input::key(c.key, false);
    std::optional<MSG> up = next();
    ASSERT_TRUE(up);
    EXPECT_EQ(up->message, WM_KEYUP);
    // Repeat count 1 plus the two top bits, the previous-state and transition flags a key-up
    // carries.
    EXPECT_EQ(static_cast<DWORD>(up->lParam), 0xC0000001u);
    EXPECT_TRUE(TranslateMessage(&*up));
    // Translating a key-up queues nothing.
    EXPECT_FALSE(next());
    if (c.modifier) platform::window::input::key(c.modifier, false);
    // Drops the modifier's key-up, leaving the queue empty for the next case.
    next();
  }

  ASSERT_TRUE(SetForegroundWindow(first));
  // Once first is foreground, keys go to it instead of the top window.
  EXPECT_EQ(platform::window::input::key('A', true), first);
  ShowWindow(first, SW_HIDE);
  // Hiding first sends the next key to second.
  EXPECT_EQ(platform::window::input::key('A', false), second);
}

}  // namespace
