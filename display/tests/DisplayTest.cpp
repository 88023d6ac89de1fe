/*
 * Tests Display, which sits between a window and a VideoDriver. It uses FakeSource, so every
 * driver call is logged and the frame is plain memory. Creation writes the size, orientation and
 * swap effect in force back into DisplayParameters, replaces the window procedure, and switches
 * all-keys and full-screen on. A frame goes begin_frame, get_back_buffer, then swap. Other tests
 * cover clipping and rounding of the update rectangle, the back-buffer copy, WM_ACTIVATE handling,
 * and the table of hooked windows, which holds MAX_HOOKED_WINDOWS.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/Display.h"
#include "display/WindowHooks.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DisplayParameters;
using namespace display_test;

// DisplayFixture supplies source_, screen_window and create, which routes Display::Create through
// source_.
class DisplayTest : public DisplayFixture {};

// Compares field by field, since the Win32 RECT struct has no equality operator.
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Renders a rectangle as (left, top)-(right, bottom) for failure messages.
std::string text(const RECT& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom) + ")";
}

TEST_F(DisplayTest, swap_effect_in_force_follows_the_request_and_the_drivers_capability) {
  // Fields are the requested effect, the driver's capability, whether Display keeps its own back
  // buffer, and the effect written back.
  struct Case {
    int requested;
    int capability;
    bool back_buffer;
    int in_force;
  };
  // Capability 2 is used as is for every request. With capability 1, requests 0 and 1 get 1, but 2
  // needs a back buffer. With capability 0 every request is served from a back buffer with effect
  // 2.
  const Case cases[] = {
      {0, 2, false, 2}, {0, 1, false, 1}, {1, 1, false, 1}, {1, 2, false, 2}, {2, 2, false, 2},
      {2, 1, true, 2},  {1, 0, true, 2},  {0, 0, true, 2},  {2, 0, true, 2},
  };
  HWND window = screen_window();
  for (const Case& c : cases) {
    SCOPED_TRACE("requested " + std::to_string(c.requested) + ", capability " + std::to_string(c.capability));
    source_.screen.swap_capability = c.capability;
    DisplayParameters parameters{0, 0, 4, c.requested};
    auto shown = create(window, parameters);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(parameters.swap_effect, c.in_force);
    EXPECT_EQ(shown->object().has_back_buffer(), c.back_buffer);
    ASSERT_TRUE(shown->begin_frame());
    display::Surface* drawn = shown->get_back_buffer();
    // Without a back buffer the surface drawn on is the driver's own; FakeDriver hands out the
    // same surface on every begin_frame, so the pointers compare equal.
    EXPECT_EQ(drawn == source_.driver->begin_frame(), !c.back_buffer);
  }
}

TEST_F(DisplayTest, size_and_orientation_come_from_the_driver) {
  // FakeScreen fields, in order: width, height, pitch, orientation, swap capability.
  source_.screen = FakeScreen{176, 220, 352, 2, 2};
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(screen_window(), parameters);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(parameters.width, 176);
  EXPECT_EQ(parameters.height, 220);
  EXPECT_EQ(parameters.orientation, 2);
  EXPECT_EQ(shown->get_params().width, 176);
}

TEST_F(DisplayTest, an_orientation_the_driver_lacks_is_turned_and_a_failed_turn_leaves_the_window_as_it_was) {
  // Fields are the driver's orientation, the wanted one, whether a display results, then the size
  // and orientation written back. With the driver at 0, wanted 1 and 3 swap the sides to 320 x 240
  // and wanted 2 keeps them. Wanted 0, 4 and 7 keep the driver's orientation 0.
  struct Case {
    int driver_orientation;
    int wanted;
    bool made;
    int width;
    int height;
    int orientation;
  };
  // A driver that does not know its own orientation cannot be turned.
  const Case cases[] = {
      {0, 0, true, 240, 320, 0}, {0, 4, true, 240, 320, 0}, {0, 7, true, 240, 320, 0}, {0, 1, true, 320, 240, 1},
      {0, 2, true, 240, 320, 2}, {0, 3, true, 320, 240, 3}, {4, 1, false, 0, 0, 0},
  };
  HWND window = screen_window();
  // Taken before any creation, so a failed creation can be shown to leave the procedure in place.
  const LONG_PTR procedure = GetWindowLongW(window, GWL_WNDPROC);
  for (const Case& c : cases) {
    SCOPED_TRACE("driver " + std::to_string(c.driver_orientation) + ", wanted " + std::to_string(c.wanted));
    source_.screen.orientation = c.driver_orientation;
    DisplayParameters parameters{0, 0, c.wanted, 1};
    auto shown = create(window, parameters);
    ASSERT_EQ(shown != nullptr, c.made);
    if (c.made) {
      EXPECT_EQ(parameters.width, c.width);
      EXPECT_EQ(parameters.height, c.height);
      EXPECT_EQ(parameters.orientation, c.orientation);
      EXPECT_FALSE(shown->object().has_back_buffer()) << "the turned frame is kept between swaps";
    } else {
      EXPECT_EQ(parameters.orientation, c.wanted) << "a failed creation writes nothing back";
      EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), procedure);
      EXPECT_EQ(display::hooked_window_count(), 0);
    }
  }
}

TEST_F(DisplayTest, no_driver_or_no_window_gives_no_display_and_no_hook) {
  HWND window = screen_window();
  const LONG_PTR procedure = GetWindowLongW(window, GWL_WNDPROC);
  // fail makes FakeSource hand out no driver at all.
  source_.fail = true;
  DisplayParameters parameters{0, 0, 4, 1};
  EXPECT_EQ(create(window, parameters), nullptr);
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), procedure);
  EXPECT_EQ(display::hooked_window_count(), 0);
  EXPECT_TRUE(SystemCalls::get().all_keys.empty()) << "all-keys mode untouched by a display never made";

  source_.fail = false;
  // A destroyed handle fails creation even with a working source.
  HWND gone = screen_window();
  DestroyWindow(gone);
  EXPECT_EQ(create(gone, parameters), nullptr);
}

TEST_F(DisplayTest, frame_protocol) {
  auto shown = [&] {
    DisplayParameters parameters{0, 0, 4, 1};
    return create(screen_window(), parameters);
  }();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->get_back_buffer(), nullptr) << "no frame begun yet";
  // swap before any begin_frame fails and never reaches the driver's present.
  EXPECT_FALSE(shown->swap(0)) << "nothing to show";
  EXPECT_EQ(source_.log.count("present"), 0);

  ASSERT_TRUE(shown->begin_frame());
  display::Surface* first = shown->get_back_buffer();
  ASSERT_TRUE(shown->begin_frame());
  EXPECT_EQ(shown->get_back_buffer(), first);
  EXPECT_EQ(source_.log.count("begin_frame"), 1) << "a second begin keeps the frame in progress";

  // The flags reach the driver unchanged, and the swap ends the frame, so a later swap needs a new
  // begin_frame.
  EXPECT_TRUE(shown->swap(display::PRESENT_WHOLE_FRAME));
  EXPECT_EQ(source_.log.present_flags, std::vector<unsigned>{display::PRESENT_WHOLE_FRAME});
  EXPECT_EQ(shown->get_back_buffer(), nullptr) << "the frame is over";
  EXPECT_FALSE(shown->swap(0));
}

TEST_F(DisplayTest, waiting_for_the_refresh_happens_only_before_copying_a_back_buffer) {
  struct Case {
    int capability;
    unsigned flags;
    std::vector<std::string> calls;
  };
  // With capability 0 Display copies its back buffer, so it calls wait_for_refresh itself before
  // present. With capability 2 it only passes the flag on to present.
  const Case cases[] = {
      {0, display::PRESENT_WAIT_FOR_REFRESH, {"begin_frame", "wait_for_refresh", "present"}},
      {0, 0, {"begin_frame", "present"}},
      // The driver waits itself when it presents its own frame.
      {2, display::PRESENT_WAIT_FOR_REFRESH, {"begin_frame", "present"}},
  };
  HWND window = screen_window();
  for (const Case& c : cases) {
    SCOPED_TRACE("capability " + std::to_string(c.capability) + ", flags " + std::to_string(c.flags));
    // A fresh log per case, since every creation adds calls of its own.
    source_.log = DriverLog{};
    source_.screen.swap_capability = c.capability;
    DisplayParameters parameters{0, 0, 4, 1};
    auto shown = create(window, parameters);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->begin_frame());
    ASSERT_TRUE(shown->swap(c.flags));
    EXPECT_EQ(source_.log.calls, c.calls);
    EXPECT_EQ(source_.log.present_flags, std::vector<unsigned>{c.flags});
  }
}

TEST_F(DisplayTest, update_rectangle_reaches_the_driver_clipped_and_is_kept_on_even_bounds) {
  struct Case {
    FakeScreen screen;
    RECT given;
    RECT driver;
    RECT kept;
  };
  // Fields are the screen, the given rectangle, what the driver receives, and what Display keeps.
  // The driver gets the rectangle clipped to the frame, and an empty or wholly outside one becomes
  // all zeros. Display rounds left and top down and right and bottom up to even values, so {3, 5,
  // 101, 77} becomes {2, 4, 102, 78}. On a 239 x 319 frame right and bottom stay at 239 and 319.
  const Case cases[] = {
      {{240, 320, 480, 0, 0}, {3, 5, 101, 77}, {3, 5, 101, 77}, {2, 4, 102, 78}},
      {{240, 320, 480, 0, 0}, {-8, -1, 500, 900}, {0, 0, 240, 320}, {0, 0, 240, 320}},
      {{240, 320, 480, 0, 0}, {50, 50, 50, 60}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {{240, 320, 480, 0, 0}, {300, 10, 400, 20}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Rounding up stops at the edge of an odd-sized frame.
      {{239, 319, 480, 0, 0}, {3, 5, 239, 319}, {3, 5, 239, 319}, {2, 4, 239, 319}},
  };
  HWND window = screen_window();
  for (const Case& c : cases) {
    SCOPED_TRACE("given " + text(c.given));
    source_.screen = c.screen;
    DisplayParameters parameters{0, 0, 4, 1};
    auto shown = create(window, parameters);
    ASSERT_NE(shown, nullptr);
    // Creation has already sent the whole frame to the driver, so the log is cleared to see only
    // this call.
    source_.log.update_rects.clear();
    shown->set_update_rect(c.given);
    ASSERT_EQ(source_.log.update_rects.size(), 1u);
    EXPECT_TRUE(same(source_.log.update_rects[0], c.driver)) << text(source_.log.update_rects[0]);
    EXPECT_TRUE(same(shown->object().update_rect(), c.kept)) << text(shown->object().update_rect());
  }
}

TEST_F(DisplayTest, the_update_rectangle_starts_as_the_whole_frame) {
  source_.screen = FakeScreen{176, 220, 352, 0, 0};
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(screen_window(), parameters);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(source_.log.update_rects.size(), 1u);
  EXPECT_TRUE(same(source_.log.update_rects[0], RECT{0, 0, 176, 220}));
}

// The back buffer reaches the screen exactly inside the kept rectangle, whether the rows go
// as one block or one by one, and nothing beyond the frame is written.
TEST_F(DisplayTest, back_buffer_copy_puts_the_update_rectangle_and_nothing_else_on_the_screen) {
  struct Case {
    const char* name;
    FakeScreen screen;
    RECT given;
  };
  const Case cases[] = {
      {"whole rows, one block", {240, 320, 480, 0, 0}, {0, 5, 240, 77}},
      {"whole frame", {240, 320, 480, 0, 0}, {0, 0, 240, 320}},
      {"part of the rows", {240, 320, 480, 0, 0}, {3, 5, 101, 77}},
      {"padded screen rows", {240, 320, 512, 0, 0}, {0, 5, 240, 77}},
      // The screen's rows are 2 x width bytes, the back buffer's padded to 4: a block copy
      // would skew the picture.
      {"odd width, unpadded screen", {239, 320, 478, 0, 0}, {0, 0, 239, 320}},
      {"odd height", {240, 319, 480, 0, 0}, {0, 300, 240, 319}},
  };
  HWND window = screen_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    source_.screen = c.screen;
    // Capability 0 forces a back buffer, so swap has to copy it onto the fake screen.
    source_.screen.swap_capability = 0;
    DisplayParameters parameters{0, 0, 4, 1};
    auto shown = create(window, parameters);
    ASSERT_NE(shown, nullptr);
    shown->set_update_rect(c.given);
    // The copy must cover the kept, evenly rounded rectangle, not the one given.
    const RECT kept = shown->object().update_rect();
    ASSERT_TRUE(shown->begin_frame());
    draw_encoded(*shown->get_back_buffer());
    ASSERT_TRUE(shown->swap(0));

    const FakeDriver& screen = *source_.driver;
    int wrong = 0;
    for (int y = 0; y < c.screen.height; ++y)
      for (int x = 0; x < c.screen.width; ++x) {
        bool inside = x >= kept.left && x < kept.right && y >= kept.top && y < kept.bottom;
        // Every pixel outside the kept rectangle must still hold FakeDriver::untouched.
        wrong += screen.pixel(x, y) != (inside ? encoded(x, y) : FakeDriver::untouched);
      }
    EXPECT_EQ(wrong, 0);
    // Also checks each row's padding and the spare row past the end, which an overrunning copy
    // would reach.
    EXPECT_TRUE(screen.margins_untouched());
  }
}

TEST_F(DisplayTest, deactivation_stops_frames_until_the_window_is_active_again) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(window, parameters);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(GetActiveWindow(), window);
  ASSERT_TRUE(shown->begin_frame());
  // Cleared so only the full-screen calls caused by deactivation and reactivation are counted.
  SystemCalls::get().full_screen.clear();

  // Another window taking over deactivates ours through the platform's own WM_ACTIVATE.
  HWND other = screen_window();
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_FALSE(shown->object().active());
  // While inactive, the frame in progress is dropped and neither swap nor begin_frame works. The
  // driver is suspended once, and the window's full-screen state is switched to FULL_SCREEN_SHOW.
  EXPECT_EQ(shown->get_back_buffer(), nullptr) << "the frame in progress is dropped";
  EXPECT_FALSE(shown->swap(0));
  EXPECT_FALSE(shown->begin_frame());
  EXPECT_EQ(source_.log.count("suspend"), 1);
  ASSERT_EQ(SystemCalls::get().full_screen.size(), 1u);
  EXPECT_EQ(SystemCalls::get().full_screen[0], std::make_pair(window, display::FULL_SCREEN_SHOW));

  // Reactivating resumes the driver once, switches back to FULL_SCREEN_HIDE, and lets frames run
  // again.
  ASSERT_TRUE(SetForegroundWindow(window));
  EXPECT_TRUE(shown->object().active());
  EXPECT_EQ(source_.log.count("resume"), 1);
  ASSERT_EQ(SystemCalls::get().full_screen.size(), 2u);
  EXPECT_EQ(SystemCalls::get().full_screen[1], std::make_pair(window, display::FULL_SCREEN_HIDE));
  EXPECT_TRUE(shown->begin_frame());
  EXPECT_TRUE(shown->swap(0));

  // The window's own procedure still sees its activation messages.
  std::vector<UINT> messages = window_test::Recorder::get().messages(window);
  // At least two WM_ACTIVATE messages, for deactivation and reactivation, show that the hook
  // passes them through.
  EXPECT_GE(std::count(messages.begin(), messages.end(), static_cast<UINT>(WM_ACTIVATE)), 2);
}

TEST_F(DisplayTest, creation_switches_full_screen_and_all_keys_on_and_destruction_all_keys_off) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(window, parameters);
  ASSERT_NE(shown, nullptr);
  // Creation makes a single AllKeys call with TRUE, and destruction adds a single call with FALSE.
  EXPECT_EQ(SystemCalls::get().all_keys, std::vector<BOOL>{TRUE});
  ASSERT_FALSE(SystemCalls::get().full_screen.empty());
  EXPECT_EQ(SystemCalls::get().full_screen.back(), std::make_pair(window, display::FULL_SCREEN_HIDE));
  shown.reset();
  EXPECT_EQ(SystemCalls::get().all_keys, (std::vector<BOOL>{TRUE, FALSE}));
}

TEST_F(DisplayTest, missing_run_time_functions_fall_back_harmlessly) {
  // With no lookup nothing binds and the layer answers through its fallbacks; creation must still
  // succeed.
  display::set_function_lookup(nullptr);
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(window, parameters);
  ASSERT_NE(shown, nullptr);
  // The stand-in keeps the all-keys flag as the real function does.
  EXPECT_EQ(display::system_functions().AllKeys(TRUE), TRUE);
  EXPECT_EQ(display::system_functions().SHFullScreen(window, display::FULL_SCREEN_SHOW), TRUE);
  shown.reset();
  // Returning FALSE shows that destroying the display had already cleared the flag.
  EXPECT_EQ(display::system_functions().AllKeys(FALSE), FALSE);
}

TEST_F(DisplayTest, painting_asks_the_driver_to_repaint_and_the_window_still_paints) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(window, parameters);
  ASSERT_NE(shown, nullptr);
  // Cleared so only the messages from this paint are counted.
  window_test::Recorder::get().clear();
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  // The hook asks the driver to repaint once, and the window's own procedure still gets exactly
  // one WM_PAINT.
  EXPECT_EQ(source_.log.count("repaint"), 1);
  std::vector<UINT> messages = window_test::Recorder::get().messages(window);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), static_cast<UINT>(WM_PAINT)), 1);
}

TEST_F(DisplayTest, a_destroyed_window_gets_its_procedure_back_before_it_sees_the_destruction) {
  HWND window = screen_window();
  const LONG_PTR procedure = GetWindowLongW(window, GWL_WNDPROC);
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = create(window, parameters);
  ASSERT_NE(shown, nullptr);
  // Creation replaces the procedure and takes one entry in the table of hooked windows.
  EXPECT_NE(GetWindowLongW(window, GWL_WNDPROC), procedure);
  EXPECT_EQ(display::hooked_window_count(), 1);

  window_test::Recorder::get().clear();
  ASSERT_TRUE(DestroyWindow(window));
  std::vector<UINT> messages = window_test::Recorder::get().messages(window);
  EXPECT_NE(std::find(messages.begin(), messages.end(), static_cast<UINT>(WM_DESTROY)), messages.end());
  // By the time WM_DESTROY has reached the window's procedure, the entry is gone.
  EXPECT_EQ(display::hooked_window_count(), 0);

  // A new window may now have the place; the old display must not touch it.
  HWND next = screen_window();
  const LONG_PTR next_procedure = GetWindowLongW(next, GWL_WNDPROC);
  // Destroying the old display afterwards must leave the new window's procedure as it was.
  shown.reset();
  EXPECT_EQ(GetWindowLongW(next, GWL_WNDPROC), next_procedure);
}

TEST_F(DisplayTest, a_window_holds_one_display_at_a_time) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  const LONG_PTR procedure = GetWindowLongW(window, GWL_WNDPROC);
  auto first = create(window, parameters);
  ASSERT_NE(first, nullptr);
  // A second creation on a window that already has a display fails and adds no entry.
  EXPECT_EQ(create(window, parameters), nullptr);
  EXPECT_EQ(display::hooked_window_count(), 1);
  first.reset();
  EXPECT_EQ(GetWindowLongW(window, GWL_WNDPROC), procedure) << "the display gives the procedure back";
  // Once the first display is gone, the original procedure is back and a new display can be made.
  EXPECT_NE(create(window, parameters), nullptr);
}

// Through the real detection and GDI driver: sixteen windows can each have a display, a
// seventeenth cannot until one of the sixteen goes, and the table stays packed.
TEST_F(DisplayTest, sixteen_displays_and_the_seventeenth_refused) {
  std::vector<HWND> windows;
  std::vector<std::unique_ptr<display::Display>> displays;
  // One window more than MAX_HOOKED_WINDOWS. Displays come from Display::Create without options,
  // so the real detection and driver are used.
  for (int index = 0; index < display::MAX_HOOKED_WINDOWS + 1; ++index) windows.push_back(screen_window());
  for (int index = 0; index < display::MAX_HOOKED_WINDOWS; ++index) {
    DisplayParameters parameters{0, 0, 4, 1};
    displays.push_back(display::Display::Create(windows[index], parameters));
    ASSERT_NE(displays.back(), nullptr) << "display " << index;
  }
  HWND last = windows.back();
  const LONG_PTR procedure = GetWindowLongW(last, GWL_WNDPROC);
  DisplayParameters parameters{0, 0, 4, 1};
  // With the table full, the last window is refused and its procedure left untouched.
  EXPECT_EQ(display::Display::Create(last, parameters), nullptr);
  EXPECT_EQ(GetWindowLongW(last, GWL_WNDPROC), procedure);

  // Freeing an early place moves the last entry into it; every display still hears its window.
  displays[2].reset();
  // Freeing index 2 leaves exactly one free entry, which the last window then takes.
  EXPECT_EQ(display::hooked_window_count(), display::MAX_HOOKED_WINDOWS - 1);
  auto seventeenth = display::Display::Create(last, parameters);
  ASSERT_NE(seventeenth, nullptr);
  for (std::size_t index = 0; index < displays.size(); ++index) {
    if (!displays[index]) continue;
    // Each remaining display must still be deactivated by its own window's WM_ACTIVATE after the
    // table was repacked; the freed index 2 is skipped.
    SendMessageW(windows[index], WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(displays[index]->object().active()) << "display " << index;
  }
  SendMessageW(last, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_FALSE(seventeenth->object().active());
}

}  // namespace
