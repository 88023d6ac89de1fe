/*
 * Checks how the display layer reads the emulated device. Each case rebuilds the device through
 * PresetFixture::use from a preset name plus extra profile keys. It then asks display's detection
 * functions for the model, processor type, millisecond clock, bound run-time functions and driver
 * list. Because use restarts the hardware and resets VideoDetect, no case sees an earlier case's
 * results. The last test goes through Display::Create to check that a requested orientation needs
 * a matching detected mode, while orientations 0 and 4 are both accepted.
 */
#include <gtest/gtest.h>

#include "display/DeviceInfo.h"
#include "display/SystemFunctions.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/device/Hardware.h"

namespace {

using display::DisplayParameters;
using namespace display_test;

// Adds nothing to PresetFixture; every test calls use before it touches detection.
class DetectionTest : public PresetFixture {};

// A model is found only when a whole known name begins the text, and trailing words such as
// Emulated are ignored. A shortened name, a known name after a prefix, or an unknown name all give
// MODEL_UNKNOWN.
TEST_F(DetectionTest, the_device_model_is_the_first_name_the_oem_text_starts_with) {
  const struct {
    const char* oem;
    int model;
  } cases[] = {
      {"Compaq iPAQ H3800 Emulated", display::MODEL_IPAQ_H3800},
      {"Compale P6C", display::MODEL_COMPALE_P6C},
      {"Typhoon M500", display::MODEL_TYPHOON},
      {"Toshiba e310", display::MODEL_TOSHIBA_E310},
      {"Toshiba e330", display::MODEL_TOSHIBA_E330},
      {"Toshiba e740 Emulated", display::MODEL_TOSHIBA_E740},
      {"Toshiba e750", display::MODEL_TOSHIBA_E750},
      {"MotoQ 9h", display::MODEL_MOTOQ},
      {"Toshiba e7", display::MODEL_UNKNOWN},  // only a whole name counts
      {"Emulated MotoQ", display::MODEL_UNKNOWN},
      {"Bellwick Emulated PocketPC", display::MODEL_UNKNOWN},
  };
  for (const auto& c : cases) {
    // Each case builds a new device, so the model is detected anew from that case's oem_info
    // alone.
    use("display-gdi16", std::string("oem_info = ") + c.oem + "\n");
    EXPECT_EQ(display::device_model(), c.model) << c.oem;
  }
}

// The expected types follow the listed identifiers as given. In the last case SetKMode is left
// out, so an identifier that otherwise gives PROCESSOR_XSCALE must give PROCESSOR_OTHER.
TEST_F(DetectionTest, the_processor_type_is_read_in_kernel_mode_and_the_mode_restored) {
  const struct {
    const char* keys;
    int type;
  } cases[] = {
      {"processor_id = 0x6901B119\n", display::PROCESSOR_STRONGARM},
      {"processor_id = 0x69052D06\n", display::PROCESSOR_XSCALE},
      {"processor_id = 0x69054117\n", display::PROCESSOR_OTHER},
      {"processor_id = 0x41129200\n", display::PROCESSOR_OTHER},
      // Without kernel mode the register cannot be read at all.
      {"processor_id = 0x69052D06\nomit = SetKMode\n", display::PROCESSOR_OTHER},
  };
  for (const auto& c : cases) {
    use("display-gdi16", c.keys);
    EXPECT_EQ(display::processor_type(), c.type) << c.keys;
    // After every call, including the one where SetKMode is missing, kernel mode must be off
    // again.
    EXPECT_FALSE(platform::device::kernel_mode()) << c.keys;
  }
}

TEST_F(DetectionTest, the_millisecond_clock_uses_the_counter_only_when_it_is_fine_enough) {
  // At 2000 ticks a second there are 2 ticks per millisecond, so the reading of 10000 gives 10000
  // / 2 = 5000.
  use("display-gdi16", "counter_frequency = 2000\ncounter_readings = 10000\n");
  EXPECT_EQ(display::milliseconds(), 5000u);

  // A counter slower than a kilohertz would divide by zero ticks per millisecond.
  use("display-gdi16", "counter_frequency = 999\ncounter_readings = 10000\n");
  // The tick count is read first, so the unsigned difference also fails if milliseconds runs
  // behind it; the one-second bound only allows for time passing.
  const std::uint32_t ticks = GetTickCount();
  EXPECT_LE(display::milliseconds() - ticks, 1000u);

  // A zero frequency must take the same tick-count path as the too-slow counter.
  use("display-gdi16", "counter_frequency = 0\n");
  // Read the tick count first: the two calls may straddle a tick.
  const std::uint32_t later_ticks = GetTickCount();
  EXPECT_LE(display::milliseconds() - later_ticks, 1000u);
}

TEST_F(DetectionTest, missing_functions_fall_back_to_harmless_answers) {
  // Every listed function is removed from the device, so each bound entry below must answer
  // through its fallback.
  use("display-direct-dma", "omit = AllKeys SetKMode ChangeDisplaySettingsEx SHFullScreen IsDMAReady DmaDRAMtoVRAM\n");
  const display::SystemFunctions& system = display::system_functions();
  // The fallback AllKeys returns the flag it held before: FALSE on the first call, then the TRUE
  // just set.
  EXPECT_EQ(system.AllKeys(TRUE), FALSE);
  EXPECT_EQ(system.AllKeys(FALSE), TRUE);  // the previous flag
  EXPECT_FALSE(system.has_kernel_mode);
  // With SetKMode gone, has_kernel_mode is false and the fallback reports FALSE.
  EXPECT_EQ(system.SetKMode(TRUE), FALSE);
  DEVMODEW mode{};
  EXPECT_EQ(system.ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr), 0);
  EXPECT_EQ(system.SHFullScreen(nullptr, display::FULL_SCREEN_HIDE), TRUE);

