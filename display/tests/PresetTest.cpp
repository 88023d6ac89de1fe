// Every display-hardware preset end to end: what detection finds, which driver is chosen, and
// a frame of (x, y)-encoded pixels drawn by the program, presented and read back from what a
// person sees, in every orientation the device offers, through the rotating wrapper in both
// traversal orders and with both tile sets.
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "display/drivers/direct/DriverDirect.h"
#include "display/drivers/gapi/GAPI.h"
#include "display/drivers/gdi/GDIDriver.h"
#include "display/drivers/imageon/Imageon100.h"
#include "display/drivers/lcd/StrongARM.h"
#include "display/drivers/lcd/XScale.h"
#include "display/drivers/mediaq/SlowFB.h"
#include "display/drivers/vga/DriverVGA.h"
#include "display/tests/DisplayTestSupport.h"
#include "platform/window/Screen.h"

namespace {

using display::DisplayParameters;
using namespace display_test;

struct PresetCase {
  const char* preset;
  std::vector<int> detected;
  std::type_index chosen;
  int orientation;  // of the chosen driver's frame
};

const std::vector<PresetCase>& preset_cases() {
  using namespace display;
  static const std::vector<PresetCase> cases = {
      {"display-gdi12", {DRIVER_GDI}, typeid(GDIDriver), 0},
      {"display-gdi16", {DRIVER_GDI}, typeid(GDIDriver), 0},
      {"display-gdi32", {DRIVER_GDI}, typeid(GDIDriver), 0},
      {"display-gapi-dram", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 0},
      {"display-gapi-vram", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 0},
      // The library is there but will not open the screen: the direct frame is not tried.
      {"display-gapi-open-fails", {DRIVER_GDI}, typeid(GDIDriver), 0},
      {"display-direct-dma", {DRIVER_GDI, DRIVER_DIRECT}, typeid(DriverDirect), 0},
      {"display-direct-nodma", {DRIVER_GDI, DRIVER_DIRECT}, typeid(DriverDirect), 0},
      // Its game display library reports a smaller screen and is not taken.
      {"display-vga", {DRIVER_GDI, DRIVER_VGA}, typeid(DriverVGA), 0},
      {"display-vga-model8", {DRIVER_GDI, DRIVER_VGA}, typeid(DriverVGA), 3},
      {"display-strongarm-h3800", {DRIVER_GDI, DRIVER_GAPI, DRIVER_STRONGARM}, typeid(StrongARM), 3},
      {"display-xscale", {DRIVER_GDI, DRIVER_GAPI, DRIVER_XSCALE}, typeid(XScale), 0},
      {"display-imageon", {DRIVER_GDI, DRIVER_GAPI, DRIVER_IMAGEON}, typeid(Imageon100), 0},
      {"display-mediaq", {DRIVER_GDI, DRIVER_GAPI, DRIVER_SLOW_FRAME_BUFFER}, typeid(SlowFB), 0},
      {"display-gapi-upside-down", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 2},
      {"display-gapi-turned-0", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 0},
      {"display-gapi-turned-1", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 1},
      {"display-gapi-turned-2", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 2},
      {"display-gapi-turned-3", {DRIVER_GDI, DRIVER_GAPI}, typeid(GAPI), 3},
  };
  return cases;
}

// Where the program's pixel (x, y) of a w x h frame in orientation `wanted` shows on the
// upright screen.
POINT on_screen(int wanted, int x, int y, int w, int h) {
  switch (wanted % 4) {
    case 1: return {y, w - 1 - x};
    case 2: return {w - 1 - x, h - 1 - y};
    case 3: return {h - 1 - y, x};
    default: return {x, y};
  }
}

std::uint16_t as_565(std::uint32_t rgb) {
  return static_cast<std::uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 |
                                    ((rgb & 0xFF) >> 3));
}

class PresetTest : public PresetFixture {
 protected:
  // Pixels of the program's frame that do not show where they should.
  int misplaced(const DisplayParameters& shown, int wanted, int salt) {
    // The program's loop would run: the shell hides its bars for the full-screen window.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    platform::window::screen::ScreenImage screen = platform::window::screen::shown();
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const POINT at = on_screen(wanted, x, y, shown.width, shown.height);
        if (at.x >= screen.width || at.y >= screen.height) {
          ++wrong;
          continue;
        }
        const std::uint32_t rgb = screen.pixels[static_cast<std::size_t>(at.y) * screen.width + at.x];
        wrong += as_565(rgb) != encoded(x + salt, y);
      }
    return wrong;
  }
};

