/*
 * Exercises the GDI driver, which draws the frame into the window through its DC, both directly
 * and through Display::Create. The fixture reads the window back pixel by pixel and compares it
 * with the encoded test picture. The tests cover detection of size and depth, the default display
 * settings, full and partial presents, a destroyed window, the frame geometry set at initialise,
 * and which driver types CreateDriver makes.
 */
#include <gtest/gtest.h>

#include "display/drivers/gdi/GDIDriver.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DisplayParameters;
using namespace display_test;

class GDIDriverTest : public DisplayFixture {
 protected:
  // The window's pixels as its DC reads them, back in 565.
  std::vector<std::uint16_t> window_pixels(HWND window, int width, int height) {
    std::vector<std::uint16_t> pixels;
    HDC dc = GetDC(window);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        COLORREF colour = GetPixel(dc, x, y);
        // GetPixel returns 8-bit channels, and dropping their low bits rebuilds 565. For example,
        // red 0xF8, green 0xFC and blue 0xF8 give 31 << 11 | 63 << 5 | 31 = 0xFFFF.
        pixels.push_back(static_cast<std::uint16_t>(((GetRValue(colour) >> 3) << 11) | ((GetGValue(colour) >> 2) << 5) |
                                                    (GetBValue(colour) >> 3)));
      }
    ReleaseDC(window, dc);
    return pixels;
  }

  // Counts the pixels that differ from the picture `expected(x, y)` gives.
  template <class Expected>
  int differences(HWND window, int width, int height, Expected expected) {
    std::vector<std::uint16_t> shown = window_pixels(window, width, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) wrong += shown[static_cast<std::size_t>(y) * width + x] != expected(x, y);
    return wrong;
  }
};

TEST_F(GDIDriverTest, detection_reads_the_screen_size_and_depth) {
  display::DetectionRecord record;
  ASSERT_TRUE(display::GDIDriver::Detect(record));
  EXPECT_EQ(record.width, 240);
  EXPECT_EQ(record.height, 320);
  EXPECT_EQ(record.bits_per_pixel, 16);
  // GDI detection finds no frame address, so it reports 0.
  EXPECT_EQ(record.frame_address, 0u);
}

TEST_F(GDIDriverTest, the_default_display_is_the_panel_in_its_own_orientation_without_a_back_buffer) {
  DisplayParameters parameters{0, 0, 4, 0};
  auto shown = display::Display::Create(screen_window(), parameters);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(parameters.width, 240);
  EXPECT_EQ(parameters.height, 320);
  EXPECT_EQ(parameters.orientation, 0);
  EXPECT_EQ(parameters.swap_effect, display::SWAP_COPY);
  EXPECT_FALSE(shown->object().has_back_buffer());
  // GDI is the only driver detected under this fixture.
  ASSERT_EQ(display::VideoDetect::get().driver_count(), 1);
  EXPECT_EQ(display::VideoDetect::get().driver(0), display::DRIVER_GDI);
}

TEST_F(GDIDriverTest, a_swapped_frame_is_what_the_window_shows_pixel_for_pixel) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 1};
  auto shown = display::Display::Create(window, parameters);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->begin_frame());
  display::Surface* frame = shown->get_back_buffer();
  ASSERT_NE(frame, nullptr);
  // 240 pixels * 2 bytes per pixel = 480.
  EXPECT_EQ(frame->pitch, 480);
  draw_encoded(*frame);
  ASSERT_TRUE(shown->swap(0));
  EXPECT_EQ(differences(window, 240, 320, encoded), 0);
}

TEST_F(GDIDriverTest, only_the_update_rectangle_given_reaches_the_window) {
  HWND window = screen_window();
  DisplayParameters parameters{0, 0, 4, 2};
  auto shown = display::Display::Create(window, parameters);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->begin_frame());
  draw_encoded(*shown->get_back_buffer());
  ASSERT_TRUE(shown->swap(0));

  // Odd left and top edges distinguish the rectangle as given from an evened one.
  const RECT rect{3, 5, 101, 77};
  shown->set_update_rect(rect);
  ASSERT_TRUE(shown->begin_frame());
  draw_encoded(*shown->get_back_buffer(), 7);
  ASSERT_TRUE(shown->swap(0));
  // The driver copies the rectangle as given, not the even one the display keeps.
  EXPECT_EQ(differences(window, 240, 320,
                        [&](int x, int y) {
                          bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                          return encoded(inside ? x + 7 : x, y);
                        }),
            0);
}

TEST_F(GDIDriverTest, presenting_to_a_destroyed_window_draws_nothing_and_does_not_fail) {
  HWND window = screen_window();
  display::DetectionRecord record;
  ASSERT_TRUE(display::GDIDriver::Detect(record));
  display::GDIDriver driver;
  ASSERT_TRUE(driver.initialize(window, DisplayParameters{}, record));
  display::Surface* frame = driver.begin_frame();
  ASSERT_NE(frame, nullptr);
  draw_encoded(*frame);
  ASSERT_TRUE(DestroyWindow(window));
  // Presenting to the destroyed window draws nothing. The next begin_frame returns the same
  // surface.
  driver.present(0);
  EXPECT_EQ(driver.begin_frame(), frame);
}

TEST_F(GDIDriverTest, initialising_states_the_frame_the_driver_gives) {
  display::DetectionRecord record;
  record.width = 176;
  record.height = 220;
  record.bits_per_pixel = 12;
  record.orientation = 3;
  display::GDIDriver driver;
  ASSERT_TRUE(driver.initialize(screen_window(), DisplayParameters{}, record));
  EXPECT_EQ(driver.width(), 176);
  EXPECT_EQ(driver.height(), 220);
  // The pitch follows the width at 16 bits, 176 * 2 = 352, although the record gave 12 bits. The
  // driver's own record is raised to 16 bits and its orientation reset to 0.
  EXPECT_EQ(driver.pitch(), 352);
  EXPECT_EQ(driver.orientation(), 0);
  EXPECT_EQ(driver.swap_capability(), display::SWAP_COPY);
  EXPECT_EQ(driver.record().bits_per_pixel, 16);

  display::GDIDriver empty;
  // A default record has no size, so initialise fails.
  EXPECT_FALSE(empty.initialize(screen_window(), DisplayParameters{}, display::DetectionRecord{}));
}

TEST_F(GDIDriverTest, driver_types_without_a_driver_make_none) {
  // Among these types, only DRIVER_GDI makes a driver.
  for (int type : {0, 2, 10, -1}) EXPECT_EQ(display::CreateDriver(type), nullptr) << type;
  EXPECT_NE(display::CreateDriver(display::DRIVER_GDI), nullptr);
}

}  // namespace