  // gxdma.dll still loads and its IsDMAReady answers TRUE without a call into the library. The
  // copy entry stays null while the reverse copy is bound.
  const display::GxDmaFunctions& dma = display::gxdma_functions();
  EXPECT_TRUE(dma.loaded);
  EXPECT_EQ(dma.IsDMAReady(), TRUE);
  EXPECT_EQ(dma.DmaDRAMtoVRAM, nullptr);
  EXPECT_NE(dma.DmaVRAMtoDRAM, nullptr);
  EXPECT_TRUE(platform::device::library_calls("gxdma.dll").empty());

  // A library the device does not have reports so and binds nothing.
  const display::GxFunctions& gx = display::gx_functions();
  EXPECT_FALSE(gx.loaded);
  EXPECT_EQ(gx.GXOpenDisplay, nullptr);
}

TEST_F(DetectionTest, libraries_load_once_and_are_freed_when_bound_again) {
  use("display-imageon");
  // Three rounds of lookups must reuse what the first round loaded.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(display::gx_functions().loaded);
    EXPECT_TRUE(display::corelink_functions().loaded);
    display::system_functions();
  }
  const display::CoreLinkFunctions& chip = display::corelink_functions();
  EXPECT_NE(chip.AtiCore_BitBltFilpRotate, nullptr);  // the library's own spelling
  EXPECT_NE(chip.AtiCore_SetDstType, nullptr);
  for (const char* library : {"gx.dll", "CoreLinkLib.dll", "coredll.dll", "aygshell.dll"}) {
    // While bound, each library has been loaded once and never freed.
    EXPECT_EQ(platform::device::library_counts(library).loads, 1) << library;
    EXPECT_EQ(platform::device::library_counts(library).frees, 0) << library;
  }
  // Rebinding releases what was bound, so each library shows exactly one free.
  display::rebind_functions();
  for (const char* library : {"gx.dll", "CoreLinkLib.dll", "coredll.dll", "aygshell.dll"})
    EXPECT_EQ(platform::device::library_counts(library).frees, 1) << library;
}

TEST_F(DetectionTest, a_screen_of_other_than_16_bits_gets_only_the_gdi_driver) {
  // With a 12- or 32-bit screen only DRIVER_GDI is listed, and gx.dll is never called even though
  // the profile offers it.
  for (const char* preset : {"display-gdi12", "display-gdi32"}) {
    use(preset, "libraries = coredll.dll aygshell.dll gx.dll\n");
    display::VideoDetect& detection = display::VideoDetect::get();
    ASSERT_EQ(detection.driver_count(), 1) << preset;
    EXPECT_EQ(detection.driver(0), display::DRIVER_GDI);
    EXPECT_TRUE(platform::device::library_calls("gx.dll").empty()) << preset;
  }
}

TEST_F(DetectionTest, an_orientation_outside_the_mode_list_fails_creation_but_any_never_does) {
  // A screen 318 rows high yields a single mode, so orientations 1, 2 and 3 find nothing to match.
  use("display-gdi16", "screen_height = 318\n");
  const display::ModeList& modes = display::VideoDetect::get().modes();
  ASSERT_EQ(modes.count, 1);
  HWND window = full_screen_window();
  for (int orientation : {1, 2, 3}) {
    DisplayParameters parameters{0, 0, orientation, 0};
    EXPECT_EQ(display::Display::Create(window, parameters), nullptr) << orientation;
  }
  // Orientations 0 and 4 both succeed and write the detected 240 x 318 back into parameters.
  for (int orientation : {0, 4}) {
    DisplayParameters parameters{0, 0, orientation, 0};
    auto shown = display::Display::Create(window, parameters);
    ASSERT_NE(shown, nullptr) << orientation;
    EXPECT_EQ(parameters.width, 240);
    EXPECT_EQ(parameters.height, 318);
  }
}

}  // namespace