TEST_F(PresetTest, every_preset_detects_its_drivers_and_chooses_the_most_direct) {
  for (const PresetCase& c : preset_cases()) {
    SCOPED_TRACE(c.preset);
    use(c.preset);
    HWND window = full_screen_window();
    display::VideoDetect::record_window(window);
    display::VideoDetect& detection = display::VideoDetect::get();
    std::vector<int> detected;
    for (int i = 0; i < detection.driver_count(); ++i) detected.push_back(detection.driver(i));
    EXPECT_EQ(detected, c.detected);
    DisplayParameters any{0, 0, display::ORIENTATION_ANY, 1};
    std::unique_ptr<display::VideoDriver> chosen = detection.initialize_driver(window, any);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::type_index(typeid(*chosen)), c.chosen);
    EXPECT_EQ(chosen->orientation(), c.orientation);
  }
}

TEST_F(PresetTest, a_presented_frame_shows_pixel_for_pixel_in_every_orientation_the_device_offers) {
  for (const PresetCase& c : preset_cases()) {
    use(c.preset);
    // The only window, and the active one: the shell hides its bars only for the active window.
    HWND window = full_screen_window();
    SetForegroundWindow(window);
    display::VideoDetect::record_window(window);
    const display::ModeList modes = display::VideoDetect::get().modes();
    for (int wanted = 0; wanted < 4; ++wanted) {
      if (!modes.supports(wanted)) continue;
      for (display::TileSet tiles : {display::TileSet::gather, display::TileSet::staged})
        for (unsigned flags : {0u, display::PRESENT_WAIT_FOR_REFRESH}) {
          SCOPED_TRACE(std::string(c.preset) + " orientation " + std::to_string(wanted) + " tiles " +
                       std::to_string(static_cast<int>(tiles)) + " flags " + std::to_string(flags));
          DisplayParameters parameters{0, 0, wanted, 1};
          display::Display::Options options;
          options.tiles = tiles;
          auto shown = display::Display::Create(window, parameters, options);
          ASSERT_NE(shown, nullptr);
          EXPECT_EQ(parameters.orientation, wanted);
          const int salt = wanted * 4 + static_cast<int>(tiles) * 2 + static_cast<int>(flags);
          ASSERT_TRUE(shown->begin_frame());
          draw_encoded(*shown->get_back_buffer(), salt);
          ASSERT_TRUE(shown->swap(flags));
          EXPECT_EQ(misplaced(parameters, wanted, salt), 0);
        }
    }
    DestroyWindow(window);
  }
}

}  // namespace

namespace {

// Makes the drivers detection asks for, except that the types listed fail to initialise.
std::vector<int> failing_types;

class FailingDriver final : public display::VideoDriver {
 public:
  bool initialize(HWND, const DisplayParameters&, const display::DetectionRecord&) override { return false; }
  display::Surface* begin_frame() override { return nullptr; }
  void present(unsigned) override {}
  void set_update_rect(const RECT&) override {}
  void wait_for_refresh() override {}
};

std::unique_ptr<display::VideoDriver> make_or_fail(int type) {
  for (int failing : failing_types)
    if (failing == type) return std::make_unique<FailingDriver>();
  return display::CreateDriver(type);
}

TEST_F(PresetTest, a_driver_that_fails_to_initialise_gives_way_to_the_next_down_to_gdi) {
  use("display-xscale");
  HWND window = full_screen_window();
  display::VideoDetect::record_window(window);
  const display::VideoDetect& detection = display::VideoDetect::get();
  std::vector<int> detected;
  for (int i = 0; i < detection.driver_count(); ++i) detected.push_back(detection.driver(i));
  ASSERT_EQ(detected, (std::vector<int>{display::DRIVER_GDI, display::DRIVER_GAPI, display::DRIVER_XSCALE}));

  const struct {
    std::vector<int> failing;
    std::type_index chosen;
  } cases[] = {
      {{}, typeid(display::XScale)},
      {{display::DRIVER_XSCALE}, typeid(display::GAPI)},
      {{display::DRIVER_XSCALE, display::DRIVER_GAPI}, typeid(display::GDIDriver)},
  };
  DisplayParameters any{0, 0, display::ORIENTATION_ANY, 1};
  for (const auto& c : cases) {
    failing_types = c.failing;
    auto chosen = display::choose_driver(window, any, detection.record(), detected, make_or_fail);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::type_index(typeid(*chosen)), c.chosen);
  }
  failing_types = {display::DRIVER_XSCALE, display::DRIVER_GAPI, display::DRIVER_GDI};
  EXPECT_EQ(display::choose_driver(window, any, detection.record(), detected, make_or_fail), nullptr);
  failing_types.clear();
}

}  // namespace
