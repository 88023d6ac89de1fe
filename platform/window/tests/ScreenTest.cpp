/*
 * Checks how the windows' painting is composed into the one shared screen. Each window paints into
 * its own surface, and the screen shows those pixels at the window's place, clipped by every
 * window it lies in and covered by windows above it. PaintFixture's painted makes windows whose
 * colour and paint count the Painter singleton keeps, pump runs the pending painting, and
 * expect_screen samples single screen pixels. Later tests read the screen from another thread, and
 * from another process through fetch_screen and fetch_program_screen. Others watch for changes
 * through ScreenWatch, whose read never waits, so next_event polls its descriptor until a
 * deadline.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Utf.h"
#include "platform/testing/support/ChildProcess.h"
#include "platform/window/RemoteScreen.h"
#include "platform/window/Screen.h"
#include "platform/window/ScreenWatch.h"
#include "platform/window/WindowTable.h"
#include "platform/window/tests/PaintTestSupport.h"
#include "platform/window/tests/PainterPicture.h"

namespace {

using namespace paint_test;

class ScreenTest : public PaintFixture {};

// A screen position and the colour expected there, in the form screen_pixel returns.
struct Probe {
  POINT at;
  std::uint32_t colour;
};

// Checks each probe separately, so a failure names its own position and the remaining probes still
// run.
void expect_screen(const std::vector<Probe>& probes) {
  for (const Probe& probe : probes)
    EXPECT_EQ(screen_pixel(probe.at.x, probe.at.y), probe.colour) << "at " << probe.at.x << ", " << probe.at.y;
}

TEST_F(ScreenTest, what_a_window_paints_lands_in_its_surface_and_on_the_screen_at_its_place) {
  // The rectangle is left, top, right, bottom, so the window is 50 wide and 40 tall at 10, 20; its
  // last pixel is 49, 39 in its own terms and 59, 59 on the screen.
  HWND window = painted(WS_POPUP | WS_VISIBLE, {10, 20, 60, 60}, red);
  UpdateWindow(window);
  EXPECT_EQ(window_pixel(window, 0, 0), red);
  EXPECT_EQ(window_pixel(window, 49, 39), red);
  EXPECT_EQ(window_pixel(window, 50, 40), CLR_INVALID);  // beyond the window
  expect_screen(
      {{{10, 20}, red}, {{59, 59}, red}, {{9, 20}, black}, {{10, 19}, black}, {{60, 59}, black}, {{59, 60}, black}});

  // A move takes the pixels along without a repaint; what it leaves is the screen's again.
  ASSERT_TRUE(MoveWindow(window, 100, 120, 50, 40, TRUE));
  // Still one paint: the move carried the surface to 100, 120, and 149, 159 is its last pixel
  // there.
  EXPECT_EQ(Painter::get().count(window), 1);
  expect_screen({{{100, 120}, red}, {{149, 159}, red}, {{10, 20}, black}, {{59, 59}, black}});
}

// One pass of the clipping test: the extra style given to the parent, and how many times the child
// must repaint when the parent repaints over it.
struct ClipCase {
  const char* name;
  DWORD parent_style;
  int child_paints_when_the_parent_repaints;
};

TEST_F(ScreenTest, children_draw_into_their_parent_clipped_to_themselves_and_every_window_they_lie_in) {
  const ClipCase cases[] = {
      {"the parent paints over its children, which repaint", 0, 1},
      {"the parent leaves its children alone", WS_CLIPCHILDREN, 0},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND parent = painted(WS_POPUP | WS_VISIBLE | c.parent_style, {0, 0, 100, 100}, blue);
    HWND child = painted(WS_CHILD | WS_VISIBLE, {20, 20, 60, 60}, green, parent);
    // Reaches beyond its parent: only the part inside shows.
    HWND grandchild = painted(WS_CHILD | WS_VISIBLE, {30, 30, 70, 70}, red, child);
    pump();
    // The child covers 20..59 on the screen; the grandchild, at 30, 30 within the child, would
    // cover 50..89 but shows only in 50..59. So 60, 60 and 65, 55 fall outside the child and show
    // the parent's blue.
    expect_screen({{{0, 0}, blue},
                   {{20, 20}, green},
                   {{49, 49}, green},
                   {{50, 50}, red},
                   {{59, 59}, red},
                   {{60, 60}, blue},
                   {{65, 55}, blue}});

    // The child's paint count taken before the repaint, so only the repaint's own effect is
    // compared.
    int child_paints = Painter::get().count(child);
    Painter::get().set_colour(parent, yellow);
    // Marks the whole parent for repainting without erasing; UpdateWindow then paints it at once
    // rather than at the next pump.
    InvalidateRect(parent, nullptr, FALSE);
    UpdateWindow(parent);
    // Without WS_CLIPCHILDREN the parent's yellow covers the child, which must then paint once
    // more; with it the child's pixels are left alone and it does not repaint.
    EXPECT_EQ(Painter::get().count(child) - child_paints, c.child_paints_when_the_parent_repaints);
    expect_screen({{{0, 0}, yellow}, {{20, 20}, green}, {{55, 55}, red}, {{65, 55}, yellow}});

    // A hidden child shows nothing; its parent paints where it was.
    ShowWindow(grandchild, SW_HIDE);
    pump();
    // With the grandchild hidden, the area it covered shows the child's green.
    expect_screen({{{55, 55}, green}});
    ShowWindow(child, SW_HIDE);
    pump();
    expect_screen({{{20, 20}, yellow}, {{55, 55}, yellow}});
    // Destroying the parent takes its children along, and the screen turns black where the parent
    // was.
    DestroyWindow(parent);
    expect_screen({{{0, 0}, black}});
  }
}

TEST_F(ScreenTest, the_top_window_wins_and_hidden_windows_are_absent) {
  HWND first = painted(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, red);
  HWND second = painted(WS_POPUP | WS_VISIBLE, {50, 50, 150, 150}, blue);
  pump();
  expect_screen({{{25, 25}, red}, {{75, 75}, blue}, {{125, 125}, blue}});

  // Brought forward, the first window lies above the second, so the overlap at 75, 75 turns red
  // although neither window moved.
  ASSERT_TRUE(SetForegroundWindow(first));
  expect_screen({{{25, 25}, red}, {{75, 75}, red}, {{125, 125}, blue}});

  ShowWindow(first, SW_HIDE);
  // Hiding shows at once, without a pump: the uncovered part shows the window below or the black
  // screen.
  expect_screen({{{25, 25}, black}, {{75, 75}, blue}});
  ShowWindow(second, SW_HIDE);
  expect_screen({{{75, 75}, black}, {{125, 125}, black}});

  // Shown again, it paints itself anew before it shows.
  ShowWindow(first, SW_SHOW);
  // Counted after the show, so the single increase seen after pump is the repaint the show asked
  // for.
  int paints = Painter::get().count(first);
  pump();
  EXPECT_EQ(Painter::get().count(first), paints + 1);
  expect_screen({{{75, 75}, red}});
}

TEST_F(ScreenTest, a_screen_dc_reads_what_the_windows_show_and_its_drawing_stays_until_a_window_changes_there) {
  HWND window = painted(WS_POPUP | WS_VISIBLE, {10, 10, 30, 30}, red);
  HDC screen = GetDC(nullptr);  // taken before the window painted
  pump();

  // Read through a blit into a bitmap of the test's own.
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 40);
  SelectObject(memory, bitmap);
  // The blit copies screen 0..39 into the bitmap at 0, 0, so bitmap coordinates equal screen
  // coordinates; the window's red square ends just before 30, 30.
  ASSERT_TRUE(BitBlt(memory, 0, 0, 40, 40, screen, 0, 0, SRCCOPY));
  EXPECT_EQ(rgb(GetPixel(memory, 10, 10)), red);
  EXPECT_EQ(rgb(GetPixel(memory, 29, 29)), red);
  EXPECT_EQ(rgb(GetPixel(memory, 30, 30)), black);

  // Drawing straight on the screen DC covers the window's pixels too, and they stay green until
  // the window itself changes.
  HBRUSH brush = CreateSolidBrush(colorref(green));
  RECT across{0, 0, 40, 40};
  FillRect(screen, &across, brush);
  EXPECT_EQ(rgb(GetPixel(screen, 15, 15)), green);

  // Repainting only the window restores its red inside 10..29, while 35, 35, outside the window,
  // keeps the green drawn through the screen DC.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
  EXPECT_EQ(rgb(GetPixel(screen, 15, 15)), red);
  EXPECT_EQ(rgb(GetPixel(screen, 35, 35)), green);

  DeleteDC(memory);
  DeleteObject(bitmap);
  DeleteObject(brush);
  ReleaseDC(nullptr, screen);
}

TEST_F(ScreenTest, the_screen_can_be_read_on_another_thread_while_windows_paint_move_and_resize) {
  HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 40, 40}, red);
  HWND child = painted(WS_CHILD | WS_VISIBLE, {5, 5, 15, 15}, green, window);
  // done ends the reader's loop; reads lets the main thread make sure at least one copy was taken
  // before stopping it.
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // Reads as the shot server and the presenter do, until the painting is over.
  std::thread reader([&] {
    while (!done.load()) {
      platform::window::screen::ScreenImage image = platform::window::screen::copy();
      // Every copy holds the whole screen, 240 by 320 pixels, whatever the windows are doing at
      // that moment.
      EXPECT_EQ(image.pixels.size(), 240u * 320u);
      reads.fetch_add(1);
    }
  });
  for (int i = 0; i < 100; ++i) {
    // The size changes with i % 7 and i % 5, so the surface is resized as well as moved in most
    // rounds.
    MoveWindow(window, i, i, 40 + i % 7, 40 + i % 5, TRUE);
    MoveWindow(child, 5 + i % 3, 5, 10, 10, TRUE);
    pump();
  }
  while (reads.load() == 0) std::this_thread::yield();
  done.store(true);
  reader.join();
  // After the last round, i = 99, the window is at 99, 99 and the child's left is 5 + 99 % 3 = 5,
  // so green shows at 104, 104 and 98, 98 lies just outside the window.
  expect_screen({{{99, 99}, red}, {{99 + 5, 99 + 5}, green}, {{98, 98}, black}});
}

// The rectangle as an array, so whole rectangles compare with EXPECT_EQ and print on failure.
std::array<LONG, 4> corners(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

using platform::window::remote::ScreenWatch;

// What the watch takes in within the wait: `nothing` when nothing came by then.
ScreenWatch::Event next_event(ScreenWatch& watch, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    // Reads first, so an event already waiting is returned without polling.
    const ScreenWatch::Event event = watch.read();
    if (event != ScreenWatch::Event::nothing) return event;
    // Rounded up, so a remainder under a millisecond still waits one millisecond instead of none.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{watch.fd(), POLLIN, 0};
    // Gives up once the deadline has passed or poll times out; a ready descriptor, or a poll
    // error, loops back to read again.
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) return ScreenWatch::Event::nothing;
  }
}

// The wait for events that should come, so running out means they never came.
constexpr std::chrono::milliseconds generous{10000};

// EnumWindows callback: at the first window whose title, read up to 63 characters, equals the
// search text, it stores the handle and returns FALSE to stop.
BOOL find_title(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<std::pair<std::u16string, HWND>*>(lParam);
  WCHAR title[64] = {};
  GetWindowTextW(window, title, 64);
  if (search->first != title) return TRUE;
  search->second = window;
  return FALSE;
}

TEST_F(ScreenTest, another_process_is_served_the_screen_as_composed_there) {
  platform::testing::ChildProcess painter({platform::testing::test_program("win_painter"), "ScreenTest painter"});
  ASSERT_EQ(painter.read_line(), "ready");
  // The title searched for is the text passed to the painter on its command line.
  std::pair<std::u16string, HWND> search{u"ScreenTest painter", nullptr};
  EnumWindows(find_title, reinterpret_cast<LPARAM>(&search));
  // The table record of that window is what the remote fetches and the watch are addressed by.
  std::optional<platform::window::WindowRecord> record = platform::window::table::find(search.second);
  ASSERT_TRUE(record);

  std::optional<platform::window::screen::ScreenImage> image = platform::window::remote::fetch_screen(*record);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 240);
  ASSERT_EQ(image->height, 320);
  // Counts every wrong pixel but reports only the first five, so a wholly wrong image does not
  // flood the output.
  int wrong = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      // Pixels lie row by row, at index y * width + x.
      std::uint32_t shown = image->pixels[static_cast<std::size_t>(y * image->width + x)];
      if (shown != painter::pixel(x, y) && wrong++ < 5)
        ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << shown << " for " << painter::pixel(x, y);
    }
  EXPECT_EQ(wrong, 0);

  // With where its shown window lies, for the device's screen; whoever watches it sees it end.
  std::optional<platform::window::remote::ProgramScreen> screen =
      platform::window::remote::fetch_program_screen(*record);
  ASSERT_TRUE(screen);
  // The program screen carries the same image as fetch_screen, together with the program's shown
  // windows.
  EXPECT_EQ(screen->image.pixels, image->pixels);
  ASSERT_EQ(screen->windows.size(), 1u);
  EXPECT_EQ(screen->windows[0].handle, search.second);
  EXPECT_EQ(corners(screen->windows[0].rect), corners(painter::window));
  ScreenWatch watch;
  ASSERT_TRUE(watch.start(*record));
  // The first event after start must be a change; that shows the program took up the watch.
  ASSERT_EQ(next_event(watch, generous), ScreenWatch::Event::changed) << "the program did not take up the watch";

  painter.kill();
  ASSERT_TRUE(painter.wait_exit());
  // Killing the program must reach the watcher as an ended event, not only as silence.
  EXPECT_EQ(next_event(watch, generous), ScreenWatch::Event::ended) << "the watch did not see the program end";
  SetLastError(0);
  // With the process gone, the fetch fails and reports the window handle as invalid.
  EXPECT_FALSE(platform::window::remote::fetch_screen(*record));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Whether the watch is told of a change within the wait; takes the notice.
bool told(ScreenWatch& watch, std::chrono::milliseconds wait) {
  return next_event(watch, wait) == ScreenWatch::Event::changed;
}

TEST_F(ScreenTest, the_watcher_of_the_screen_is_told_of_a_change_once_until_it_fetches_the_screen_again) {
  HWND window = painted(WS_POPUP | WS_VISIBLE, {10, 20, 60, 60}, red);
  pump();
  std::optional<platform::window::WindowRecord> record = platform::window::table::find(window);
  ASSERT_TRUE(record);
  ScreenWatch watch;
  ASSERT_TRUE(watch.start(*record));
  ASSERT_EQ(next_event(watch, generous), ScreenWatch::Event::changed) << "the watch was not taken up";
  // A zero wait only reads what is already there; no second notice follows the first.
  EXPECT_FALSE(told(watch, std::chrono::milliseconds(0)));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    InvalidateRect(window, nullptr, TRUE);
    pump();
    // A repaint after the last fetch gives exactly one notice.
    EXPECT_TRUE(told(watch, generous));
    // However much it draws meanwhile.
    InvalidateRect(window, nullptr, TRUE);
    pump();
    // A further repaint before the next fetch adds no notice.
    EXPECT_FALSE(told(watch, std::chrono::milliseconds(0)));
    // Fetching the program screen arms the watch again, and the fetch itself causes no notice.
    std::optional<platform::window::remote::ProgramScreen> screen =
        platform::window::remote::fetch_program_screen(*record);
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->windows.size(), 1u);
    EXPECT_EQ(corners(screen->windows[0].rect), corners({10, 20, 60, 60}));
    EXPECT_FALSE(told(watch, std::chrono::milliseconds(0)));
  }
}

TEST_F(ScreenTest, a_child_set_free_shows_where_it_lay_no_longer_clipped_by_its_former_parent) {
  HWND parent = painted(WS_POPUP | WS_VISIBLE, {10, 10, 60, 60}, blue);
  HWND child = painted(WS_CHILD | WS_VISIBLE, {30, 30, 70, 70}, green, parent);
  pump();
  // The child would lie at 40..79 on the screen, but the parent's 10..59 clips it, so 65, 65 stays
  // black.
  expect_screen({{{45, 45}, green}, {{65, 65}, black}});

  ASSERT_EQ(SetParent(child, nullptr), parent);
  own(child);
  pump();
  // Set free, the child keeps its screen place, 40..79, and is no longer clipped: 65, 65 and 79,
  // 79 show green, and 80, 80 lies past its edge.
  expect_screen({{{45, 45}, green}, {{65, 65}, green}, {{79, 79}, green}, {{80, 80}, black}, {{35, 35}, blue}});
  RECT rect;
  ASSERT_TRUE(GetWindowRect(child, &rect));
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.bottom, 80);

  // It goes its own way now.
  ASSERT_TRUE(MoveWindow(parent, 100, 100, 50, 50, TRUE));
  pump();
  // 35, 35 showed the parent's blue and is now black; the child still shows at 45, 45.
  expect_screen({{{45, 45}, green}, {{35, 35}, black}, {{105, 105}, blue}});
}

}  // namespace
