/*
 * Runs the GAPI driver against device presets that lay the library's frame out in each
 * orientation, in screen memory or in ordinary memory. Each test reads back the gx.dll call log
 * and the panel contents. use_with_window switches the preset and replaces the full-screen window.
 * Detection runs GDIDriver::Detect and then GAPI::Detect, and a GAPI driver is initialised from
 * the resulting record. The Layout table ties each preset to the record detection must produce and
 * to the steps used to check the panel after a present. Other tests cover the viewport set for an
 * update rectangle, models with a fixed frame address, failed detection, and which driver holds
 * the open screen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/DeviceMemory.h"
#include "display/drivers/gapi/GAPI.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/tests/DisplayTestSupport.h"

namespace {

using display::DetectionRecord;
using display::DisplayParameters;
using display::GAPI;
using namespace display_test;

// Returns a copy of the log, so calls made after this read need another read.
std::vector<std::string> gx_calls() { return platform::device::library_calls("gx.dll"); }

int count_of(const std::vector<std::string>& calls, const std::string& call) {
  // Counts exact matches only, so the argument text must match too, e.g. "GXCloseDisplay()".
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}


// The game display presets: the library's pixel steps and where its pixel (0, 0) lies in the
// frame's memory, and the frame as the memory lays it out.
struct Layout {
  const char* preset;
  int x_step;
  int y_step;
  // Byte offset of pixel (0, 0) within the frame. For turned-1, 638 = pitch 640 - 2 because y
  // steps by -2. For turned-2, 153598 = 480 * 320 - 2. For turned-3, 152960 = 640 * 239, the start
  // of the last row.
  std::int64_t first;
  int width;
  int height;
  // Bytes per row at 2 bytes per 16-bit pixel: 240 * 2 = 480 and 320 * 2 = 640.
  int pitch;
  int orientation;
  int swap_capability;
};
// Only the dram preset reports SWAP_COPY. Every other row keeps its frame in screen memory and
// reports SWAP_NONE.
constexpr Layout layouts[] = {
    {"display-gapi-dram", 2, 480, 0, 240, 320, 480, 0, display::SWAP_COPY},
    {"display-gapi-vram", 2, 480, 0, 240, 320, 480, 0, display::SWAP_NONE},
    {"display-gapi-turned-0", 2, 480, 0, 240, 320, 480, 0, display::SWAP_NONE},
    {"display-gapi-turned-1", 640, -2, 638, 320, 240, 640, 1, display::SWAP_NONE},
    {"display-gapi-turned-2", -2, -480, 153598, 240, 320, 480, 2, display::SWAP_NONE},
    {"display-gapi-upside-down", -2, -480, 153598, 240, 320, 480, 2, display::SWAP_NONE},
    {"display-gapi-turned-3", -640, 2, 152960, 320, 240, 640, 3, display::SWAP_NONE},
};

// Every frame of these presets starts at the first byte of the memory mapped here.
constexpr std::uint32_t frame_start = 0x0A000000;

class GAPIDriverTest : public PresetFixture {
 protected:
  // What detection knows once the screen and then the library were asked.
  std::optional<DetectionRecord> detect() {
    DetectionRecord record;
    // GDI detection must run first: it fills the screen size and depth that GAPI::Detect then
    // completes. If either step fails, there is no record.
    if (!display::GDIDriver::Detect(record) || !GAPI::Detect(record, window_)) return std::nullopt;
    return record;
  }

  // A driver initialised from what detection found.
  std::unique_ptr<GAPI> open_driver() {
    std::optional<DetectionRecord> record = detect();
    if (!record) return nullptr;
    auto driver = std::make_unique<GAPI>();
    // initialize can still fail after a successful detection, for instance while another driver
    // holds the screen. The caller then gets nullptr.
    if (!driver->initialize(window_, DisplayParameters{}, *record)) return nullptr;
    return driver;
  }

  // The window of the device before is closed first: each device shows its own.
  void use_with_window(const std::string& preset, const std::string& keys = {}) {
    if (window_) DestroyWindow(window_);
    // Draining the queue lets the old window's messages be handled before the next preset and
    // window are set up.
    window_test::drain_queue();
    use(preset, keys);
    window_ = full_screen_window();
  }

  // The handle persists across use_with_window calls, so each new preset replaces the previous
  // window. Detection and initialise both receive this handle.
  HWND window_ = nullptr;
};

TEST_F(GAPIDriverTest, detection_lays_the_frame_out_from_the_library_steps_starting_at_its_first_byte) {
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.preset);
    use_with_window(layout.preset);
    std::optional<DetectionRecord> record = detect();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->width, layout.width);
    EXPECT_EQ(record->height, layout.height);
    EXPECT_EQ(record->pitch, layout.pitch);
    EXPECT_EQ(record->orientation, layout.orientation);
    EXPECT_EQ(record->swap_capability, layout.swap_capability);
    EXPECT_EQ(record->bits_per_pixel, 16);
    // Every preset reports the same mapped start, including turned layouts whose pixel (0, 0) lies
    // deep inside the frame, e.g. 153598 bytes in for turned-2.
    EXPECT_EQ(record->frame_address, frame_start);
    // The screen is left closed for the driver to open.
    ASSERT_FALSE(gx_calls().empty());
    EXPECT_EQ(gx_calls().back(), "GXCloseDisplay()");
  }
}

TEST_F(GAPIDriverTest, a_presented_frame_is_what_the_panel_shows_in_every_layout) {
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.preset);
    use_with_window(layout.preset);
    std::unique_ptr<GAPI> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, layout.width);
    EXPECT_EQ(frame->height, layout.height);
    EXPECT_EQ(frame->pitch, layout.pitch);
    // Even on the dram preset, the surface given to the program is addressed at the mapped frame
    // start.
    EXPECT_EQ(frame->pixels, os::device_ptr(frame_start, 2));
    draw_encoded(*frame);
    // A full-frame update rectangle, so the whole picture must reach the panel.
    driver->set_update_rect(RECT{0, 0, layout.width, layout.height});
    driver->present(0);
    // The panel is read back through this layout's first byte and steps. A turned panel therefore
    // matches only if the picture was written in the library's own orientation.
    EXPECT_EQ(panel_mismatches(layout.first, layout.x_step, layout.y_step, layout.pitch), 0);
  }
}

// The library's screen through a display that asks for the panel's upright orientation.
class GAPISource final : public display::DriverSource {
 public:
  // Performs the same detect-then-initialise sequence as open_driver, but with the caller's
  // parameters, and returns nullptr on any failure.
  std::unique_ptr<display::VideoDriver> initialize_driver(HWND window, const DisplayParameters& parameters) override {
    DetectionRecord record;
    if (!display::GDIDriver::Detect(record) || !GAPI::Detect(record, window)) return nullptr;
    auto driver = std::make_unique<GAPI>();
    if (!driver->initialize(window, parameters, record)) return nullptr;
    return driver;
  }
};

TEST_F(GAPIDriverTest, a_display_asking_for_the_upright_picture_shows_it_on_every_layout) {
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.preset);
    use_with_window(layout.preset);
    GAPISource source;
    // Create writes the size it chose back into parameters, which the test checks just below.
    DisplayParameters parameters{0, 0, 0, display::SWAP_DISCARD};
    display::Display::Options options;
    options.source = &source;
    auto shown = display::Display::Create(window_, parameters, options);
    ASSERT_NE(shown, nullptr);
    // The size is 240 x 320 on every preset, including turned-1 and turned-3 whose frame is 320 x
    // 240. The display therefore turns the picture itself.
    EXPECT_EQ(parameters.width, 240);
    EXPECT_EQ(parameters.height, 320);
    ASSERT_TRUE(shown->begin_frame());
    draw_encoded(*shown->get_back_buffer());
    ASSERT_TRUE(shown->swap(0));
    // Upright, the panel's pixel (x, y) is the program's.
    EXPECT_EQ(panel_mismatches(0, 2, 480, 480), 0);
  }
}

TEST_F(GAPIDriverTest, the_viewport_is_the_update_rectangle_in_the_library_rows_of_each_layout) {
  // Left 10, top 20, right 50, bottom 90. Turned-0 takes rows 20 onward, 90 - 20 = 70 of them.
  // Turned-1 counts from 320 - 50 = 270 over 40 columns. Turned-2 counts from 320 - 90 = 230 over
  // 70 rows. Turned-3 counts from 10 over 40.
  const RECT rect{10, 20, 50, 90};
  const struct {
    const char* preset;
    const char* viewport;
  } cases[] = {
      {"display-gapi-turned-0", "GXSetViewport(20, 70, 0, 0)"},   // rows top..bottom
      {"display-gapi-turned-1", "GXSetViewport(270, 40, 0, 0)"},  // from the right edge of the 320 columns
      {"display-gapi-turned-2", "GXSetViewport(230, 70, 0, 0)"},  // from the bottom of the 320 rows
      {"display-gapi-turned-3", "GXSetViewport(10, 40, 0, 0)"},   // columns left..right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    // The gx.dram = yes key puts the frame in ordinary memory on each turned preset, which is the
    // case where a viewport is set. The ASSERT confirms SWAP_COPY.
    use_with_window(c.preset, "gx.dram = yes\n");
    std::unique_ptr<GAPI> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    ASSERT_EQ(driver->swap_capability(), display::SWAP_COPY);
    driver->set_update_rect(rect);
    ASSERT_FALSE(gx_calls().empty());
    // set_update_rect sends the viewport immediately, before any present.
    EXPECT_EQ(gx_calls().back(), c.viewport);
  }

  // A frame that is the screen memory has no viewport to set.
  use_with_window("display-gapi-vram");
  std::unique_ptr<GAPI> driver = open_driver();
  ASSERT_NE(driver, nullptr);
  driver->set_update_rect(rect);
  // rfind at position 0 matches only a prefix, so a GXSetViewport call with any arguments fails
  // the test.
  for (const std::string& call : gx_calls()) EXPECT_EQ(call.rfind("GXSetViewport", 0), std::string::npos) << call;
}

TEST_F(GAPIDriverTest, with_a_frame_in_ordinary_memory_only_the_update_rows_reach_the_panel) {
  use_with_window("display-gapi-dram");
  std::unique_ptr<GAPI> driver = open_driver();
  ASSERT_NE(driver, nullptr);
  display::Surface* frame = driver->begin_frame();
  ASSERT_NE(frame, nullptr);
  draw_encoded(*frame);
  driver->set_update_rect(RECT{0, 0, 240, 320});
  driver->present(0);
  // A first full present leaves every panel row holding the unsalted picture.
  ASSERT_EQ(panel_mismatches(0, 2, 480, 480), 0);

  frame = driver->begin_frame();
  ASSERT_NE(frame, nullptr);
  draw_encoded(*frame, 7);
  // Only rows 100 to 149 are updated, across the full width.
  driver->set_update_rect(RECT{0, 100, 240, 150});
  driver->present(0);
  std::vector<std::uint16_t> shown = panel_565();
  int wrong = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      wrong += shown[static_cast<std::size_t>(y) * 240 + x] != encoded(y >= 100 && y < 150 ? x + 7 : x, y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(GAPIDriverTest, a_frame_the_library_cannot_give_begins_nothing) {
  const struct {
    const char* keys;
    const char* last_call;
  } cases[] = {
      {"gx.begin = fails\n", "GXBeginDraw()"},
      // An address with no memory behind it: the frame the library began is ended again.
      {"gx.frame = 0x0D000000\n", "GXEndDraw()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    use_with_window("display-gapi-vram", c.keys);
    std::unique_ptr<GAPI> driver = open_driver();
    ASSERT_NE(driver, nullptr);
    // In both cases begin_frame yields nullptr. The log then shows where the attempt stopped.
    EXPECT_EQ(driver->begin_frame(), nullptr);
    ASSERT_FALSE(gx_calls().empty());
    EXPECT_EQ(gx_calls().back(), c.last_call);
  }
}

TEST_F(GAPIDriverTest, on_the_fixed_address_models_the_frame_calls_stop_after_initialising) {
  const struct {
    const char* preset;
    const char* oem;
  } cases[] = {
      {"display-gapi-vram", "Compale P6C"},
      {"display-gapi-vram", "Typhoon"},
      // Even a frame in ordinary memory is taken as the screen memory there.
      {"display-gapi-dram", "Compale P6C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.oem);
    // The oem_info key selects the models where the driver draws straight to the detected address.
    use_with_window(c.preset, std::string("oem_info = ") + c.oem + "\n");
    std::optional<DetectionRecord> record = detect();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->swap_capability, display::SWAP_NONE);
    EXPECT_EQ(record->frame_address, frame_start);
    GAPI driver;
    ASSERT_TRUE(driver.initialize(window_, DisplayParameters{}, *record));
    EXPECT_EQ(driver.swap_capability(), display::SWAP_NONE);
    // Calls logged up to here are dropped below, so only calls made by the frame loop are counted.
    const std::size_t initialised = gx_calls().size();
    // Two frames are drawn, the last with salt 0, so the panel check compares against the plain
    // picture. The second frame also shows that no begin or end call follows the first.
    for (int salt : {3, 0}) {
      display::Surface* frame = driver.begin_frame();
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->pixels, os::device_ptr(frame_start, 2));
      draw_encoded(*frame, salt);
      driver.set_update_rect(RECT{0, 0, 240, 320});
      driver.present(0);
    }
    std::vector<std::string> calls = gx_calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(initialised));
    EXPECT_EQ(count_of(calls, "GXBeginDraw()"), 0);
    EXPECT_EQ(count_of(calls, "GXEndDraw()"), 0);
    if (std::string(c.preset) == "display-gapi-vram") {
      EXPECT_EQ(panel_mismatches(0, 2, 480, 480), 0);
    }
  }

  // Without an address from detection there is nothing to draw to.
  use_with_window("display-gapi-vram", "oem_info = Compale P6C\ngx.begin = fails\n");
  std::optional<DetectionRecord> record = detect();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->frame_address, 0u);
  GAPI driver;
  EXPECT_FALSE(driver.initialize(window_, DisplayParameters{}, *record));
}

TEST_F(GAPIDriverTest, a_library_that_cannot_be_asked_about_its_frame_memory_has_it_as_screen_memory) {
  // The dram preset without the buffer query falls back to SWAP_NONE. The zero count shows the
  // query was never called.
  use_with_window("display-gapi-dram", "gx.dram = absent\n");
  std::optional<DetectionRecord> record = detect();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->swap_capability, display::SWAP_NONE);
  GAPI driver;
  ASSERT_TRUE(driver.initialize(window_, DisplayParameters{}, *record));
  EXPECT_EQ(driver.swap_capability(), display::SWAP_NONE);
  EXPECT_EQ(count_of(gx_calls(), "GXIsDisplayDRAMBuffer()"), 0);
}

TEST_F(GAPIDriverTest, failed_detection_leaves_the_callers_record_untouched) {
  const struct {
    const char* preset;
    const char* keys;
    const char* why;
  } cases[] = {
      {"display-vga", "", "the library reports the older 240 x 320 screen of a 480 x 640 panel"},
      {"display-gapi-open-fails", "", "the screen does not open"},
      {"display-direct-nodma", "", "there is no library"},
      {"display-gapi-vram", "omit = GXGetDisplayProperties\n", "the library cannot describe its screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    use_with_window(c.preset, c.keys);
    DetectionRecord record;
    ASSERT_TRUE(display::GDIDriver::Detect(record));
    const DetectionRecord before = record;
    EXPECT_FALSE(GAPI::Detect(record, window_));
    EXPECT_EQ(record.width, before.width);
    EXPECT_EQ(record.height, before.height);
    EXPECT_EQ(record.bits_per_pixel, before.bits_per_pixel);
    EXPECT_EQ(record.pitch, before.pitch);
    EXPECT_EQ(record.orientation, before.orientation);
    EXPECT_EQ(record.swap_capability, before.swap_capability);
    EXPECT_EQ(record.frame_address, before.frame_address);
    // Whatever was opened is closed again.
    const std::vector<std::string> calls = gx_calls();
    // Converts the comparison to an int: one GXCloseDisplay is expected for display-vga, whose
    // screen opened before being rejected, and none for the other cases.
    EXPECT_EQ(count_of(calls, "GXCloseDisplay()"), static_cast<int>(std::string(c.preset) == "display-vga"));
  }
}

TEST_F(GAPIDriverTest, the_driver_holds_the_screen_from_initialising_to_destruction) {
  use_with_window("display-gapi-vram");
  std::optional<DetectionRecord> record = detect();
  ASSERT_TRUE(record);

  GAPI closed_window_driver;
  HWND gone = full_screen_window();
  ASSERT_TRUE(DestroyWindow(gone));
  // A destroyed window handle makes initialize fail.
  EXPECT_FALSE(closed_window_driver.initialize(gone, DisplayParameters{}, *record));

  auto driver = std::make_unique<GAPI>();
  ASSERT_TRUE(driver->initialize(window_, DisplayParameters{}, *record));
  const std::size_t calls = gx_calls().size();
  EXPECT_FALSE(driver->initialize(window_, DisplayParameters{}, *record));  // already open: nothing is asked
  // An unchanged log size shows that no library call was made.
  EXPECT_EQ(gx_calls().size(), calls);

  driver->suspend();
  EXPECT_EQ(gx_calls().back(), "GXSuspend()");
  driver->resume();
  EXPECT_EQ(gx_calls().back(), "GXResume()");

  // The library opens one screen at a time: another driver gets it only after this one is gone.
  GAPI second;
  // Fails while driver still holds the screen.
  EXPECT_FALSE(second.initialize(window_, DisplayParameters{}, *record));
  driver.reset();
  // Destruction closes the screen, which is what lets third succeed.
  EXPECT_EQ(gx_calls().back(), "GXCloseDisplay()");
  GAPI third;
  EXPECT_TRUE(third.initialize(window_, DisplayParameters{}, *record));
}

}  // namespace
