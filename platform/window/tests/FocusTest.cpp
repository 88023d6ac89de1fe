/*
 * Tests focus, activation, keyboard, pen and composed-text input against the window table, driving
 * input through platform::window::input and reading what the program takes from its queue.
 * FocusTest builds on the paint fixture: next returns the next message that is not a paint,
 * dispatching paints on the way, and press sends a key down and up and then drains the queue.
 * Several tests show that key targets, key state and the key filter are settled when the program
 * takes a message, not when the input arrives. Globals such as redirect_to, filtered and posted_to
 * hand values to the procedures and filters, which are plain functions.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/window/Input.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/FocusTestSupport.h"
#include "platform/window/tests/PaintTestSupport.h"

namespace {

using namespace focus_test;
using paint_test::blue;
using paint_test::red;
using platform::window::input::Pen;
using window_test::Recorder;

// Used where a call must fail with ERROR_INVALID_WINDOW_HANDLE and change nothing.
HWND const bogus = reinterpret_cast<HWND>(std::uintptr_t{0x7FFF0});

class FocusTest : public paint_test::PaintFixture {
 protected:
  // The next input or posted message, past the paints.
  std::optional<MSG> next() {
    MSG message;
    // Paints are dispatched so they do not hide the input queued behind them. The returned message
    // is removed but not dispatched, and nullopt means the queue is empty.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message != WM_PAINT) return message;
      DispatchMessageW(&message);
    }
    return std::nullopt;
  }
  // Where a key press went, its messages taken out of the queue.
  HWND press(UINT key) {
    // The target is the one the down event reports. The key is released before the drain so no key
    // stays down for later tests.
    HWND target = platform::window::input::key(key, true);
    platform::window::input::key(key, false);
    while (next()) {
    }
    return target;
  }
};

TEST_F(FocusTest, set_focus_tells_the_window_losing_it_then_the_one_gaining_it) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(GetFocus(), top);  // the default procedure focuses a window it activates
  HWND first = window(WS_CHILD | WS_VISIBLE, top);
  HWND second = window(WS_CHILD | WS_VISIBLE, top);
  Recorder::get().clear();

  // SetFocus returns the previous focus. Each change tells the old window of its loss before the
  // new window of its gain, and each names the other.
  EXPECT_EQ(SetFocus(first), top);
  EXPECT_EQ(SetFocus(second), first);
  EXPECT_EQ(SetFocus(second), second);  // no change: nothing is sent
  EXPECT_EQ(SetFocus(nullptr), second);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(events(), (std::vector<Event>{unfocused(top, first), focused(first, top), unfocused(first, second),
                                          focused(second, first), unfocused(second, nullptr)}));

  // After the failed call the focus stays as it was, which here is none.
  SetLastError(0);
  EXPECT_EQ(SetFocus(bogus), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(GetFocus(), nullptr);
}

// The window that redirecting_procedure passes the focus on to. Null turns redirection off, which
// is why the test resets it after use.
HWND redirect_to = nullptr;

LRESULT redirecting_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The message is recorded first, so the events show the gain before the nested SetFocus.
  LRESULT result = window_test::recording_procedure(window, message, wParam, lParam);
  if (message == WM_SETFOCUS && redirect_to) SetFocus(redirect_to);
  return result;
}

TEST_F(FocusTest, a_window_passing_the_focus_on_while_it_gains_it_is_not_overruled) {
  window_test::register_class(u"FocusTestRedirect", redirecting_procedure);
  HWND top = window(WS_POPUP | WS_VISIBLE);
  HWND passing = window(WS_CHILD | WS_VISIBLE, top, u"passing", u"FocusTestRedirect");
  HWND final = window(WS_CHILD | WS_VISIBLE, top);
  redirect_to = final;
  Recorder::get().clear();

  EXPECT_EQ(SetFocus(passing), top);
  redirect_to = nullptr;
  // The outer SetFocus finishes without putting the focus back on passing.
  EXPECT_EQ(GetFocus(), final);
  EXPECT_EQ(events(), (std::vector<Event>{unfocused(top, passing), focused(passing, top), unfocused(passing, final),
                                          focused(final, passing)}));
}

TEST_F(FocusTest, a_focus_window_that_goes_leaves_the_focus_to_its_parent) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  HWND hidden = window(WS_CHILD | WS_VISIBLE, top);
  HWND destroyed = window(WS_CHILD | WS_VISIBLE, top);
  HWND inner = window(WS_CHILD | WS_VISIBLE, destroyed);

  SetFocus(hidden);
  Recorder::get().clear();
  // Hiding the focus window hands the focus to its parent, top.
  ShowWindow(hidden, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
  EXPECT_EQ(events(), (std::vector<Event>{unfocused(hidden, top), focused(top, hidden)}));

  SetFocus(inner);
  Recorder::get().clear();
  // Destroying the parent of the focus window also moves the focus to top, the nearest surviving
  // ancestor.
  DestroyWindow(destroyed);
  EXPECT_EQ(GetFocus(), top);
  EXPECT_EQ(events(), (std::vector<Event>{unfocused(inner, top), focused(top, inner)}));
  EXPECT_EQ(after_destroy(destroyed), std::vector<UINT>{});
  EXPECT_EQ(after_destroy(inner), std::vector<UINT>{});
}

TEST_F(FocusTest, destroying_the_active_window_activates_the_next_before_it_is_told_it_is_destroyed) {
  HWND next = window(WS_POPUP | WS_VISIBLE);
  HWND active = window(WS_POPUP | WS_VISIBLE);
  HWND child = window(WS_CHILD | WS_VISIBLE, active);
  SetFocus(child);
  Recorder::get().clear();

  // The popup created first becomes active when active goes, and it takes the focus from active's
  // child.
  DestroyWindow(active);
  EXPECT_EQ(GetActiveWindow(), next);
  EXPECT_EQ(GetFocus(), next);
  EXPECT_EQ(events(), (std::vector<Event>{deactivated(active, next), activated(next, active), unfocused(child, next),
                                          focused(next, child)}));
  std::vector<UINT> told = Recorder::get().messages(active);
  // Every activation and focus event comes before WM_DESTROY, the last message active received.
  EXPECT_EQ(told.back(), WM_DESTROY);
  EXPECT_EQ(after_destroy(child), std::vector<UINT>{});
}

TEST_F(FocusTest, keys_go_to_the_focus_window_else_to_the_active_one_and_never_to_a_disabled_one) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  HWND child = window(WS_CHILD | WS_VISIBLE, top);

  SetFocus(child);
  EXPECT_EQ(press('A'), child);
  SetFocus(nullptr);
  EXPECT_EQ(press('A'), top);

  // A disabled child loses the focus; the keys go to its window again.
  SetFocus(child);
  // EnableWindow returns FALSE because child was enabled before the call.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(press('A'), top);

  // Disabling the top-level window leaves the focus where it is, but keys reach nothing.
  EnableWindow(child, TRUE);
  SetFocus(child);
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), child);
  // The key reaches no window, while the focus stays on the child of the disabled top.
  EXPECT_EQ(press('A'), nullptr);
  EnableWindow(top, TRUE);

  std::optional<MSG> down;
  // After re-enabling, the focus child gets the key as a queued WM_KEYDOWN. The release is taken
  // afterwards to leave the queue empty.
  platform::window::input::key('B', true);
  down = next();
  ASSERT_TRUE(down);
  EXPECT_EQ(down->hwnd, child);
  EXPECT_EQ(down->message, WM_KEYDOWN);
  platform::window::input::key('B', false);
  next();
}

// A key waiting behind a tap goes where the tap moved the focus: the window is chosen when
// the program takes the key, not when the key arrives.
TEST_F(FocusTest, a_waiting_key_follows_the_focus_moved_before_it_is_taken) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  HWND first = window(WS_CHILD | WS_VISIBLE, top);
  HWND second = window(WS_CHILD | WS_VISIBLE, top);
  SetFocus(first);
  // Both calls report first, the focus when they arrive, yet the messages taken after
  // SetFocus(second) name second.
  EXPECT_EQ(platform::window::input::key('C', true), first);
  EXPECT_EQ(platform::window::input::character(u'c'), first);
  SetFocus(second);
  std::optional<MSG> down = next();
  std::optional<MSG> typed = next();
  ASSERT_TRUE(down && typed);
  EXPECT_EQ(down->hwnd, second);
  EXPECT_EQ(typed->hwnd, second);

  // A caller asking for one window's messages gets them as they were sent.
  platform::window::input::key('C', false);
  SetFocus(first);
  MSG up;
  ASSERT_TRUE(PeekMessageW(&up, second, 0, 0, PM_REMOVE));
  EXPECT_EQ(up.hwnd, second);
  EXPECT_EQ(up.message, WM_KEYUP);
}

// A character typed without a key comes after the keys typed before it, even to a caller
// that looks for characters only: a program that merges a key with the character it typed
// must not take the next typed character for it.
TEST_F(FocusTest, a_character_typed_after_a_key_waits_for_its_turn) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  platform::window::input::key(VK_END, true);
  platform::window::input::key(VK_END, false);
  platform::window::input::character(u'!');
  std::optional<MSG> end = next();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->message, WM_KEYDOWN);
  MSG character;
  // The filtered peek finds no WM_CHAR because the End key's release still waits ahead of the
  // character.
  EXPECT_FALSE(PeekMessageW(&character, top, WM_CHAR, WM_CHAR, PM_REMOVE)) << "not the End key's character";
  std::optional<MSG> up = next();
  std::optional<MSG> typed = next();
  ASSERT_TRUE(up && typed);
  EXPECT_EQ(up->message, WM_KEYUP);
  EXPECT_EQ(typed->message, WM_CHAR);
  EXPECT_EQ(typed->wParam, static_cast<WPARAM>(u'!'));
  EXPECT_FALSE(next());
}

// Equality is defaulted so the recorded keys can be compared as a vector.
struct Seen {
  UINT key;
  bool down;
  bool repeat;
  bool operator==(const Seen&) const = default;
};
// Global because the filter is a plain function.
std::vector<Seen> filtered;

// Records every key and keeps only F1.
bool take_soft_keys(UINT key, bool down, bool repeat) {
  filtered.push_back({key, down, repeat});
  return key == VK_F1;
}

TEST_F(FocusTest, the_key_filter_sees_every_key_as_it_is_taken_and_keeps_those_it_takes) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  filtered.clear();
  platform::window::input::set_key_filter(take_soft_keys);

  // The target is chosen at once, but the filter and the key state wait until next takes the
  // message.
  EXPECT_EQ(platform::window::input::key(VK_F1, true), top);
  EXPECT_TRUE(filtered.empty()) << "typed ahead: the filter waits for the program to take the key";
  EXPECT_EQ(GetKeyState(VK_F1), 0);
  EXPECT_FALSE(next());
  // GetKeyState is negative while the key is down.
  EXPECT_LT(GetKeyState(VK_F1), 0);  // the key state follows what the filter took too
  // The third argument marks a repeat, recorded as {VK_F1, true, true}.
  platform::window::input::key(VK_F1, true, true);
  platform::window::input::key(VK_F1, false);
  EXPECT_FALSE(next());
  EXPECT_EQ(GetKeyState(VK_F1), 0);
  EXPECT_EQ(press(VK_DOWN), top);

  // With the filter removed, F1 is delivered and no longer recorded, so filtered holds only the
  // keys from the filtered part.
  platform::window::input::set_key_filter(nullptr);
  EXPECT_EQ(press(VK_F1), top);
  EXPECT_EQ(filtered, (std::vector<Seen>{{VK_F1, true, false},
                                         {VK_F1, true, true},
                                         {VK_F1, false, false},
                                         {VK_DOWN, true, false},
                                         {VK_DOWN, false, false}}));
}

// What the filter posts for a key it takes comes before the input that followed the key.
HWND posted_to = nullptr;
// Posts WM_USER with wParam 1 for a press and 0 for a release, and keeps only F1.
bool post_for_soft_keys(UINT key, bool down, bool) {
  if (key != VK_F1) return false;
  PostMessageW(posted_to, WM_USER, down, 0);
  return true;
}

TEST_F(FocusTest, what_the_filter_posts_for_a_key_comes_before_the_next_input) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  posted_to = top;
  platform::window::input::set_key_filter(post_for_soft_keys);
  platform::window::input::key(VK_F1, true);
  platform::window::input::key(VK_F1, false);
  platform::window::input::key(VK_DOWN, true);
  std::vector<UINT> order;
  for (std::optional<MSG> message; (message = next());) order.push_back(message->message);
  // Both posts come before the down arrow's WM_KEYDOWN, even though all three inputs were queued
  // before any was taken.
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER, WM_KEYDOWN}));
  platform::window::input::set_key_filter(nullptr);
  platform::window::input::key(VK_DOWN, false);
  next();
}

// A program sees a key go down and up as it takes the key's messages, so a key handled before
// a modifier's waiting release still sees the modifier down.
TEST_F(FocusTest, get_key_state_follows_the_key_messages_as_they_are_taken) {
  // No window takes keys: the state changes at once.
  platform::window::input::key(VK_CONTROL, true);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  platform::window::input::key(VK_CONTROL, false);
  EXPECT_EQ(GetKeyState(VK_CONTROL), 0);

  window(WS_POPUP | WS_VISIBLE);
  // For each key the state stays up after both events are queued. It turns down when WM_KEYDOWN is
  // taken and up again with WM_KEYUP.
  for (UINT key : {VK_SHIFT, UINT{'A'}, VK_F2}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(GetKeyState(static_cast<int>(key)), 0);
    platform::window::input::key(key, true);
    platform::window::input::key(key, false);
    EXPECT_EQ(GetKeyState(static_cast<int>(key)), 0);
    std::optional<MSG> press = next();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->message, WM_KEYDOWN);
    EXPECT_LT(GetKeyState(static_cast<int>(key)), 0);
    std::optional<MSG> release = next();
    ASSERT_TRUE(release);
    EXPECT_EQ(release->message, WM_KEYUP);
    EXPECT_EQ(GetKeyState(static_cast<int>(key)), 0);
    while (next()) {
    }
  }
  // Codes that were never pressed read as up.
  EXPECT_EQ(GetKeyState(0), 0);
  EXPECT_EQ(GetKeyState(0x1000), 0);
}

TEST_F(FocusTest, enable_window_answers_whether_the_window_was_disabled_before) {
  HWND made = window(WS_POPUP | WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(made));
  EXPECT_FALSE(platform::window::table::find(made)->enabled);
  EXPECT_TRUE(EnableWindow(made, TRUE));
  EXPECT_TRUE(IsWindowEnabled(made));
  EXPECT_TRUE(platform::window::table::find(made)->enabled);
  // Enabling an enabled window answers FALSE. Disabling it answers FALSE too, since it was
  // enabled, and disabling it again answers TRUE.
  EXPECT_FALSE(EnableWindow(made, TRUE));
  EXPECT_FALSE(EnableWindow(made, FALSE));
  EXPECT_TRUE(EnableWindow(made, FALSE));
  EXPECT_FALSE(IsWindowEnabled(made));

  SetLastError(0);
  EXPECT_FALSE(EnableWindow(bogus, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(IsWindowEnabled(bogus));
}

TEST_F(FocusTest, disabled_windows_take_no_pen_but_the_capture_takes_it_anywhere) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {50, 0, 100, 50}, blue);
  EnableWindow(first, FALSE);
  EnableWindow(second, FALSE);
  // The point lies in second's rectangle, but both windows are disabled, so no window takes the
  // pen and nothing is queued.
  EXPECT_EQ(platform::window::input::pen(Pen::down, {60, 10}), nullptr);
  platform::window::input::pen(Pen::up, {60, 10});
  EXPECT_FALSE(next());

  SetCapture(first);
  // With the capture set, first takes the pen even though it is disabled and the point is inside
  // second's rectangle.
  EXPECT_EQ(platform::window::input::pen(Pen::down, {60, 10}), first);
  std::optional<MSG> pressed = next();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(pressed->hwnd, first);
  EXPECT_EQ(pressed->message, WM_LBUTTONDOWN);
  platform::window::input::pen(Pen::up, {60, 10});
  next();
  ReleaseCapture();
}

TEST_F(FocusTest, a_composed_text_reaches_the_focus_window_through_its_input_context) {
  HWND top = window(WS_POPUP | WS_VISIBLE);
  HWND child = window(WS_CHILD | WS_VISIBLE, top);
  SetFocus(child);

  // The text is five UTF-16 units, so the full result is 10 bytes.
  EXPECT_EQ(platform::window::input::compose(u"h\u00e9llo"), child);
  std::optional<MSG> composed = next();
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed->hwnd, child);
  EXPECT_EQ(composed->message, WM_IME_COMPOSITION);
  EXPECT_EQ(static_cast<DWORD>(composed->lParam), GCS_RESULTSTR);

  HIMC context = ImmGetContext(child);
  ASSERT_NE(context, nullptr);
  // A null buffer asks for the size in bytes.
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0), 10);
  char16_t text[8] = {};
  // Seven bytes hold three whole units, so 6 bytes are copied: "h", "é" and "l".
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, text, 7), 6);  // whole characters only
  EXPECT_EQ(std::u16string(text), u"h\u00e9l");
  // The 16-byte buffer holds all 10 bytes, and the comparison reads the first five units.
  EXPECT_EQ(ImmGetCompositionStringW(context, GCS_RESULTSTR, text, sizeof text), 10);
  EXPECT_EQ(std::u16string(text, 5), u"h\u00e9llo");
  EXPECT_EQ(ImmGetCompositionStringW(context, 0x0008, text, sizeof text), 0);  // no composition under way
  EXPECT_TRUE(ImmReleaseContext(child, context));
  // top's context holds no result, since the text went only to the focus child.
  EXPECT_EQ(ImmGetCompositionStringW(ImmGetContext(top), GCS_RESULTSTR, nullptr, 0), 0);

  // The default procedure types nothing: the window read the text already.
  DispatchMessageW(&*composed);
  EXPECT_FALSE(next());

  // A single character is typed to the focus window as WM_CHAR.
  EXPECT_EQ(platform::window::input::character(u'\u00e9'), child);
  std::optional<MSG> typed = next();
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->message, WM_CHAR);
  EXPECT_EQ(typed->wParam, u'\u00e9');

  SetLastError(0);
  // A bad handle gives no context and sets ERROR_INVALID_WINDOW_HANDLE.
  EXPECT_EQ(ImmGetContext(bogus), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
