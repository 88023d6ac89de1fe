/*
 * Checks window geometry: where CW_USEDEFAULT places windows, when moving and sizing send WM_SIZE,
 * which pixels survive a resize, and how nested windows add up to screen coordinates. Each test
 * builds windows with the fixture's painted helper, reads them back with GetWindowRect and
 * GetClientRect, and compares them with same, printing mismatches with text. The placement test
 * clears the Recorder just before the call under test, so only the WM_SIZE that call caused is
 * counted. Pixel checks read the window or the screen after pump has let pending paints run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/window/tests/PaintTestSupport.h"

namespace {

using namespace paint_test;
using window_test::Recorder;

class GeometryTest : public PaintFixture {};

// RECT has no equality operator, so all four edges are compared.
bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints as {left, top, right, bottom} for failure messages.
std::string text(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

RECT window_rect(HWND window) {
  // Starts at -1 on every edge so a failed GetWindowRect leaves a rectangle no case expects, on
  // top of the EXPECT failure.
  RECT rect{-1, -1, -1, -1};
  EXPECT_TRUE(GetWindowRect(window, &rect));
  return rect;
}

struct DefaultCase {
  const char* name;
  DWORD style;
  int x, y, width, height;
  bool child;
  RECT expected;  // screen coordinates
};

// Popups given CW_USEDEFAULT come out empty at 0,0, while overlapped and WS_SYSMENU windows take
// the whole 240 by 320 screen. A child given CW_USEDEFAULT starts at its parent's corner: the
// parent is at 10,20, so a 240-wide, 0-high child spans {10, 20, 250, 20} on the screen.
TEST_F(GeometryTest, cw_usedefault_places_windows_as_the_device_does) {
  HWND parent = painted(WS_POPUP, {10, 20, 110, 120}, black);
  const DefaultCase cases[] = {
      {"popup", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, false, {0, 0, 0, 0}},
      {"popup with a default width", WS_POPUP, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, false, {0, 0, 0, 0}},
      {"overlapped: the screen", 0, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, false, {0, 0, 240, 320}},
      {"system menu: the screen", WS_SYSMENU, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, false, {0, 0, 240, 320}},
      {"given", WS_POPUP, 5, 6, 30, 40, false, {5, 6, 35, 46}},
      {"child at the parent's corner", WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT, 240, 0, true, {10, 20, 250, 20}},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND window = CreateWindowExW(0, painting_class, u"default", c.style, c.x, c.y, c.width, c.height,
                                  c.child ? parent : nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect = window_rect(window);
    EXPECT_TRUE(same(rect, c.expected)) << text(rect);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    // The client rectangle must equal the window's size at 0,0, so none of these styles may get a
    // border or caption.
    EXPECT_TRUE(same(client, {0, 0, c.expected.right - c.expected.left, c.expected.bottom - c.expected.top}));
    // Destroyed in each case, so later cases never see earlier windows.
    DestroyWindow(window);
  }
}

struct PlaceCase {
  const char* name;
  std::function<BOOL(HWND)> place;
  RECT expected;
  // Width in the low word and height in the high word, e.g. 50 | (60 << 16) for 50 by 60.
  std::optional<LPARAM> size;  // WM_SIZE's lParam, none when it is not sent
};

TEST_F(GeometryTest, moving_and_sizing_send_wm_size_at_once_when_the_size_changes) {
  // SWP_NOMOVE and SWP_NOSIZE make the ignored half of the call (the 99s) have no effect, and
  // placing the window at its current rectangle sends no WM_SIZE. A width of -5 is taken as 0 and
  // reported as 0 | (40 << 16).
  const PlaceCase cases[] = {
      {"move", [](HWND w) { return MoveWindow(w, 10, 20, 30, 40, TRUE); }, {10, 20, 40, 60}, std::nullopt},
      {"size", [](HWND w) { return MoveWindow(w, 0, 0, 50, 60, TRUE); }, {0, 0, 50, 60}, 50 | (60 << 16)},
      {"both, as controls place themselves",
       [](HWND w) { return SetWindowPos(w, nullptr, 5, 5, 20, 10, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER); },
       {5, 5, 25, 15},
       20 | (10 << 16)},
      {"SWP_NOMOVE",
       [](HWND w) { return SetWindowPos(w, nullptr, 99, 99, 60, 70, SWP_NOMOVE | SWP_NOZORDER); },
       {0, 0, 60, 70},
       60 | (70 << 16)},
      {"SWP_NOSIZE",
       [](HWND w) { return SetWindowPos(w, nullptr, 7, 8, 99, 99, SWP_NOSIZE | SWP_NOZORDER); },
       {7, 8, 37, 48},
       std::nullopt},
      {"nothing changes", [](HWND w) { return MoveWindow(w, 0, 0, 30, 40, TRUE); }, {0, 0, 30, 40}, std::nullopt},
      {"a negative size is none",
       [](HWND w) { return MoveWindow(w, 0, 0, -5, 40, TRUE); },
       {0, 0, 0, 40},
       0 | (40 << 16)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same 30 by 40 window at the origin, so each expected rectangle is
    // relative to that one.
    HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 30, 40}, red);
    // Cleared after creation so any messages from making the window are not counted.
    Recorder::get().clear();
    ASSERT_TRUE(c.place(window));
    EXPECT_TRUE(same(window_rect(window), c.expected)) << text(window_rect(window));
    std::vector<window_test::Call> sizes;
    for (const window_test::Call& call : Recorder::get().calls())
      if (call.window == window && call.message == WM_SIZE) sizes.push_back(call);
    // Counted straight after the call with no pumping, so an expected WM_SIZE must have been sent
    // during the call itself.
    ASSERT_EQ(sizes.size(), c.size ? 1u : 0u);
    if (c.size) {
      EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
      EXPECT_EQ(sizes[0].lParam, *c.size);
    }
    DestroyWindow(window);
  }
}

TEST_F(GeometryTest, a_resized_window_keeps_its_pixels_where_both_sizes_overlap_and_repaints_whole) {
  for (BOOL repaint : {TRUE, FALSE}) {
    SCOPED_TRACE(repaint ? "repainting" : "not repainting");
    // Run once with repaint TRUE and once with FALSE; only the later paint count depends on it.
    HWND window = painted(WS_POPUP | WS_VISIBLE, {0, 0, 20, 20}, red);
    // Lets the red paint land before the colour changes.
    pump();
    // Later paints would be blue, so any pixel still red after the move must be an old pixel that
    // was kept.
    Painter::get().set_colour(window, blue);
    ASSERT_TRUE(MoveWindow(window, 0, 0, 40, 30, repaint));
    // 19,19 lies in both the 20 by 20 and the 40 by 30 sizes, so it keeps red; 39,29 is in the new
    // area only, which is still black.
    EXPECT_EQ(window_pixel(window, 19, 19), red);
    EXPECT_EQ(window_pixel(window, 39, 29), black);
    // The move itself does not paint; only the following pump may, once, and only when repaint was
    // asked for.
    int before = Painter::get().count(window);
    pump();
    ASSERT_EQ(Painter::get().count(window), before + (repaint ? 1 : 0));
    if (repaint) {
      // The repaint covers the whole new 40 by 30 client area, not just the strip that was added.
      EXPECT_TRUE(same(Painter::get().paints().back().area, {0, 0, 40, 30}));
      EXPECT_EQ(screen_pixel(39, 29), blue);
    }
    DestroyWindow(window);
  }
}

TEST_F(GeometryTest, a_childs_place_on_the_screen_adds_up_the_windows_it_lies_in) {
  HWND parent = painted(WS_POPUP | WS_VISIBLE, {10, 20, 110, 120}, red);
  HWND child = painted(WS_CHILD | WS_VISIBLE, {5, 6, 35, 46}, green, parent);
  HWND grandchild = painted(WS_CHILD | WS_VISIBLE, {1, 2, 4, 6}, blue, child);
  // Offsets add up: parent at 10,20, child at 5,6 inside it, grandchild at 1,2 inside that, giving
  // 16,28; with a 3 by 4 size the far corner is 19,32.
  EXPECT_TRUE(same(window_rect(grandchild), {16, 28, 19, 32})) << text(window_rect(grandchild));
  POINT point{1, 1};
  // Client point 1,1 of the grandchild is 16+1, 28+1 on the screen.
  ASSERT_TRUE(ClientToScreen(grandchild, &point));
  EXPECT_EQ(point.x, 17);
  EXPECT_EQ(point.y, 29);
  RECT client;
  ASSERT_TRUE(GetClientRect(grandchild, &client));
  EXPECT_TRUE(same(client, {0, 0, 3, 4}));

  // Cleared first so the error read afterwards can only come from GetWindowRect.
  SetLastError(0);
  EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(0x12345), &client));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(GeometryTest, a_moved_child_repaints_at_its_new_place_and_its_parent_where_it_was) {
  // WS_CLIPCHILDREN keeps the blue parent paint off the child's area.
  HWND parent = painted(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, {0, 0, 100, 100}, blue);
  HWND child = painted(WS_CHILD | WS_VISIBLE, {10, 10, 30, 30}, green, parent);
  pump();
  ASSERT_EQ(screen_pixel(15, 15), green);
  // The child moves from 10..30 to 50..70, so 15,15 must be repainted by the parent, 55,55 by the
  // child, and 75,75 stays outside the child.
  ASSERT_TRUE(MoveWindow(child, 50, 50, 20, 20, TRUE));
  pump();
  EXPECT_EQ(screen_pixel(15, 15), blue);
  EXPECT_EQ(screen_pixel(55, 55), green);
  EXPECT_EQ(screen_pixel(75, 75), blue);
}

}  // namespace
