/*
 * Exercises the Imageon100 driver, which shows frames through an overlay on a chip reached via
 * CoreLinkLib.dll, by comparing the library's call log with the expected call strings named below.
 * Detection attaches and detaches, and only on supported models. Initialise attaches, allocates a
 * full-screen surface and an overlay, then turns the overlay on. Each begin_frame waits for the
 * chip and opens a memory transfer, which present, suspend or destruction closes. Further tests
 * cover the wait limit, failed transfers, missing functions, faults that fall back to GDI through
 * choose_driver, and whether the overlay shows the presented picture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "display/DriverSource.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/imageon/Imageon100.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/device/Libraries.h"

namespace {

using display::DisplayParameters;
using display::Imageon100;
using namespace display_test;

const char* const attach = "AtiCore_ProcessAttach()";
const char* const detach = "AtiCore_ProcessDetach()";
// 153600 bytes = 240 * 320 pixels * 2 bytes, the whole screen at 16 bits.
const char* const allocate_surface = "AtiCore_AllocateSurface(153600, 0)";
const char* const alloc_overlay = "AtiCore_AllocOverlay()";
// The overlay handle, the surface offset, then width and height in both 16-bit halves.
const char* const setup_overlay = "AtiCore_SetupOverlay(1, 0, 15728880, 20971840)";
const char* const overlay_pos = "AtiCore_SetOverlayPos(1, 0, 0)";
const char* const overlay_on = "AtiCore_SetOverlayOnOff(1, 1)";
const char* const overlay_off = "AtiCore_SetOverlayOnOff(1, 0)";
const char* const wait_complete = "AtiCore_WaitComplete(100)";
const char* const open_transfer = "AtiCore_SetupMemoryTransfer(0)";
const char* const close_transfer = "AtiCore_TerminateMemoryTransfer()";
const char* const release_overlay = "AtiCore_ReleaseOverlay(1)";
const char* const destroy_surface = "AtiCore_DestroySurface(1)";

std::vector<std::string> chip_calls() { return platform::device::library_calls("CoreLinkLib.dll"); }

class ImageonDriverTest : public PresetFixture {
 protected:
  // The screen as detection leaves it for the chip: the platform's size and depth.
  display::DetectionRecord screen_record() {
    display::DetectionRecord record;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(display::GDIDriver::Detect(record));
    return record;
  }

  std::unique_ptr<Imageon100> initialized() {
    auto driver = std::make_unique<Imageon100>();
    // The driver is returned even if initialise failed, and the EXPECT marks the test as failed.
    EXPECT_TRUE(driver->initialize(full_screen_window(), DisplayParameters{}, screen_record()));
    return driver;
  }
};

TEST_F(ImageonDriverTest, the_chip_is_detected_only_on_its_models_with_a_library_that_attaches) {
  const struct {
    const char* keys;
    bool detected;
    std::vector<std::string> calls;
  } cases[] = {
      {"", true, {attach, detach}},
      {"oem_info = Toshiba e750\n", true, {attach, detach}},
      {"oem_info = Toshiba e330\n", false, {}},
      {"oem_info = Bellwick Emulated PocketPC\n", false, {}},
      {"libraries = coredll.dll aygshell.dll gx.dll\n", false, {}},
      {"omit = AllocOverlay\n", false, {}},
      {"omit = AllocateSurface\n", false, {}},
      // The chip library's processor fault stays inside detection.
      {"corelink.fault = ProcessAttach\n", false, {attach}},
      {"corelink.fault = ProcessDetach\n", false, {attach, detach}},
  };
  for (const auto& c : cases) {
    use("display-imageon", c.keys);
    bool detected = false;
    // A fault inside the library must be caught within Detect, which then reports false.
    EXPECT_NO_THROW(detected = Imageon100::Detect()) << c.keys;
    EXPECT_EQ(detected, c.detected) << c.keys;
    // A detected chip is left detached. Rejected models, a missing library or a missing function
    // produce no calls at all.
    EXPECT_EQ(chip_calls(), c.calls) << c.keys;
  }
}

TEST_F(ImageonDriverTest, the_chip_is_asked_in_order_over_a_displays_life) {
  use("display-imageon");
  auto driver = initialized();
  EXPECT_EQ(driver->width(), 240);
  EXPECT_EQ(driver->height(), 320);
  EXPECT_EQ(driver->pitch(), 480);
  EXPECT_EQ(driver->orientation(), 0);
  EXPECT_EQ(driver->swap_capability(), display::SWAP_NONE);
  const std::vector<std::string> set_up = {attach,        allocate_surface, alloc_overlay,
                                           setup_overlay, overlay_pos,      overlay_on};
  EXPECT_EQ(chip_calls(), set_up);

  // One full frame: wait, open the transfer, then close it at present.
  ASSERT_NE(driver->begin_frame(), nullptr);
  driver->present(0);
  driver->suspend();
  driver->resume();
  // Suspended and destroyed with a frame begun: the transfer is closed first both times.
  ASSERT_NE(driver->begin_frame(), nullptr);
  driver->suspend();
  driver->resume();
  ASSERT_NE(driver->begin_frame(), nullptr);
  driver.reset();
  const std::vector<std::string> frame = {wait_complete, open_transfer, close_transfer};
  const std::vector<std::string> suspend_resume = {overlay_off, overlay_on};
  const std::vector<std::string> shut_down = {overlay_off, release_overlay, destroy_surface, detach};
  std::vector<std::string> expected;
  for (const std::vector<std::string>* part :
       {&set_up, &frame, &suspend_resume, &frame, &suspend_resume, &frame, &shut_down})
    expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(chip_calls(), expected);
}

TEST_F(ImageonDriverTest, a_driver_gives_the_chip_back_whole_so_that_the_next_one_gets_it) {
  use("display-imageon");
  HWND window = full_screen_window();
  // Each driver is destroyed at the end of its iteration, so the loop passes only if every
  // destruction hands the chip back whole for the next driver.
  for (int made = 0; made < 16; ++made) {
    Imageon100 driver;
    ASSERT_TRUE(driver.initialize(window, DisplayParameters{}, screen_record())) << made;
    ASSERT_NE(driver.begin_frame(), nullptr) << made;
  }
}

TEST_F(ImageonDriverTest, a_frame_is_begun_only_once_the_chip_completes_within_32_waits) {
  const struct {
    std::string waits;
    bool begun;
    int asked;
  } cases[] = {
      {"0", false, 32},
      {"0 0 0 1", true, 4},
      {"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1", true, 32},
  };
  for (const auto& c : cases) {
    // corelink.wait lists the chip's answers to successive waits, with 1 meaning complete. With
    // only "0", all 32 waits are used and no transfer opens. "0 0 0 1" stops at the fourth wait.
    // Thirty-one zeros then 1 completes on the 32nd, the last one allowed.
    use("display-imageon", "corelink.wait = " + c.waits + "\n");
    auto driver = initialized();
    const std::size_t before = chip_calls().size();
    EXPECT_EQ(driver->begin_frame() != nullptr, c.begun) << c.waits;
    const std::vector<std::string> calls = chip_calls();
    // Keeps only the calls made by this begin_frame.
    const std::vector<std::string> frame_calls(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
    std::vector<std::string> expected(static_cast<std::size_t>(c.asked), wait_complete);
    if (c.begun) expected.push_back(open_transfer);
    EXPECT_EQ(frame_calls, expected) << c.waits;
  }
}

TEST_F(ImageonDriverTest, a_failed_transfer_begins_no_frame_and_leaves_nothing_to_close) {
  use("display-imageon", "corelink.transfer = fails\n");
  auto driver = initialized();
  EXPECT_EQ(driver->begin_frame(), nullptr);
  driver->present(0);
  driver->suspend();
  driver.reset();
  std::vector<std::string> calls = chip_calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), open_transfer), 1);
  // The one failed open is never closed, whether by present, suspend or destruction.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), close_transfer), 0);
}

TEST_F(ImageonDriverTest, a_library_without_a_function_the_driver_needs_fails_initialisation_untouched) {
  for (const char* missing : {"ProcessAttach", "SetupOverlay", "SetOverlayPos", "WaitComplete", "SetupMemoryTransfer",
                              "TerminateMemoryTransfer", "ProcessDetach"}) {
    use("display-imageon", std::string("omit = ") + missing + "\n");
    Imageon100 driver;
    EXPECT_FALSE(driver.initialize(full_screen_window(), DisplayParameters{}, screen_record())) << missing;
    EXPECT_EQ(driver.begin_frame(), nullptr) << missing;
    // A missing function is found before any call, even ProcessDetach, which is needed only at
    // shutdown.
    EXPECT_TRUE(chip_calls().empty()) << missing;
  }
}

std::unique_ptr<display::VideoDriver> make_driver(int type) {
  if (type == display::DRIVER_IMAGEON) return std::make_unique<Imageon100>();
  if (type == display::DRIVER_GDI) return std::make_unique<display::GDIDriver>();
  return nullptr;
}

TEST_F(ImageonDriverTest, a_chip_that_faults_while_setting_up_gives_back_what_it_gave_and_yields_to_gdi) {
  const struct {
    const char* fault;
    std::vector<std::string> calls;
  } cases[] = {
      {"AllocateSurface", {attach, allocate_surface, detach}},
      {"AllocOverlay", {attach, allocate_surface, alloc_overlay, destroy_surface, detach}},
      {"SetOverlayOnOff",
       {attach, allocate_surface, alloc_overlay, setup_overlay, overlay_pos, overlay_on, overlay_off, release_overlay,
        destroy_surface, detach}},
  };
  for (const auto& c : cases) {
    use("display-imageon", std::string("corelink.fault = ") + c.fault + "\n");
    // choose_driver tries the last type first, so Imageon is tried and GDI is taken after the
    // fault.
    const int detected[] = {display::DRIVER_GDI, display::DRIVER_IMAGEON};
    std::unique_ptr<display::VideoDriver> chosen;
    EXPECT_NO_THROW(chosen = display::choose_driver(full_screen_window(), DisplayParameters{}, screen_record(),
                                                    detected, make_driver))
        << c.fault;
    EXPECT_NE(dynamic_cast<display::GDIDriver*>(chosen.get()), nullptr) << c.fault;
    EXPECT_EQ(chip_calls(), c.calls) << c.fault;
  }
}

TEST_F(ImageonDriverTest, a_chip_that_faults_while_shutting_down_does_not_end_the_program) {
  use("display-imageon", "corelink.fault = ProcessDetach\n");
  auto driver = initialized();
  ASSERT_NE(driver->begin_frame(), nullptr);
  EXPECT_NO_THROW(driver.reset());
  // Detach is still the last call, even though it faults.
  EXPECT_EQ(chip_calls().back(), detach);
}

TEST_F(ImageonDriverTest, a_presented_frame_is_what_the_overlay_shows_pixel_for_pixel) {
  use("display-imageon");
  auto driver = initialized();
  display::Surface* frame = driver->begin_frame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->pitch, 480);
  draw_encoded(*frame);
  driver->set_update_rect(RECT{0, 0, 240, 320});
  driver->present(0);

  EXPECT_EQ(panel_differences(encoded), 0);

  driver->suspend();
  ASSERT_TRUE(platform::device::chip_overlay());
  // Suspending turns the overlay off on the chip.
  EXPECT_FALSE(platform::device::chip_overlay()->on);
}

}  // namespace
