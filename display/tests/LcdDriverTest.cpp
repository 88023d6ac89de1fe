/*
 * Tests the two LCD drivers against emulated presets. Each case loads a preset with use(), plus
 * optional key lines that poke controller registers or panel memory, remap windows or omit calls.
 * It then checks what each layer makes of that setup: the controller probes, the physical-memory
 * mapping, Detect, initialise, the presented pixels and the refresh wait. ScriptedRegister
 * replaces one controller register with a fixed list of readings and counts how often the driver
 * reads it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/DeviceMemory.h"
#include "display/DriverSource.h"
#include "display/PhysicalMemory.h"
#include "display/drivers/gapi/GAPI.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/lcd/StrongARM.h"
#include "display/drivers/lcd/XScale.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/testing/support/VirtualClock.h"

namespace {

using display::DetectionRecord;
using display::DisplayParameters;
using display::LcdDriver;
using namespace display_test;

// Builds a 16-bit record with no swap capability; width, height and pitch describe the panel
// memory as laid out, which for a turned panel differ from the screen's own size.
DetectionRecord frame_record(int width, int height, int pitch, int orientation, std::uint32_t frame) {
  DetectionRecord record;
  record.width = width;
  record.height = height;
  record.bits_per_pixel = 16;
  record.pitch = pitch;
  record.orientation = orientation;
  record.swap_capability = display::SWAP_NONE;
  record.frame_address = frame;
  return record;
}

// What the game display library's layout gives on the two presets: the StrongARM device's
// panel memory is turned (320 x 240 rows behind a 240 x 320 screen); the XScale one's is not.
const DetectionRecord strongarm_record = frame_record(320, 240, 640, 3, 0xAC050020);
// Both pitches are two bytes a pixel times the laid-out row width: 320 x 2 = 640 and 240 x 2 =
// 480.
const DetectionRecord xscale_record = frame_record(240, 320, 480, 0, 0x0A000000);

// Answers the reads of a controller register from a list (the last reading repeats) and
// counts them.
class ScriptedRegister {
 public:
  // The hook captures this, so copying is deleted and the object must outlive every read it
  // answers; the readings list must hold at least one value.
  ScriptedRegister(std::string object, std::uint32_t offset, std::vector<std::uint32_t> readings)
      : object_(std::move(object)), offset_(offset), readings_(std::move(readings)) {
    platform::device::set_register_hook(object_, offset_, [this](std::uint32_t) {
      // reads_ counts every read while the index stops at the last reading: with {5, 7} the reads
      // return 5, 7, 7, 7 and so on.
      std::size_t next = std::min<std::size_t>(reads_++, readings_.size() - 1);
      return readings_[next];
    });
  }
  // Clears the hook with an empty function so later reads of the register no longer call into this
  // destroyed object.
  ~ScriptedRegister() { platform::device::set_register_hook(object_, offset_, {}); }
  ScriptedRegister(const ScriptedRegister&) = delete;
  ScriptedRegister& operator=(const ScriptedRegister&) = delete;

  int reads() const { return reads_; }

 private:
  std::string object_;
  std::uint32_t offset_;
  std::vector<std::uint32_t> readings_;
  int reads_ = 0;
};

class LcdDriverTest : public PresetFixture {};

TEST_F(LcdDriverTest, the_probes_read_the_panel_each_controller_runs) {
  struct Case {
    const char* preset;
    std::string keys;
    bool strongarm;  // else the XScale probe
    bool usable;
    int width = 0;  // the geometry is checked for usable panels
    int height = 0;
    int pitch = 0;
    int bits_per_pixel = 0;  // 0: not checked
  };
  // A case with bits_per_pixel set checks the depth even on an unusable panel: a first halfword of
  // 0x1000 in panel memory gives 8 bits and 0x0000 gives 4, and neither is usable. The case with
  // the physical 0xC0050000 mapping removed, and the cases that run one controller's probe on the
  // other's preset, all find no usable panel.
  const Case cases[] = {
      {"display-strongarm-h3800", "", true, true, 320, 240, 640, 16},
      {"display-strongarm-h3800", "poke32.lcd.32 = 300\n", true, true, 316, 240, 640, 16},
      {"display-strongarm-h3800", "poke32.lcd.36 = 0xFCEF\n", true, true, 320, 240, 640, 16},
      {"display-strongarm-h3800", "poke32.lcd.0 = 0x80\n", true, false},
      {"display-strongarm-h3800", "poke32.lcd.0 = 0x01\n", true, false},
      {"display-strongarm-h3800", "poke16.lcdmem.0 = 0x1000\n", true, false, 0, 0, 0, 8},
      {"display-strongarm-h3800", "poke16.lcdmem.0 = 0x0000\n", true, false, 0, 0, 0, 4},
      {"display-strongarm-h3800", "poke16.lcdmem.0 = 0x3000\n", true, false},
      {"display-strongarm-h3800", "map.physical.0xC0050000 =\n", true, false},
      {"display-xscale", "", true, false},
      {"display-xscale", "", false, true, 240, 320, 480, 16},
      {"display-xscale", "poke32.lcd.8 = 0xFD3F\n", false, true, 240, 320, 480, 16},
      {"display-xscale", "poke32.lcd.0 = 0\n", false, false},
      {"display-xscale", "poke32.lcd.12 = 0x03000000\n", false, false, 0, 0, 0, 8},
      {"display-xscale", "poke32.lcd.12 = 0x05000000\n", false, false},
      {"display-strongarm-h3800", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + (c.strongarm ? " strongarm " : " xscale ") + c.keys);
    use(c.preset, c.keys);
    const display::LcdController& lcd = c.strongarm ? display::strongarm_lcd() : display::xscale_lcd();
    EXPECT_EQ(lcd.usable, c.usable);
    if (c.bits_per_pixel) {
      EXPECT_EQ(lcd.bits_per_pixel, c.bits_per_pixel);
    }
    if (!c.usable) continue;
    EXPECT_NE(lcd.registers, 0u);
    EXPECT_EQ(lcd.width, c.width);
    EXPECT_EQ(lcd.height, c.height);
    EXPECT_EQ(lcd.pitch, c.pitch);
    // Only the StrongARM probe reports a palette, of 32 entries, and only its DMA base is checked;
    // the mapping test reads the same 0xC0050000 at register offset 16.
    EXPECT_EQ(lcd.palette_size, c.strongarm ? 32 : 0);
    if (c.strongarm) {
      EXPECT_EQ(lcd.dma_base, 0xC0050000u);
    }
  }
}

TEST_F(LcdDriverTest, xscale_rows_align_to_8_pixels_with_bits_1_and_9_or_bit_7_at_8_or_16_bits) {
  struct Case {
    std::uint32_t control;
    int depth_code;
    int pitch;  // of a 241-pixel row
  };
  // A 241-pixel row makes the rounding visible. At depth code 4 (two bytes a pixel), rounding up
  // to 4 pixels gives 244 x 2 = 488 bytes and to 8 pixels gives 248 x 2 = 496. Code 3 at a byte a
  // pixel gives 248, and code 2 at half a byte gives 122 or 124. Only code 4 leaves the panel
  // usable.
  const Case cases[] = {
      {0x001, 4, 488}, {0x003, 4, 488}, {0x201, 4, 488}, {0x203, 4, 496},
      {0x081, 4, 496}, {0x081, 3, 248}, {0x081, 2, 122}, {0x203, 2, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "control " << c.control << " depth " << c.depth_code);
    // The register at offset 4 holds one less than the row width, so 240 reads as 241 pixels; the
    // depth code goes in the top byte of the register at offset 12.
    use("display-xscale", "poke32.lcd.4 = 240\npoke32.lcd.0 = " + std::to_string(c.control) +
                              "\npoke32.lcd.12 = " + std::to_string(c.depth_code << 24) + "\n");
    const display::LcdController& lcd = display::xscale_lcd();
    EXPECT_EQ(lcd.width, 241);
    EXPECT_EQ(lcd.pitch, c.pitch);
    EXPECT_EQ(lcd.usable, c.depth_code == 4);
  }
}

TEST_F(LcdDriverTest, physical_memory_is_mapped_in_kernel_mode_and_the_previous_mode_comes_back) {
  use("display-strongarm-h3800");
  // Runs once from user mode and once from kernel mode; mapping and unmapping must both leave the
  // mode as they found it.
  for (BOOL before : {FALSE, TRUE}) {
    SCOPED_TRACE(before);
    SetKMode(before);
    // Maps 44 bytes of controller registers; the values read at offsets 4 and 16 come from the
    // preset.
    std::uint32_t registers = display::map_physical(0xB0100000, 44);
    ASSERT_NE(registers, 0u);
    EXPECT_EQ(platform::device::kernel_mode(), before == TRUE);
    EXPECT_EQ(os::read_register(os::device_ptr(registers, 4)), 0x81u);
    EXPECT_EQ(os::read_register(os::device_ptr(registers + 16, 4)), 0xC0050000u);

    // Within a page: the offset is kept, and unmapping finds the page again.
    std::uint32_t pixels = display::map_physical(0xC0050020, 4);
    ASSERT_NE(pixels, 0u);
    // 0xC0050020 is not page aligned: the returned address keeps the 0x20 offset within its
    // 4096-byte page and reaches the same memory as the 0x8C050020 window.
    EXPECT_EQ(pixels % 4096, 0x20u);
    EXPECT_EQ(os::device_ptr(pixels, 4), os::device_ptr(0x8C050020, 4));

    EXPECT_EQ(display::map_physical(0xB0200000, 4), 0u) << "nothing there";
    display::unmap_physical(registers);
    display::unmap_physical(pixels);
    // Once unmapped, any access through either address faults.
    EXPECT_THROW(os::device_ptr(registers, 4), os::ProcessorFault);
    EXPECT_THROW(os::device_ptr(pixels, 4), os::ProcessorFault);
    EXPECT_EQ(platform::device::kernel_mode(), before == TRUE);
  }
}

TEST_F(LcdDriverTest, without_kernel_mode_to_switch_to_nothing_is_mapped_and_no_panel_is_usable) {
  use("display-strongarm-h3800", "omit = SetKMode\n");
  // Even with the processor already in kernel mode: the layer maps only in a kernel-mode scope
  // of its own, which it cannot make here.
  SetKMode(TRUE);
  // With SetKMode left out, mapping returns 0, so the probe cannot reach the registers and Detect
  // fails as well.
  EXPECT_EQ(display::map_physical(0xB0100000, 44), 0u);
  EXPECT_FALSE(display::strongarm_lcd().usable);
  EXPECT_FALSE(display::StrongARM::Detect());
}

TEST_F(LcdDriverTest, detection_needs_the_processor_and_its_usable_controller) {
  struct Case {
    const char* preset;
    const char* keys;
    bool strongarm;
    bool xscale;
  };
  // Detect needs both the matching processor id and a usable controller: changing only
  // processor_id turns off a preset's own driver, and presets for other hardware detect neither
  // driver.
  const Case cases[] = {
      {"display-strongarm-h3800", "", true, false},
      {"display-xscale", "", false, true},
      {"display-imageon", "", false, false},
      {"display-strongarm-h3800", "processor_id = 0x69052D06\n", false, false},
      {"display-xscale", "processor_id = 0x6901B119\n", false, false},
      {"display-gapi-vram", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.keys);
    use(c.preset, c.keys);
    EXPECT_EQ(display::StrongARM::Detect(), c.strongarm);
    EXPECT_EQ(display::XScale::Detect(), c.xscale);
  }
}

TEST_F(LcdDriverTest, initialising_refuses_without_window_frame_address_or_usable_controller) {
  struct Case {
    const char* preset;
    const char* keys;
    int type;
    bool window_exists;
    std::uint32_t frame;
  };
  const Case cases[] = {
      {"display-strongarm-h3800", "", display::DRIVER_STRONGARM, false, 0xAC050020},
      // Refused on the model whose frame address is fixed too: the record must know one.
      {"display-strongarm-h3800", "", display::DRIVER_STRONGARM, true, 0},
      {"display-strongarm-h3800", "poke32.lcd.0 = 0x80\n", display::DRIVER_STRONGARM, true, 0xAC050020},
      {"display-strongarm-h3800", "poke16.lcdmem.0 = 0x1000\n", display::DRIVER_STRONGARM, true, 0xAC050020},
      {"display-xscale", "", display::DRIVER_STRONGARM, true, 0x0A000000},
      {"display-xscale", "", display::DRIVER_XSCALE, false, 0x0A000000},
      {"display-xscale", "", display::DRIVER_XSCALE, true, 0},
      {"display-xscale", "poke32.lcd.0 = 0\n", display::DRIVER_XSCALE, true, 0x0A000000},
      {"display-xscale", "poke32.lcd.12 = 0x03000000\n", display::DRIVER_XSCALE, true, 0x0A000000},
      {"display-strongarm-h3800", "", display::DRIVER_XSCALE, true, 0x8C050020},
  };
  // Each case breaks one requirement: a live window, a non-zero frame address, or a usable
  // controller of the driver's own kind. In every case initialise returns false without throwing.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " type " + std::to_string(c.type) + " " + c.keys);
    use(c.preset, c.keys);
    HWND window = full_screen_window();
    // Destroying the window leaves a non-null stale handle, so the refusal has to come from the
    // driver checking the window itself.
    if (!c.window_exists) DestroyWindow(window);
    DetectionRecord record = c.type == display::DRIVER_STRONGARM ? strongarm_record : xscale_record;
    record.frame_address = c.frame;
    std::unique_ptr<display::VideoDriver> driver = display::CreateDriver(c.type);
    EXPECT_FALSE(driver->initialize(window, DisplayParameters{}, record));
  }
}

TEST_F(LcdDriverTest, the_strongarm_frame_is_taken_without_bit_29_where_both_windows_show_the_same) {
  struct Case {
    const char* keys;
    std::uint32_t given;
    int given_orientation;
    std::uint32_t used;
    int orientation;
  };
  const char* other_model = "oem_info = Emulated\n";
  // The copy is 153632 bytes, the 0x20 offset of the first pixel plus 240 rows of 640 bytes, and
  // it is mapped at the 0x8C050000 window. After the poke into panel memory the two windows no
  // longer show the same bytes, so the given 0xAC050020 is kept.
  const std::string two_memories = std::string(other_model) +
                                   "memory.copy = 153632\nmap.virtual.0x8C050000 = copy 0 153632\n"
                                   "poke16.lcdmem.100 = 0x1234\n";
  // 0xAC050020 and 0x8C050020 differ only in bit 29 (0x20000000); where both windows show the same
  // bytes, the address without that bit is the one used.
  const Case cases[] = {
      // That model's panel memory is where it is and turned, whatever the record says.
      {"", 0x0A000000, 0, 0x8C050020, display::ORIENTATION_ROTATE90CW},
      {other_model, 0xAC050020, 3, 0x8C050020, 3},
      {other_model, 0x8C050020, 1, 0x8C050020, 1},
      {two_memories.c_str(), 0xAC050020, 3, 0xAC050020, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    use("display-strongarm-h3800", c.keys);
    DetectionRecord record = strongarm_record;
    record.frame_address = c.given;
    record.orientation = c.given_orientation;
    record.swap_capability = display::SWAP_COPY;
    display::StrongARM driver;
    ASSERT_TRUE(driver.initialize(full_screen_window(), DisplayParameters{}, record));
    EXPECT_EQ(driver.record().frame_address, c.used);
    EXPECT_EQ(driver.orientation(), c.orientation);
    // The record offered SWAP_COPY, yet the driver reports SWAP_NONE in every case.
    EXPECT_EQ(driver.swap_capability(), display::SWAP_NONE);
    display::Surface* screen = driver.begin_frame();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->pixels, os::device_ptr(c.used, 4));
    // The surface is the turned panel memory as laid out, 320 x 240 with 640-byte rows, not the
    // 240 x 320 screen.
    EXPECT_EQ(screen->width, 320);
    EXPECT_EQ(screen->height, 240);
    EXPECT_EQ(screen->pitch, 640);
  }
}

TEST_F(LcdDriverTest, a_frame_window_with_nothing_behind_it_faults_out_of_initialising) {
  struct Case {
    const char* preset;
    const char* keys;
    int type;
    std::uint32_t frame;
  };
  // Removing either StrongARM window makes initialise's access fault, and the two XScale frame
  // addresses have nothing mapped behind them; the fault leaves initialise as os::ProcessorFault
  // rather than as a false return.
  const Case cases[] = {
      {"display-strongarm-h3800", "map.virtual.0x8C050000 =\n", display::DRIVER_STRONGARM, 0xAC050020},
      {"display-strongarm-h3800", "map.virtual.0xAC050000 =\n", display::DRIVER_STRONGARM, 0xAC050020},
      {"display-xscale", "", display::DRIVER_XSCALE, 0x2A000000},
      {"display-xscale", "", display::DRIVER_XSCALE, 0x0B000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.keys);
    use(c.preset, c.keys);
    DetectionRecord record = c.type == display::DRIVER_STRONGARM ? strongarm_record : xscale_record;
    record.frame_address = c.frame;
    std::unique_ptr<display::VideoDriver> driver = display::CreateDriver(c.type);
    EXPECT_THROW(driver->initialize(full_screen_window(), DisplayParameters{}, record), os::ProcessorFault);
  }
}

TEST_F(LcdDriverTest, a_strongarm_frame_whose_alias_faults_gives_way_to_gdi) {
  use("display-strongarm-h3800", "map.virtual.0x8C050000 =\n");
  // StrongARM's initialise faults on the removed 0x8C050000 window; the fault does not leave
  // choose_driver, which returns the GDI driver instead.
  const int detected[] = {display::DRIVER_GDI, display::DRIVER_STRONGARM};
  std::unique_ptr<display::VideoDriver> chosen =
      display::choose_driver(full_screen_window(), DisplayParameters{}, strongarm_record, detected);
  ASSERT_NE(chosen, nullptr);
  EXPECT_NE(dynamic_cast<display::GDIDriver*>(chosen.get()), nullptr);
}

TEST_F(LcdDriverTest, a_presented_frame_is_what_the_panel_shows_pixel_for_pixel) {
  struct Case {
    const char* preset;
    int type;
    // The frame's pixel that the screen's pixel (x, y) shows.
    std::function<std::uint16_t(int x, int y)> expected;
  };
  // StrongARM's frame is the turned 320 x 240 memory, so screen pixel (x, y) shows frame pixel (y,
  // 239 - x). For example, screen (0, 0) shows frame (0, 239) and screen (239, 319) shows frame
  // (319, 0). XScale's frame is laid out like the screen.
  const Case cases[] = {
      {"display-strongarm-h3800", display::DRIVER_STRONGARM, [](int x, int y) { return encoded(y, 239 - x); }},
      {"display-xscale", display::DRIVER_XSCALE, [](int x, int y) { return encoded(x, y); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    use(c.preset);
    HWND window = full_screen_window();
    // The record as detection leaves it for these drivers.
    DetectionRecord record;
    ASSERT_TRUE(display::GDIDriver::Detect(record));
    ASSERT_TRUE(display::GAPI::Detect(record, window));
    std::unique_ptr<display::VideoDriver> driver = display::CreateDriver(c.type);
    ASSERT_TRUE(driver->initialize(window, DisplayParameters{}, record));
    display::Surface* frame = driver->begin_frame();
    ASSERT_NE(frame, nullptr);
    draw_encoded(*frame);
    // The update rect spans the whole frame so every pixel is part of what is presented and
    // compared on the panel.
    driver->set_update_rect(RECT{0, 0, frame->width, frame->height});
    driver->present(0);

    EXPECT_EQ(panel_differences(c.expected), 0);
  }
}

TEST_F(LcdDriverTest, waiting_for_the_refresh_reads_the_controller_until_it_is_in_the_window) {
  constexpr std::uint32_t busy = 1u << 26;
  // StrongARM: the first pixel is at 0xC0050020; 640-byte rows, 240 of them.
  constexpr std::uint32_t arm_low = 0xC0050020 + 640 * 206, arm_high = 0xC0050020 + 640 * 220;
  // XScale: 480-byte rows.
  constexpr std::uint32_t xs_low = 480 * 20, xs_high = 480 * 34;
  struct Case {
    const char* preset;
    int type;
    std::uint32_t offset;
    std::vector<std::uint32_t> readings;
    int reads;
  };
  // A position is accepted between the low and high bounds inclusive, so below, above, then
  // exactly high takes three reads. XScale's 12000 is 480 x 25, inside its window, yet it is
  // passed over while bit 26 is set.
  const Case cases[] = {
      {"display-strongarm-h3800", display::DRIVER_STRONGARM, 20, {arm_low - 1, arm_high + 1, arm_high}, 3},
      {"display-strongarm-h3800", display::DRIVER_STRONGARM, 20, {0xC0050020, arm_low}, 2},
      {"display-xscale", display::DRIVER_XSCALE, 0x20C, {busy | 12000, xs_low - 1, xs_high + 1, xs_high}, 4},
      // Only the low 21 bits are the position.
      {"display-xscale", display::DRIVER_XSCALE, 0x20C, {(1u << 21) | xs_low}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " reads " + std::to_string(c.reads));
    // A clock that stands still: only the register ends the wait.
    use(c.preset, "counter_frequency = 1000\ncounter_readings = 100\n");
    std::unique_ptr<display::VideoDriver> driver = display::CreateDriver(c.type);
    ASSERT_TRUE(driver->initialize(full_screen_window(), DisplayParameters{},
                                   c.type == display::DRIVER_STRONGARM ? strongarm_record : xscale_record));
    // Scripted only after initialise, so the count covers just the wait's own reads.
    ScriptedRegister position("lcd", c.offset, c.readings);
    driver->wait_for_refresh();
    EXPECT_EQ(position.reads(), c.reads);
    // The wait yields once, however many reads it takes.
    EXPECT_EQ(platform::device::yield_count(), 1u);
  }
}

TEST_F(LcdDriverTest, waiting_for_a_controller_that_never_reaches_the_window_gives_up) {
  struct Case {
    const char* preset;
    int type;
    std::uint32_t offset;
    std::string clock;
    bool virtual_ticks;
    int reads;
  };
  const std::string moving = "counter_frequency = 1000\ncounter_readings = 100 110 120 130 140 150 160\n";
  // The moving clock steps 10 counts a reading at 1000 counts a second; with it the wait stops
  // after five reads. With a still clock the wait stops at the read limit.
  const Case cases[] = {
      // Once a frame period has gone by on the clock.
      {"display-strongarm-h3800", display::DRIVER_STRONGARM, 20, moving, false, 5},
      {"display-xscale", display::DRIVER_XSCALE, 0x20C, moving, false, 5},
      // A clock that does not move: after the most reads a frame period could take.
      {"display-strongarm-h3800", display::DRIVER_STRONGARM, 20, "counter_frequency = 1000\ncounter_readings = 7\n",
       false, LcdDriver::REFRESH_WAIT_READS},
      {"display-xscale", display::DRIVER_XSCALE, 0x20C, "counter_frequency = 0\n", true, LcdDriver::REFRESH_WAIT_READS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.clock);
    use(c.preset, c.clock);
    std::optional<platform::testing::VirtualClock> clock;
    // The last case also runs a VirtualClock while the counter frequency is 0; the read count is
    // still REFRESH_WAIT_READS.
    if (c.virtual_ticks) clock.emplace(SYSTEMTIME{2007, 3, 3, 7, 9, 0, 0, 0});
    std::unique_ptr<display::VideoDriver> driver = display::CreateDriver(c.type);
    ASSERT_TRUE(driver->initialize(full_screen_window(), DisplayParameters{},
                                   c.type == display::DRIVER_STRONGARM ? strongarm_record : xscale_record));
    // The register always reads 0, below both controllers' windows, so the wait can end only on
    // the clock or the read limit.
    ScriptedRegister position("lcd", c.offset, {0});
    driver->wait_for_refresh();
    EXPECT_EQ(position.reads(), c.reads);
  }
}

}  // namespace
