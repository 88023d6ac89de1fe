/*
 * Tests DriverDirect against the direct presets; it draws into a frame at a fixed device address.
 * GDIDriver::Detect fills a DetectionRecord first, and DriverDirect::Detect adds the frame to it.
 * initialize then opens the driver on a full-screen window, and show draws an encoded picture,
 * sets the update rectangle and presents it. The panel's image is compared with the picture pixel
 * by pixel, and the calls logged for gxdma.dll show whether and how the DMA copy ran. Each case
 * starts with use_with_window, so it gets a fresh device and a window on it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/DeviceMemory.h"
#include "display/DriverSource.h"
#include "display/drivers/direct/DriverDirect.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DetectionRecord;
using display::DisplayParameters;
using display::DriverDirect;
using namespace display_test;

// Calls made into gxdma.dll on the current device, in order.
std::vector<std::string> dma_calls() { return platform::device::library_calls("gxdma.dll"); }

// Counts the calls whose text begins with DmaDRAMtoVRAM; rfind at position 0 matches only that
// prefix.
int copies(const std::vector<std::string>& calls) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.rfind("DmaDRAMtoVRAM", 0) == 0; }));
}

// Panel pixels that differ from encoded(x + salt(x, y), y).
template <class Salt>
int panel_mismatches(Salt salt) {
  int width = 0, height = 0;
  std::vector<std::uint16_t> shown = panel_565(&width, &height);
  // -1 keeps a missing panel image from passing as zero mismatches.
  if (shown.empty()) return -1;
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      wrong += shown[static_cast<std::size_t>(y) * width + x] != encoded(x + salt(x, y), y);
  return wrong;
}

// Keeps one window for the current device and adds helpers that detect, open and feed a
// DriverDirect.
class DirectDriverTest : public PresetFixture {
 protected:
  // The window of the device before is closed first: each device shows its own.
  void use_with_window(const std::string& preset, const std::string& keys = {}) {
    if (window_) DestroyWindow(window_);
    // Draining lets the old window's pending messages finish before the device under it is
    // replaced.
    window_test::drain_queue();
    use(preset, keys);
    window_ = full_screen_window();
  }

  std::optional<DetectionRecord> detect() {
    DetectionRecord record;
    // DriverDirect::Detect builds on the record GDIDriver::Detect filled; if either fails, the
    // result is nullopt.
    if (!display::GDIDriver::Detect(record) || !DriverDirect::Detect(record)) return std::nullopt;
    return record;
  }

  std::unique_ptr<DriverDirect> open_driver() {
    std::optional<DetectionRecord> record = detect();
    if (!record) return nullptr;
    auto driver = std::make_unique<DriverDirect>();
    // A detection failure and a refused initialize both give null, so callers need only check for
    // non-null.
    if (!driver->initialize(window_, DisplayParameters{}, *record)) return nullptr;
    return driver;
  }

  // Draws the picture `salt` gives into a frame and presents the rectangle of it.
  void show(DriverDirect& driver, int salt, const RECT& rect) {
    display::Surface* frame = driver.begin_frame();
    ASSERT_NE(frame, nullptr);
    draw_encoded(*frame, salt);
    driver.set_update_rect(rect);
    driver.present(0);
  }

  // Replaced by every use_with_window; close_windows in the fixture also destroys it with the
  // preset's windows.
  HWND window_ = nullptr;
};

// Rows give the expected sides, pitch and orientation. The frame address 0x0A000000 and 16 bits
// per pixel are expected in every case.
TEST_F(DirectDriverTest, detection_takes_the_frame_from_the_escape) {
  const struct {
    const char* preset;
    const char* keys;
    int width;
    int height;
    int pitch;
    int orientation;
  } cases[] = {
      {"display-direct-dma", "", 240, 320, 480, 0},
      {"display-direct-nodma", "", 240, 320, 480, 0},
      // A landscape frame is reported by its portrait sides.
      {"display-direct-nodma", "gxinfo = 0x0A000000 640 240 320 16 0xA8\n", 320, 240, 640, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.keys);
    use_with_window(c.preset, c.keys);
    std::optional<DetectionRecord> record = detect();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->width, c.width);
    EXPECT_EQ(record->height, c.height);
    EXPECT_EQ(record->pitch, c.pitch);
    EXPECT_EQ(record->orientation, c.orientation);
    EXPECT_EQ(record->bits_per_pixel, 16);
    EXPECT_EQ(record->frame_address, 0x0A000000u);
  }

  // A screen without the escape: the record stays as it was.
  use_with_window("display-gapi-vram");
  // Here Detect must fail and leave the GDI fields untouched: no frame address, ORIENTATION_ANY
  // and a pitch of 0.
  DetectionRecord record;
  ASSERT_TRUE(display::GDIDriver::Detect(record));
  EXPECT_FALSE(DriverDirect::Detect(record));
  EXPECT_EQ(record.frame_address, 0u);
  EXPECT_EQ(record.orientation, display::ORIENTATION_ANY);
  EXPECT_EQ(record.pitch, 0);
}

// DMA is expected only on the dma preset with its copy function present and an oem_info other than
// Compale P6C or Typhoon. A missing IsDMAReady does not turn it off.
TEST_F(DirectDriverTest, dma_is_used_only_where_the_engine_can_copy) {
  const struct {
    const char* preset;
    const char* keys;
    bool dma;
  } cases[] = {
      {"display-direct-dma", "", true},
      {"display-direct-nodma", "", false},
      {"display-direct-dma", "omit = DmaDRAMtoVRAM\n", false},
      {"display-direct-dma", "oem_info = Compale P6C\n", false},
      {"display-direct-dma", "oem_info = Typhoon\n", false},
      // The readiness question has a fallback; the copy has none.
      {"display-direct-dma", "omit = IsDMAReady\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.keys);
    use_with_window(c.preset, c.keys);
    std::unique_ptr<DriverDirect> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->uses_dma(), c.dma);
    // The reported swap capability follows DMA: SWAP_COPY with it, SWAP_NONE without.
    EXPECT_EQ(driver->swap_capability(), c.dma ? display::SWAP_COPY : display::SWAP_NONE);
    show(*driver, 0, RECT{0, 0, 240, 320});
    // One whole-frame present makes one DMA copy when DMA is on, and none otherwise.
    EXPECT_EQ(copies(dma_calls()), c.dma ? 1 : 0);
  }
}

TEST_F(DirectDriverTest, a_presented_frame_is_what_the_panel_shows) {
  for (const char* preset : {"display-direct-dma", "display-direct-nodma"}) {
    SCOPED_TRACE(preset);
    use_with_window(preset);
    std::unique_ptr<DriverDirect> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    // On both presets the frame handed out is the device memory at the detected address itself,
    // with its 480-byte pitch.
    EXPECT_EQ(frame->pixels, os::device_ptr(0x0A000000, 2));
    EXPECT_EQ(frame->pitch, 480);
    draw_encoded(*frame);
    driver->set_update_rect(RECT{0, 0, 240, 320});
    driver->present(0);
    EXPECT_EQ(panel_mismatches([](int, int) { return 0; }), 0);
  }
}

// Copies are logged as (x, y, width, height). Left is rounded down to a multiple of four and the
// width is rounded up from there. For {6, 10, 21, 15}: left 6 & ~3 = 4, width (21 - 4 + 3) & ~3 =
// 20, height 15 - 10 = 5. A one-pixel rectangle at x 3 becomes 0 with width 4.
TEST_F(DirectDriverTest, the_dma_copy_covers_the_update_rectangle_in_whole_groups_of_four_pixels) {
  const struct {
    RECT rect;
    const char* copy;
  } cases[] = {
      {{6, 10, 21, 15}, "DmaDRAMtoVRAM(4, 10, 20, 5)"},
      {{0, 0, 240, 320}, "DmaDRAMtoVRAM(0, 0, 240, 320)"},
      {{3, 5, 4, 6}, "DmaDRAMtoVRAM(0, 5, 4, 1)"},
      {{8, 0, 12, 1}, "DmaDRAMtoVRAM(8, 0, 4, 1)"},
      {{235, 300, 240, 320}, "DmaDRAMtoVRAM(232, 300, 8, 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    use_with_window("display-direct-dma");
    std::unique_ptr<DriverDirect> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    // The first present puts salt 0 everywhere, so after the salt-7 present only copied pixels
    // differ from it.
    show(*driver, 0, RECT{0, 0, 240, 320});
    show(*driver, 7, c.rect);
    ASSERT_FALSE(dma_calls().empty());
    EXPECT_EQ(dma_calls().back(), c.copy);
    // Every pixel asked for is new on the panel; outside the widened columns nothing changed.
    const RECT& r = c.rect;
    // Same widening as the expected call. For {235, 300, 240, 320}: left 235 & ~3 = 232, right 232
    // + ((240 - 232 + 3) & ~3) = 240.
    const LONG left = r.left & ~3, right = left + ((r.right - left + 3) & ~3);
    EXPECT_EQ(
        panel_mismatches([&](int x, int y) { return x >= left && x < right && y >= r.top && y < r.bottom ? 7 : 0; }),
        0);
  }
}

TEST_F(DirectDriverTest, a_frame_begins_only_when_the_engine_is_ready) {
  // The engine reports not ready twice and then ready. begin_frame keeps asking and yields after
  // each no, which gives three questions and two yields.
  use_with_window("display-direct-dma", "gxdma.ready = 0 0 1\n");
  std::unique_ptr<DriverDirect> driver = open_driver();
  ASSERT_NE(driver, nullptr);
  const std::uint64_t yields = platform::device::yield_count();
  EXPECT_NE(driver->begin_frame(), nullptr);
  EXPECT_EQ(platform::device::yield_count() - yields, 2u);
  const std::vector<std::string> calls = dma_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "IsDMAReady()"), 3);
}

TEST_F(DirectDriverTest, an_engine_that_never_becomes_ready_holds_the_frame_back_only_for_a_while) {
  // Milliseconds 5, 5, 60, 104, 105: the wait gives up at 100 ms after its start.
  use_with_window("display-direct-dma",
                  "gxdma.ready = 0\ncounter_frequency = 1000\ncounter_readings = 5 5 60 104 105\n");
  std::unique_ptr<DriverDirect> driver = open_driver();
  ASSERT_NE(driver, nullptr);
  const std::uint64_t yields = platform::device::yield_count();
  EXPECT_NE(driver->begin_frame(), nullptr);
  // The wait ends after three yields without the engine ever being ready, and begin_frame still
  // returns the frame.
  EXPECT_EQ(platform::device::yield_count() - yields, 3u);
}

// Three ways initialize must refuse: a destroyed window, a zero frame address, and an address with
// no memory behind it.
TEST_F(DirectDriverTest, initialising_needs_a_window_and_a_frame_that_is_there) {
  use_with_window("display-direct-nodma");
  std::optional<DetectionRecord> record = detect();
  ASSERT_TRUE(record);

  HWND gone = full_screen_window();
  ASSERT_TRUE(DestroyWindow(gone));
  DriverDirect without_window;
  EXPECT_FALSE(without_window.initialize(gone, DisplayParameters{}, *record));

  DetectionRecord unknown = *record;
  unknown.frame_address = 0;
  DriverDirect without_frame;
  EXPECT_FALSE(without_frame.initialize(window_, DisplayParameters{}, unknown));

  // Memory that is not there faults while initialising, which the choice counts as a failure.
  DetectionRecord nowhere = *record;
  nowhere.frame_address = 0x0D000000;
  // choose_driver builds each listed driver through the factory and initializes it; the fault in
  // initialize makes it return null.
  const int direct[] = {display::DRIVER_DIRECT};
  EXPECT_EQ(display::choose_driver(
                window_, DisplayParameters{}, nowhere, direct,
                [](int) -> std::unique_ptr<display::VideoDriver> { return std::make_unique<DriverDirect>(); }),
            nullptr);
}

}  // namespace
