/*
 * Checks the VGA driver against preset devices. GDI detection fills a record, then VGA detection
 * rewrites its frame layout from the raw frame-buffer escape, and a driver initialised from that
 * record must put every drawn pixel where the panel memory expects it. Each table row gives a
 * preset, extra keys, the panel walk handed to panel_mismatches and the surface shape the driver
 * must report. A refused escape must leave GDI's record as it was, and a frame that cannot be
 * initialised must leave driver choice with the GDI driver.
 */
#include <gtest/gtest.h>

#include "base/DeviceMemory.h"
#include "display/DriverSource.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/vga/DriverVGA.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DetectionRecord;
using display::DisplayParameters;
using display::DriverVGA;
using namespace display_test;


// The raw frame-buffer presets, and the vga one with its frame reported upside down (its
// pixel (0, 0) at the last pixel of the memory).
struct Frame {
  const char* preset;
  const char* keys;
  // Offset of surface pixel (0, 0) in the panel memory; for the reversed row, 614398 is the last
  // 2-byte pixel of 640 rows of 960 bytes (614400 - 2).
  std::int64_t first;
  // Byte steps handed to panel_mismatches for one pixel along x and along y; in the reversed row,
  // pixel (479, 639) lands at 614398 - 2·479 - 960·639 = 0, the first byte.
  int x_step;
  int y_step;
  int width;
  int height;
  // Bytes per row: with 16-bit pixels it is twice the width, 480 × 2 = 960 and 320 × 2 = 640.
  int pitch;
  int orientation;
};
constexpr Frame frames[] = {
    {"display-vga", "", 0, 2, 960, 480, 640, 960, 0},
    // This model's frame counts as turned a quarter clockwise, as its panel scans it.
    {"display-vga-model8", "", 152960, -640, 2, 320, 240, 640, display::ORIENTATION_ROTATE90CW},
    {"display-vga", "rawframebuffer = 1 16 0x0A095FFE -2 -960 480 640\npanel = frame 614398 -2 -960\n", 614398, -2,
     -960, 480, 640, 960, 2},
};

class VGADriverTest : public PresetFixture {
 protected:
  // GDI detection runs first and fills the record, and VGA detection only then refines it; either
  // one failing gives no record at all.
  std::optional<DetectionRecord> detect() {
    DetectionRecord record;
    if (!display::GDIDriver::Detect(record) || !DriverVGA::Detect(record)) return std::nullopt;
    return record;
  }
};

TEST_F(VGADriverTest, detection_lays_the_frame_out_from_the_escape_starting_at_its_first_byte) {
  for (const Frame& frame : frames) {
    SCOPED_TRACE(std::string(frame.preset) + " " + frame.keys);
    use(frame.preset, frame.keys);
    std::optional<DetectionRecord> record = detect();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->width, frame.width);
    EXPECT_EQ(record->height, frame.height);
    EXPECT_EQ(record->pitch, frame.pitch);
    EXPECT_EQ(record->orientation, frame.orientation);
    // Every row, the reversed one included, must come out as 16-bit pixels with no swapping at the
    // same frame address.
    EXPECT_EQ(record->bits_per_pixel, 16);
    EXPECT_EQ(record->swap_capability, display::SWAP_NONE);
    EXPECT_EQ(record->frame_address, 0x0A000000u);
  }
}

TEST_F(VGADriverTest, a_presented_frame_is_what_the_panel_shows) {
  for (const Frame& frame : frames) {
    SCOPED_TRACE(std::string(frame.preset) + " " + frame.keys);
    use(frame.preset, frame.keys);
    std::optional<DetectionRecord> record = detect();
    ASSERT_TRUE(record);
    DriverVGA driver;
    // Initialisation from the detected record must succeed before begin_frame can hand out a
    // surface of the detected shape.
    ASSERT_TRUE(driver.initialize(full_screen_window(), DisplayParameters{}, *record));
    display::Surface* surface = driver.begin_frame();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, frame.width);
    EXPECT_EQ(surface->height, frame.height);
    EXPECT_EQ(surface->pitch, frame.pitch);
    draw_encoded(*surface);
    // The update rectangle covers the whole surface, so present copies every pixel before the
    // panel is compared.
    driver.set_update_rect(RECT{0, 0, frame.width, frame.height});
    driver.present(0);
    EXPECT_EQ(panel_mismatches(frame.first, frame.x_step, frame.y_step, frame.pitch), 0);
  }
}

TEST_F(VGADriverTest, only_a_565_frame_of_the_whole_screen_is_taken) {
  const struct {
    const char* keys;
    bool detected;
  } cases[] = {
      {"rawframebuffer = 1 16 0x0A000000 2 960 480 640\n", true},
      {"rawframebuffer = 5 16 0x0A000000 2 960 480 640\n", true},  // other format bits do not matter
      {"rawframebuffer = 2 16 0x0A000000 2 960 480 640\n", false},
      {"rawframebuffer = 0 16 0x0A000000 2 960 480 640\n", false},
      {"rawframebuffer = 3 16 0x0A000000 2 960 480 640\n", false},
      {"rawframebuffer = 1 16 0x0A000000 2 960 0 640\n", false},
      {"rawframebuffer = 1 16 0x0A000000 2 960 240 320\n", false},  // a corner of the screen
      {"rawframebuffer = 1 16 0x0A000000 2 1280 640 480\n", true},  // the same pixels, the other way round
      {"rawframebuffer =\n", false},                                // the escape is not served
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    use("display-vga", c.keys);
    DetectionRecord record;
    ASSERT_TRUE(display::GDIDriver::Detect(record));
    // Snapshot of GDI's layout, so that a refused escape can be shown to leave every layout field
    // as GDI wrote it.
    const DetectionRecord before = record;
    ASSERT_EQ(DriverVGA::Detect(record), c.detected);
    // An accepted escape is allowed to change the layout; only refusals are checked further.
    if (c.detected) continue;
    EXPECT_EQ(record.width, before.width);
    EXPECT_EQ(record.height, before.height);
    EXPECT_EQ(record.pitch, before.pitch);
    EXPECT_EQ(record.orientation, before.orientation);
    EXPECT_EQ(record.frame_address, before.frame_address);
  }
}

TEST_F(VGADriverTest, a_frame_with_no_memory_behind_it_fails_initialising_and_the_choice_goes_on) {
  use("display-vga", "rawframebuffer = 1 16 0x0D000000 2 960 480 640\n");
  std::optional<DetectionRecord> record = detect();
  ASSERT_TRUE(record);
  // Both drivers are offered. The escape names an address with no memory behind it, and the chosen
  // driver must be the GDI one.
  const int types[] = {display::DRIVER_GDI, display::DRIVER_VGA};
  // Builds the driver for a type number; any type but the VGA one gets a GDI driver.
  auto make = [](int type) -> std::unique_ptr<display::VideoDriver> {
    if (type == display::DRIVER_VGA) return std::make_unique<DriverVGA>();
    return std::make_unique<display::GDIDriver>();
  };
  std::unique_ptr<display::VideoDriver> chosen =
      display::choose_driver(full_screen_window(), DisplayParameters{}, *record, types, make);
  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(dynamic_cast<display::GDIDriver*>(chosen.get()), nullptr);
}

}  // namespace
