/*
 * Checks which window becomes active, foreground and focused when windows are shown, hidden,
 * minimised, pressed, focused or raised, and the order of the activation and focus events that the
 * fixture records. SetUp installs an activation listener that appends every window it is told of
 * to `listened`, and TearDown removes it before the paint fixture is torn down. The tests that
 * span processes start the "win_activation" test program and use the lines it prints as their
 * points of synchronisation. They also read the shared window table, for the z-order and the home
 * screen, to see what other processes see.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/support/ChildProcess.h"
#include "platform/testing/support/Polling.h"
#include "platform/window/Input.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/FocusTestSupport.h"
#include "platform/window/tests/PaintTestSupport.h"

namespace {

using namespace focus_test;
using namespace paint_test;
using platform::window::input::Pen;
using window_test::Recorder;

// The listener is a plain function, so what it hears goes to a global that SetUp clears.
std::vector<HWND> listened;
void listen(HWND active) { listened.push_back(active); }

// Packs the width into the low 16 bits and the height into the high 16 bits, as WM_SIZE carries
// them: 50×40 gives (40 << 16) | 50 = 2621490.
LPARAM size_of(int width, int height) { return static_cast<LPARAM>((height << 16) | width); }

class ActivationTest : public PaintFixture {
 protected:
  void SetUp() override {
    PaintFixture::SetUp();
    listened.clear();
    platform::window::set_activation_listener(listen);
  }
  void TearDown() override {
    platform::window::set_activation_listener(nullptr);
    PaintFixture::TearDown();
  }

  // Like painted(), but with an extended style and an owner. The colour is registered with the
  // Painter so that screen_pixel can tell the window apart, and the window goes to own() as the
  // fixture's other windows do.
  HWND painted_ex(DWORD ex_style, DWORD style, RECT rect, std::uint32_t colour, HWND owner = nullptr) {
    HWND made = CreateWindowExW(ex_style, painting_class, u"painted", style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, nullptr, nullptr);
    EXPECT_NE(made, nullptr);
    Painter::get().set_colour(made, colour);
    own(made);
    return made;
  }

  // This process's windows as EnumWindows lists them, the top first.
  std::vector<HWND> own_order() {
    std::vector<HWND> order;
    EnumWindows(
        [](HWND window, LPARAM lParam) {
          reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&order));
    return order;
  }

  // The wParam of every WM_SIZE recorded for `window`, in the order sent; after a single minimise
  // it is {SIZE_MINIMIZED}.
  std::vector<WPARAM> sizes(HWND window) {
    std::vector<WPARAM> result;
    for (const window_test::Call& call : Recorder::get().calls())
      if (call.window == window && call.message == WM_SIZE) result.push_back(call.wParam);
    return result;
  }
};

// The previous window's deactivation always comes before the new window's activation, and the
// focus moves only after both. The listener hears each activation once.
TEST_F(ActivationTest, showing_a_window_activates_it_after_the_previous_one_is_told) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, blue);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetForegroundWindow(), second);
  EXPECT_EQ(GetFocus(), second);
  EXPECT_EQ(events(),
            (std::vector<Event>{activated(first, nullptr), focused(first, nullptr), deactivated(first, second),
                                activated(second, first), unfocused(first, second), focused(second, first)}));
  EXPECT_EQ(listened, (std::vector<HWND>{first, second}));

  Recorder::get().clear();
  ASSERT_TRUE(SetForegroundWindow(first));
  // Checked together with the call above: the repeated call adds no events.
  ASSERT_TRUE(SetForegroundWindow(first));  // already active: nothing more
  EXPECT_EQ(events(), (std::vector<Event>{deactivated(second, first), activated(first, second),
                                          unfocused(second, first), focused(first, second)}));

  // A hidden window is activated only by SetForegroundWindow, not by being made.
  HWND hidden = painted(WS_POPUP, {0, 0, 50, 50}, green);
  // Making the hidden window did not take the activation from `first`.
  EXPECT_EQ(GetActiveWindow(), first);
  Recorder::get().clear();
  ShowWindow(hidden, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), hidden);
  EXPECT_EQ(listened.back(), hidden);
}

// Handles WM_ACTIVATE itself, as a form that keeps its own focus does.
LRESULT keeping_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Records every message so events() can see it. Returning 0 for WM_ACTIVATE skips the default
  // handling, which is what would focus the window.
  Recorder::get().add({window, message, wParam, lParam, GetCurrentThreadId()});
  if (message == WM_ACTIVATE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ActivationTest, a_procedure_that_skips_the_default_is_not_focused_by_its_activation) {
  window_test::register_class(u"ActivationTestKeeper", keeping_procedure);
  HWND other = window(WS_POPUP | WS_VISIBLE);
  HWND keeper = window(WS_POPUP, nullptr, u"keeper", u"ActivationTestKeeper");
  HWND child = window(WS_CHILD | WS_VISIBLE, keeper);

  // Shown, it is active but its activation focuses nothing; the focus leaves the other window.
  Recorder::get().clear();
  ShowWindow(keeper, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), keeper);
  EXPECT_EQ(GetFocus(), nullptr);
  // There is no focused() event for the keeper, because its procedure never ran the default.
  EXPECT_EQ(events(),
            (std::vector<Event>{deactivated(other, keeper), activated(keeper, other), unfocused(other, nullptr)}));

  // Focusing a child of an inactive window activates that window first; the focus goes
  // straight to the child.
  SetForegroundWindow(other);
  ASSERT_EQ(GetFocus(), other);
  Recorder::get().clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(child), other);
  EXPECT_EQ(GetActiveWindow(), keeper);
  EXPECT_EQ(GetFocus(), child);
  std::vector<Event> seen = events();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], deactivated(other, keeper));
  EXPECT_EQ(seen[1], activated(keeper, other));
  // The focus already left `other` when the keeper was activated, so the child's focus names no
  // previous window.
  EXPECT_EQ(seen.back(), focused(child, nullptr));
  // The keeper itself is never focused on the way to its child.
  for (const Event& event : seen) EXPECT_NE(event, focused(keeper, other));
}

// One way of taking the active window away: the ShowWindow command, and whether the deactivation
// event should say "minimised".
struct NextCase {
  const char* name;
  int command;
  bool minimized;
};

// The windows are made bottom to top. Every one above `plain` is refused for its own reason
// (disabled, minimised, WS_EX_NOACTIVATE, hidden), so `plain`, the lowest, is the one to take the
// activation.
TEST_F(ActivationTest, hiding_or_minimising_the_active_window_activates_the_topmost_that_may_take_it) {
  HWND plain = painted(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, red);
  painted(WS_POPUP | WS_VISIBLE | WS_DISABLED, {0, 0, 10, 10}, red);
  HWND minimised = painted(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, red);
  ShowWindow(minimised, SW_MINIMIZE);
  painted_ex(WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, red);
  painted(WS_POPUP, {0, 0, 10, 10}, red);
  HWND active = painted(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, blue);
  const NextCase cases[] = {{"hidden", SW_HIDE, false}, {"minimised", SW_MINIMIZE, true}};
  for (const NextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Shown again each round, which also restores it after the minimising case.
    ShowWindow(active, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), active);
    Recorder::get().clear();
    EXPECT_TRUE(ShowWindow(active, c.command));
    EXPECT_EQ(GetActiveWindow(), plain);
    EXPECT_EQ(GetForegroundWindow(), plain);
    EXPECT_EQ(GetFocus(), plain);
    std::vector<Event> seen = events();
    ASSERT_GE(seen.size(), 2u);
    // The third argument states whether the deactivated window was minimised.
    EXPECT_EQ(seen[0], deactivated(active, plain, c.minimized));
    EXPECT_EQ(seen[1], activated(plain, active));
  }
}

TEST_F(ActivationTest, the_last_window_hidden_leaves_no_active_window) {
  HWND only = painted(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, red);
  Recorder::get().clear();
  ShowWindow(only, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // The listener is told that nothing is active.
  EXPECT_EQ(listened.back(), nullptr);
  EXPECT_EQ(events(), (std::vector<Event>{deactivated(only, nullptr), unfocused(only, nullptr)}));
}

TEST_F(ActivationTest, a_minimised_window_is_not_drawn_takes_no_pen_and_every_show_restores_it) {
  HWND below = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red);
  HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 40}, blue);
  pump();
  ASSERT_EQ(screen_pixel(25, 25), blue);
  // Minimises the window and then brings it back with each command in the list in turn.
  for (int command : {SW_SHOW, SW_SHOWNORMAL, SW_SHOWDEFAULT, SW_RESTORE, 13}) {
    SCOPED_TRACE(command);
    Recorder::get().clear();
    EXPECT_TRUE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(IsWindowVisible(window));
    // The shared table carries WS_MINIMIZE, so other processes see the window as minimised too.
    EXPECT_TRUE(platform::window::table::find(window)->style & WS_MINIMIZE);
    EXPECT_EQ(GetActiveWindow(), below);
    // Only one WM_SIZE is sent, and it says minimised.
    EXPECT_EQ(sizes(window), std::vector<WPARAM>{SIZE_MINIMIZED});
    pump();
    // With the minimised window not drawn, the window below shows through at the same point.
    EXPECT_EQ(screen_pixel(25, 25), red);
    EXPECT_EQ(platform::window::input::pen(Pen::down, {25, 25}), below);
    // The pen is lifted so that the next round starts with no press in progress.
    platform::window::input::pen(Pen::up, {25, 25});
    pump();

    Recorder::get().clear();
    EXPECT_TRUE(ShowWindow(window, command));
    EXPECT_FALSE(IsIconic(window));
    EXPECT_EQ(GetActiveWindow(), window);
    std::vector<window_test::Call> calls = Recorder::get().calls();
    // The first WM_SIZE after the restore carries the size from before minimising: 50×40.
    auto resized = std::find_if(calls.begin(), calls.end(), [](auto& call) { return call.message == WM_SIZE; });
    ASSERT_NE(resized, calls.end());
    EXPECT_EQ(resized->wParam, SIZE_RESTORED);
    EXPECT_EQ(resized->lParam, size_of(50, 40));
    pump();
    EXPECT_EQ(screen_pixel(25, 25), blue);
  }
}

TEST_F(ActivationTest, a_no_activate_window_rises_when_shown_but_never_takes_the_activation) {
  HWND active = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red);
  // Starts hidden and covers the lower half, from y 50 to 100, of the active window.
  HWND bar = painted_ex(WS_EX_NOACTIVATE, WS_POPUP, {0, 50, 100, 100}, blue);
  Recorder::get().clear();
  ShowWindow(bar, SW_SHOW);
  pump();
  EXPECT_EQ(screen_pixel(50, 75), blue);
  EXPECT_EQ(platform::window::input::pen(Pen::down, {50, 75}), bar);
  platform::window::input::pen(Pen::up, {50, 75});
  pump();
  // The call succeeds, but the activation stays where it was and no event is recorded.
  EXPECT_TRUE(SetForegroundWindow(bar));
  EXPECT_EQ(GetActiveWindow(), active);
  EXPECT_EQ(GetForegroundWindow(), active);
  EXPECT_EQ(events(), std::vector<Event>{});
  EXPECT_EQ(platform::window::table::find(bar)->ex_style, WS_EX_NOACTIVATE);  // other processes skip it too
}

TEST_F(ActivationTest, owned_windows_come_up_with_their_owner_and_keep_their_order) {
  HWND owner = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red);
  HWND popup = painted_ex(0, WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, green, owner);
  HWND bar = painted_ex(WS_EX_NOACTIVATE, WS_POPUP | WS_VISIBLE, {0, 50, 50, 100}, blue, owner);
  HWND other = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, yellow);
  // Each new window goes on top, so the creation order reads backwards from the top.
  ASSERT_EQ(own_order(), (std::vector<HWND>{other, bar, popup, owner}));

  ASSERT_TRUE(SetForegroundWindow(owner));
  // Raising the owner lifts its owned windows above it in their own order, with `bar` above
  // `popup`.
  EXPECT_EQ(own_order(), (std::vector<HWND>{bar, popup, owner, other}));
  pump();
  // `popup` covers the top-left quarter, `bar` the bottom-left quarter, and the bottom-right
  // quarter shows only the owner, since `other` is now below it.
  EXPECT_EQ(screen_pixel(25, 25), green);
  EXPECT_EQ(screen_pixel(25, 75), blue);
  EXPECT_EQ(screen_pixel(75, 75), red);

  // Showing the owner again brings them up the same way.
  ShowWindow(other, SW_SHOW);
  ShowWindow(owner, SW_SHOW);
  EXPECT_EQ(own_order(), (std::vector<HWND>{bar, popup, owner, other}));
}

TEST_F(ActivationTest, a_press_on_an_inactive_window_activates_it_before_the_press_arrives) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {50, 0, 100, 50}, blue);
  Recorder::get().clear();
  EXPECT_EQ(platform::window::input::pen(Pen::down, {10, 10}), first);
  platform::window::input::pen(Pen::up, {10, 10});
  pump();
  EXPECT_EQ(GetActiveWindow(), first);
  std::vector<UINT> messages = Recorder::get().messages(first);
  auto activation = std::find(messages.begin(), messages.end(), WM_ACTIVATE);
  auto press = std::find(messages.begin(), messages.end(), WM_LBUTTONDOWN);
  ASSERT_NE(activation, messages.end());
  ASSERT_NE(press, messages.end());
  // Both iterators point into the same list, so "less than" means the activation was delivered
  // before the press.
  EXPECT_LT(activation, press);

  // A press while a window holds the capture belongs to it and activates nothing.
  SetCapture(first);
  Recorder::get().clear();
  // (60, 10) lies over `second`, but the capture routes the press to `first`.
  EXPECT_EQ(platform::window::input::pen(Pen::down, {60, 10}), first);
  platform::window::input::pen(Pen::up, {60, 10});
  pump();
  ReleaseCapture();
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(events(), std::vector<Event>{});
  EXPECT_EQ(Recorder::get().messages(second), std::vector<UINT>{});
}

// The child's next line, which must come.
std::string line_of(platform::testing::ChildProcess& child) { return child.read_line(); }

// Decimal text of a handle, as the child prints window handles.
std::string number(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

LRESULT waking_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Makes the waiting GetMessageW return after an activation that another process caused.
  if (message == WM_ACTIVATE) PostMessageW(window, WM_NULL, 0, 0);
  // Everything else is recorded as for other windows.
  return window_test::recording_procedure(window, message, wParam, lParam);
}

TEST_F(ActivationTest, the_active_window_follows_the_foreground_across_processes) {
  window_test::register_class(u"ActivationTestWaking", waking_procedure);
  // Made with the waking class so that the loops below return once the deactivation has been
  // handled.
  HWND ours = CreateWindowExW(0, u"ActivationTestWaking", u"ours", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                              nullptr, nullptr, nullptr);
  own(ours);
  ASSERT_EQ(GetActiveWindow(), ours);
  Recorder::get().clear();

  // Another program shows its window: ours is deactivated when the notice comes.
  platform::testing::ChildProcess child({platform::testing::test_program("win_activation")});
  ASSERT_TRUE(child.started());
  // The child's first line comes from its own activation, before it prints its handle.
  EXPECT_EQ(line_of(child), "activate 1 0");
  std::string ready = line_of(child);
  ASSERT_TRUE(ready.starts_with("ready "));
  // substr(6) skips "ready " and parses the handle's decimal text.
  HWND theirs = reinterpret_cast<HWND>(std::stoull(ready.substr(6)));
  EXPECT_EQ(GetForegroundWindow(), theirs);
  EXPECT_EQ(FindWindowW(u"activationchild", nullptr), theirs);
  DWORD process = 0;
  EXPECT_NE(GetWindowThreadProcessId(theirs, &process), 0u);
  // GetWindowThreadProcessId reports the child's process id for its window.
  EXPECT_EQ(process, static_cast<DWORD>(child.pid()));
  EXPECT_TRUE(IsWindowEnabled(theirs));
  EXPECT_FALSE(IsIconic(theirs));
  // The deactivation reaches ours through its message loop, so messages are pumped until it has,
  // for at most 10 s. The WM_NULL that waking_procedure posts makes GetMessageW return, so that
  // the condition is checked again.
  window_test::within_seconds(10, [&] {
    MSG message;
    while (GetActiveWindow() == ours && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(events(), (std::vector<Event>{deactivated(ours, theirs), unfocused(ours, nullptr)}));

  // Taken back, the other program's window is told.
  ASSERT_TRUE(SetForegroundWindow(ours));
  EXPECT_EQ(GetActiveWindow(), ours);
  // The child's line names our window when it loses the activation to it.
  EXPECT_EQ(line_of(child), "activate 0 " + number(ours));

  // The other program takes it again by itself.
  Recorder::get().clear();
  // WM_USER makes the child take the foreground by itself.
  ASSERT_TRUE(PostMessageW(theirs, WM_USER, 0, 0));
  EXPECT_EQ(line_of(child), "activate 1 0");
  window_test::within_seconds(10, [&] {
    MSG message;
    while (GetActiveWindow() == ours && GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  });
  EXPECT_EQ(events().front(), deactivated(ours, theirs));

  // With none of ours left to take it, hiding ours hands the activation to the other program.
  ASSERT_TRUE(SetForegroundWindow(ours));
  EXPECT_EQ(line_of(child), "activate 0 " + number(ours));
  // With no other visible window of this process, hiding ours leaves the foreground to the child's
  // window, and nothing of ours is active.
  ShowWindow(ours, SW_HIDE);
  EXPECT_EQ(GetForegroundWindow(), theirs);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(line_of(child), "activate 1 0");

  ASSERT_TRUE(PostMessageW(theirs, WM_CLOSE, 0, 0));
  // WM_CLOSE ends the child, which must exit with 0.
  EXPECT_EQ(child.exit_code(), 0);
}

// Another program's window, started and shown; its handle once it is ready.
HWND start_other(platform::testing::ChildProcess& child) {
  // Reads at most four lines, skipping those that come before "ready <handle>". A program that
  // never gets ready fails the test and yields null.
  EXPECT_TRUE(child.started());
  for (int lines = 0; lines < 4; ++lines) {
    std::string line = line_of(child);
    if (line.starts_with("ready ")) return reinterpret_cast<HWND>(std::stoull(line.substr(6)));
  }
  ADD_FAILURE() << "the other program did not get ready";
  return nullptr;
}

// The next line the other program prints that is not about its own activation.
std::string next_state(platform::testing::ChildProcess& child) {
  // Blocks until a line other than an "activate" line arrives.
  for (;;) {
    std::string line = line_of(child);
    if (!line.starts_with("activate ")) return line;
  }
}

// As on the device: the home screen stays at the bottom whatever is activated, and when the
// program in front ends its window, the program below comes back, a minimised one too
// (restored), before the home screen.
TEST_F(ActivationTest, the_home_screen_stays_below_and_a_closed_program_gives_way_to_the_minimised_one_below) {
  // Started with "home", the child names its window as the home screen, which table::home_screen()
  // confirms.
  platform::testing::ChildProcess home({platform::testing::test_program("win_activation"), "home"});
  HWND home_window = start_other(home);
  ASSERT_NE(home_window, nullptr);
  EXPECT_EQ(platform::window::table::home_screen(), home_window);
  platform::testing::ChildProcess program({platform::testing::test_program("win_activation")});
  HWND program_window = start_other(program);
  ASSERT_NE(program_window, nullptr);
  EXPECT_EQ(GetForegroundWindow(), program_window);

  // Minimised, it gives the device to the home screen, which stays at the bottom.
  ASSERT_TRUE(PostMessageW(program_window, WM_USER + 1, 0, 0));
  EXPECT_EQ(next_state(program), "minimized");
  // The foreground moves in other processes, so this waits for it instead of checking at once.
  EXPECT_TRUE(platform::testing::wait_until([&] { return GetForegroundWindow() == home_window; }));
  // The last entry of list() is the bottom of the z-order.
  EXPECT_EQ(platform::window::table::list().back().handle, home_window);

  // Ours opens over it and closes: the minimised program comes back, not the home screen.
  HWND ours = CreateWindowExW(0, painting_class, u"ours", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr,
                              nullptr, nullptr);
  own(ours);
  ASSERT_EQ(GetForegroundWindow(), ours);
  // Destroying ours brings back the minimised program below it, not the home screen.
  DestroyWindow(ours);
  EXPECT_EQ(next_state(program), "restored");
  // Restored, it activates itself.
  EXPECT_EQ(line_of(program), "activate 1 0");
  EXPECT_TRUE(platform::testing::wait_until([&] { return GetForegroundWindow() == program_window; }));
  EXPECT_FALSE(IsIconic(program_window));
  // The first entry of list() is the top of the z-order.
  EXPECT_EQ(platform::window::table::list().front().handle, program_window);

  // The home screen asking for the foreground leaves it to the program shown above it.
  EXPECT_EQ(SendMessageW(home_window, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetForegroundWindow(), program_window);
  EXPECT_EQ(platform::window::table::list().back().handle, home_window);

  // Handed the foreground by another program, it still lies below the program.
  ASSERT_TRUE(SetForegroundWindow(home_window));
  // Here the home screen takes the foreground, but the table keeps it last while the program stays
  // first.
  EXPECT_TRUE(platform::testing::wait_until([&] { return GetForegroundWindow() == home_window; }));
  EXPECT_EQ(platform::window::table::list().back().handle, home_window);
  EXPECT_EQ(platform::window::table::list().front().handle, program_window);

  ASSERT_TRUE(PostMessageW(program_window, WM_CLOSE, 0, 0));
  ASSERT_TRUE(PostMessageW(home_window, WM_CLOSE, 0, 0));
  EXPECT_EQ(program.exit_code(), 0);
  EXPECT_EQ(home.exit_code(), 0);
}

}  // namespace
