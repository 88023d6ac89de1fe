/*
 * Tests the two surface kinds the display code draws into. MemorySurface owns its pixel memory and
 * accepts a padded pitch. DIBSurface is a GDI section with its own DC and does not own its pixels.
 * Each create returns null for a size it cannot hold.
 */
#include <gtest/gtest.h>

#include "display/DIBSurface.h"
#include "display/MemorySurface.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using namespace display_test;

TEST(SurfaceTest, rows_are_twice_the_width_rounded_up_to_four_bytes) {
  struct Case {
    int width;
    int pitch;
  };
  // Width 241 needs 482 bytes, rounded up to 484; width 0 gives pitch 0 and still a surface.
  const Case cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 8}, {239, 480}, {240, 480}, {241, 484}};
  for (const Case& c : cases) {
    auto surface = display::MemorySurface::create(c.width, 3);
    ASSERT_NE(surface, nullptr) << c.width;
    EXPECT_EQ(surface->pitch, c.pitch) << c.width;
    EXPECT_EQ(surface->width, c.width);
    EXPECT_EQ(surface->height, 3);
    EXPECT_TRUE(surface->owns_pixels);
  }
}

TEST(SurfaceTest, a_memory_surface_starts_black_and_holds_a_whole_picture) {
  auto surface = display::MemorySurface::create(241, 17);
  ASSERT_NE(surface, nullptr);
  for (int y = 0; y < surface->height; ++y)
    for (int x = 0; x < surface->width; ++x) ASSERT_EQ(surface->row(y)[x], 0);
  draw_encoded(*surface);
  // The last pixel of an odd-width, odd-height surface is reachable and holds its value.
  EXPECT_EQ(surface->row(16)[240], encoded(240, 16));
}

TEST(SurfaceTest, impossible_sizes_give_no_surface) {
  EXPECT_EQ(display::MemorySurface::create(-1, 10), nullptr);
  EXPECT_EQ(display::MemorySurface::create(10, -1), nullptr);
  // Ten pixels need 20 bytes, so 18 is refused while 64 is kept as given.
  EXPECT_EQ(display::MemorySurface::create(10, 10, 18), nullptr) << "a pitch shorter than a row";
  auto padded = display::MemorySurface::create(10, 10, 64);
  ASSERT_NE(padded, nullptr);
  EXPECT_EQ(padded->pitch, 64);
}

class DIBSurfaceTest : public DisplayFixture {};

// What is written into the surface's pixels is what GDI copies out of its DC, colour for
// colour: the section really is top-down 565.
TEST_F(DIBSurfaceTest, pixels_written_are_what_its_dc_holds) {
  // Width 7 needs 14 bytes, padded to 16, so GDI has to step over the padding for each row to
  // match.
  for (int width : {240, 7}) {
    SCOPED_TRACE(width);
    auto surface = display::DIBSurface::create(width, 5);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->pitch, display::surface_pitch(width));
    EXPECT_FALSE(surface->owns_pixels);
    draw_encoded(*surface);
    int wrong = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < width; ++x) {
        COLORREF colour = GetPixel(surface->dc(), x, y);
        std::uint16_t back = static_cast<std::uint16_t>(((GetRValue(colour) >> 3) << 11) |
                                                        ((GetGValue(colour) >> 2) << 5) | (GetBValue(colour) >> 3));
        wrong += back != encoded(x, y);
      }
    EXPECT_EQ(wrong, 0);
  }
  // Unlike MemorySurface, width 0 gives no DIB surface.
  EXPECT_EQ(display::DIBSurface::create(0, 5), nullptr);
  EXPECT_EQ(display::DIBSurface::create(5, -1), nullptr);
}

}  // namespace
