/*
 * Tests a driver that wraps an inner display driver and presents the program's frame turned by a
 * multiple of a quarter turn into the inner driver's frame. Most tests build a Rig, which owns a
 * fake inner driver over plain memory and a log of its calls. Each own pixel is then checked at
 * the place turned() gives it in the inner frame. draw_encoded's salt shifts the x of the encoded
 * picture, so a later frame is told apart from an earlier one. Updated areas are checked as whole
 * 16-pixel tiles clipped to the inner frame, and the last test reads a real window back through
 * GDI.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/RotationDriver.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DisplayParameters;
using display::RotationDriver;
using display::TileSet;
using namespace display_test;

struct Point {
  int x;
  int y;
};

// Where own pixel (x, y) of a `width` x `height` frame shows in the inner frame.
Point turned(int turn, int x, int y, int width, int height) {
  // Each case maps own coordinates into the inner frame, with width and height those of the own
  // frame. A turn outside 1 to 3 leaves the pixel where it is.
  switch (turn) {
    case 1:
      return {height - 1 - y, x};
    case 2:
      return {width - 1 - x, height - 1 - y};
    case 3:
      return {y, width - 1 - x};
    default:
      return {x, y};
  }
}

// The three ways a present can traverse the tiles: rows first, or columns first because the
// present waits for the refresh or because the inner driver shows its memory as written.
struct Traversal {
  const char* name;
  // Passed to present; a wait-for-refresh flag here takes the columns-first path.
  unsigned flags;
  // Becomes the fake inner screen's swap capability, replacing whatever the screen list gives.
  int inner_capability;
};
constexpr Traversal traversals[] = {
    {"rows first", 0, display::SWAP_COPY},
    {"columns first, waiting", display::PRESENT_WAIT_FOR_REFRESH, display::SWAP_COPY},
    {"columns first, no swap", 0, display::SWAP_NONE},
};
constexpr TileSet tile_sets[] = {TileSet::gather, TileSet::staged};

// A rotation driver around a fake inner driver over plain memory.
struct Rig {
  // The inner driver is initialized before it is handed over, so its record() can serve as the
  // detection record. inner stays a non-owning pointer after the unique_ptr moves into the
  // RotationDriver. The result is kept in initialized, not asserted, so tests can expect a
  // failure.
  Rig(const FakeScreen& screen, int wanted, TileSet tiles = TileSet::gather) {
    auto made = std::make_unique<FakeDriver>(screen, log);
    made->initialize(nullptr, DisplayParameters{}, display::DetectionRecord{});
    inner = made.get();
    driver = std::make_unique<RotationDriver>(std::move(made), tiles);
    // The wanted value goes in the orientation field, with width and height left at zero.
    initialized = driver->initialize(nullptr, DisplayParameters{0, 0, wanted, 1}, inner->record());
  }

  // Draws the picture `salt` gives into the own frame and presents it.
  void show(int salt, unsigned flags) {
    display::Surface* frame = driver->begin_frame();
    // An ASSERT in a void function only returns from show, and the caller's test goes on.
    ASSERT_NE(frame, nullptr);
    draw_encoded(*frame, salt);
    driver->present(flags);
  }

  // Own pixels whose turned place does not hold what `expected(x, y)` gives.
  template <class Expected>
  int misplaced(Expected expected) const {
    int wrong = 0;
    const int width = driver->width(), height = driver->height();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // expected is given own coordinates while the inner pixel is read at the turned place. A
        // count of 0 therefore means the whole own frame landed turned.
        const Point at = turned(driver->turn(), x, y, width, height);
        wrong += inner->pixel(at.x, at.y) != expected(x, y);
      }
    return wrong;
  }

  // Declared before driver, so the log is built before the driver that holds the fake inner driver
  // and is destroyed after it.
  DriverLog log;
  FakeDriver* inner = nullptr;
  std::unique_ptr<RotationDriver> driver;
  bool initialized = false;
};

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RotationDriverTest, the_turn_and_the_frame_size_follow_the_inner_and_the_wanted_orientation) {
  struct Case {
    int inner_orientation;
    int wanted;
    int turn;
    int width;
    int height;
    int orientation;
  };
  // The turn is (inner - wanted) mod 4: inner 1 and wanted 3 give 2, inner 0 and wanted 1 give 3.
  // An odd turn swaps 240x320 to 320x240. A wanted value outside 0..3 (4, 9) gives turn 0 and
  // keeps the inner orientation.
  const Case cases[] = {
      {0, 0, 0, 240, 320, 0}, {0, 1, 3, 320, 240, 1}, {0, 2, 2, 240, 320, 2}, {0, 3, 1, 320, 240, 3},
      {3, 0, 3, 320, 240, 0}, {3, 2, 1, 320, 240, 2}, {1, 3, 2, 240, 320, 3}, {2, 4, 0, 240, 320, 2},
      {1, 9, 0, 240, 320, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("inner " + std::to_string(c.inner_orientation) + ", wanted " + std::to_string(c.wanted));
    Rig rig(FakeScreen{240, 320, 480, c.inner_orientation, display::SWAP_NONE}, c.wanted);
    ASSERT_TRUE(rig.initialized);
    EXPECT_EQ(rig.driver->turn(), c.turn);
    EXPECT_EQ(rig.driver->width(), c.width);
    EXPECT_EQ(rig.driver->height(), c.height);
    EXPECT_EQ(rig.driver->orientation(), c.orientation);
    EXPECT_EQ(rig.driver->pitch(), display::surface_pitch(c.width));
    // The wrapper offers SWAP_COPY even over an inner driver with SWAP_NONE.
    EXPECT_EQ(rig.driver->swap_capability(), display::SWAP_COPY);
  }

  // An inner driver of unknown orientation gives no turn to work from, so initialization fails.
  Rig unknown(FakeScreen{240, 320, 480, display::ORIENTATION_ANY, display::SWAP_COPY}, 1);
  EXPECT_FALSE(unknown.initialized);
}

TEST(RotationDriverTest, a_quarter_turn_puts_the_first_pixel_at_the_bottom_left) {
  Rig rig(FakeScreen{240, 320, 480, 0, display::SWAP_COPY}, 1);
  ASSERT_TRUE(rig.initialized);
  ASSERT_EQ(rig.driver->width(), 320);
  rig.show(0, 0);
  // Wanted 1 over inner 0 is turn 3: own (0, 0) lands at inner (0, 319) and own (319, 239) at
  // (239, 0).
  EXPECT_EQ(rig.inner->pixel(0, 319), encoded(0, 0));
  EXPECT_EQ(rig.inner->pixel(239, 0), encoded(319, 239));
}

// Sides that are whole tiles, a side that is not (edge tiles cut), neither, rows padded past
// the picture, and an inner driver that is itself turned.
TEST(RotationDriverTest, a_full_frame_lands_turned_pixel_for_pixel_in_every_traversal_and_tile_set) {
  // Fields are width, height, pitch, orientation and swap capability; the last is replaced per
  // traversal.
  const FakeScreen screens[] = {
      {240, 320, 480, 0, 0},
      {240, 318, 484, 0, 0},
      {100, 37, 204, 0, 0},
      {320, 240, 640, 3, 0},
  };
  for (const FakeScreen& screen : screens)
    for (int wanted = 0; wanted < 4; ++wanted)
      for (TileSet tiles : tile_sets)
        for (const Traversal& traversal : traversals) {
          SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + ", wanted " +
                       std::to_string(wanted) + (tiles == TileSet::gather ? ", gather, " : ", staged, ") +
                       traversal.name);
          FakeScreen inner = screen;
          inner.swap_capability = traversal.inner_capability;
          Rig rig(inner, wanted, tiles);
          ASSERT_TRUE(rig.initialized);
          rig.show(0, traversal.flags);
          EXPECT_EQ(rig.misplaced(encoded), 0);
          // Row padding past the picture must never be written.
          EXPECT_TRUE(rig.inner->margins_untouched());
        }
}

TEST(RotationDriverTest, the_inner_driver_gets_the_turned_rectangle_and_whole_tiles_around_it_are_copied) {
  struct Case {
    int inner_height;
    int wanted;
    RECT inner_rect;
    RECT copied;
  };
  // The last cases' tiles reach past a frame whose height is not whole tiles.
  const Case cases[] = {
      {320, 0, {5, 7, 20, 30}, {0, 0, 32, 32}},          {320, 3, {210, 5, 233, 20}, {208, 0, 240, 32}},
      {320, 2, {220, 290, 235, 313}, {208, 288, 240, 320}}, {320, 1, {7, 300, 30, 315}, {0, 288, 32, 320}},
      {318, 2, {220, 288, 235, 311}, {208, 288, 240, 318}}, {318, 1, {7, 298, 30, 313}, {0, 288, 32, 318}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.inner_height) + ", wanted " + std::to_string(c.wanted));
    Rig rig(FakeScreen{240, c.inner_height, 480, 0, display::SWAP_COPY}, c.wanted);
    ASSERT_TRUE(rig.initialized);
    // The own rectangle is the same in every case. inner_rect is the last rectangle the fake inner
    // driver was handed.
    rig.driver->set_update_rect(RECT{5, 7, 20, 30});
    ASSERT_FALSE(rig.log.update_rects.empty());
    EXPECT_TRUE(same(rig.log.update_rects.back(), c.inner_rect));
    EXPECT_TRUE(same(rig.driver->copy_rect(), c.copied));
  }
}

// The expected region is worked out from where the rectangle's own pixels land, not from the
// driver's turning of rectangles.
TEST(RotationDriverTest, an_update_rectangle_changes_its_whole_tiles_and_nothing_else) {
  const FakeScreen screen{240, 318, 484, 0, 0};
  for (int wanted = 0; wanted < 4; ++wanted) {
    // The inner frame has orientation 0, so an odd wanted value swaps the own width and height.
    const bool across = wanted % 2;
    const int width = across ? 318 : 240, height = across ? 240 : 318;
    // The list holds a first pixel, a last pixel, a one-column strip, an area at the right edge
    // and an empty rectangle.
    const RECT rects[] = {
        {5, 7, 20, 30},
        {0, 0, 1, 1},
        {width - 1, height - 1, width, height},
        {17, 33, 18, 200},
        {width - 20, 3, width, 40},
        {0, 0, 0, 0},
    };
    for (const RECT& rect : rects)
      for (TileSet tiles : tile_sets)
        for (const Traversal& traversal : traversals) {
          SCOPED_TRACE("wanted " + std::to_string(wanted) + ", rectangle " + std::to_string(rect.left) + "," +
                       std::to_string(rect.top) + "-" + std::to_string(rect.right) + "," + std::to_string(rect.bottom) +
                       (tiles == TileSet::gather ? ", gather, " : ", staged, ") + traversal.name);
          FakeScreen inner = screen;
          inner.swap_capability = traversal.inner_capability;
          Rig rig(inner, wanted, tiles);
          ASSERT_TRUE(rig.initialized);
          // A first full frame with salt 0 gives every pixel a known value that only the tiles
          // should lose.
          rig.show(0, traversal.flags);

          // An empty rectangle leaves the region empty, so the second frame must change nothing.
          RECT region{0, 0, 0, 0};
          if (rect.left < rect.right && rect.top < rect.bottom) {
            const int turn = rig.driver->turn();
            const Point a = turned(turn, rect.left, rect.top, width, height);
            const Point b = turned(turn, rect.right - 1, rect.bottom - 1, width, height);
            // The two opposite corners are turned, then left and top are rounded down to 16 and
            // right and bottom up past the larger corner. The result is clipped to the inner
            // frame. For wanted 0 and the last pixel (239, 317), this gives {224, 304, 240, 318}.
            region = RECT{std::min(a.x, b.x) / 16 * 16, std::min(a.y, b.y) / 16 * 16,
                          std::min((std::max(a.x, b.x) + 16) / 16 * 16, screen.width),
                          std::min((std::max(a.y, b.y) + 16) / 16 * 16, screen.height)};
          }
          rig.driver->set_update_rect(rect);
          rig.show(7, traversal.flags);
          EXPECT_EQ(rig.misplaced([&](int x, int y) {
            const Point at = turned(rig.driver->turn(), x, y, width, height);
            const bool inside =
                at.x >= region.left && at.x < region.right && at.y >= region.top && at.y < region.bottom;
            // Inside the region, the second frame's salt of 7 shows as encoded(x + 7, y).
            return encoded(inside ? x + 7 : x, y);
          }),
                    0);
          EXPECT_TRUE(rig.inner->margins_untouched());
        }
  }
}

TEST(RotationDriverTest, presenting_waits_for_the_inner_refresh_first_and_needs_a_frame_begun) {
  Rig rig(FakeScreen{240, 320, 480, 0, display::SWAP_COPY}, 2);
  ASSERT_TRUE(rig.initialized);
  rig.show(0, display::PRESENT_WAIT_FOR_REFRESH | display::PRESENT_WHOLE_FRAME);
  // The wrapper asks the inner driver to wait before its own present and passes the flags on
  // unchanged.
  EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"begin_frame", "wait_for_refresh", "present"}));
  EXPECT_EQ(rig.log.present_flags.back(), display::PRESENT_WAIT_FOR_REFRESH | display::PRESENT_WHOLE_FRAME);

  // A present without a new frame must not write into a frame the inner driver may already
  // have taken back.
  display::Surface* own = rig.driver->begin_frame();
  ASSERT_NE(own, nullptr);
  draw_encoded(*own, 5);
  // The frame begun here is presented once. The second present has no new frame, so the salt-9
  // drawing never reaches the inner frame.
  rig.driver->present(0);
  draw_encoded(*own, 9);
  rig.driver->present(0);
  EXPECT_EQ(rig.misplaced([](int x, int y) { return encoded(x + 5, y); }), 0);

  rig.log.calls.clear();
  // These four calls go straight through to the inner driver, in order.
  rig.driver->resume();
  rig.driver->suspend();
  rig.driver->repaint();
  rig.driver->wait_for_refresh();
  EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"resume", "suspend", "repaint", "wait_for_refresh"}));
}

class RotationDriverGDITest : public DisplayFixture {};

TEST_F(RotationDriverGDITest, the_window_shows_the_frame_turned_for_every_orientation_the_panel_lacks) {
  HWND window = screen_window();
  // Orientations 1 to 3 are the ones a panel of orientation 0 lacks, so each needs the rotation
  // driver.
  for (int wanted = 1; wanted < 4; ++wanted)
    for (unsigned flags : {0u, display::PRESENT_WAIT_FOR_REFRESH}) {
      SCOPED_TRACE("wanted " + std::to_string(wanted) + ", flags " + std::to_string(flags));
      DisplayParameters parameters{0, 0, wanted, 1};
      // Create writes the size, orientation and swap effect it chose back into parameters.
      auto shown = display::Display::Create(window, parameters);
      ASSERT_NE(shown, nullptr);
      const bool across = wanted % 2;
      EXPECT_EQ(parameters.width, across ? 320 : 240);
      EXPECT_EQ(parameters.height, across ? 240 : 320);
      EXPECT_EQ(parameters.orientation, wanted);
      EXPECT_EQ(parameters.swap_effect, display::SWAP_COPY);
      EXPECT_FALSE(shown->object().has_back_buffer());

      ASSERT_TRUE(shown->begin_frame());
      draw_encoded(*shown->get_back_buffer(), wanted);
      ASSERT_TRUE(shown->swap(flags));

      // With the panel at orientation 0, this matches the Rig table's (0 - wanted) mod 4.
      const int turn = (4 - wanted) % 4;
      // The expected picture is laid out in panel coordinates, 240 pixels wide.
      std::vector<std::uint16_t> expected(240 * 320);
      for (int y = 0; y < parameters.height; ++y)
        for (int x = 0; x < parameters.width; ++x) {
          const Point at = turned(turn, x, y, parameters.width, parameters.height);
          expected[static_cast<std::size_t>(at.y) * 240 + at.x] = encoded(x + wanted, y);
        }
      int wrong = 0;
      HDC dc = GetDC(window);
      for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
          const COLORREF colour = GetPixel(dc, x, y);
          // The COLORREF is packed back to 565 by keeping the top 5, 6 and 5 bits of red, green
          // and blue.
          const auto shown_pixel = static_cast<std::uint16_t>(((GetRValue(colour) >> 3) << 11) |
                                                              ((GetGValue(colour) >> 2) << 5) | (GetBValue(colour) >> 3));
          wrong += shown_pixel != expected[static_cast<std::size_t>(y) * 240 + x];
        }
      ReleaseDC(window, dc);
      EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
