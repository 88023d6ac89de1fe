/*
 * Checks that the emulated panel shows exactly the frame a program wrote through each display path
 * a preset offers: the game display library, the frame and raw frame escapes, a DMA copy, and the
 * chip overlay. Each draw helper writes encoded(x, y) at the device address of pixel (x, y), built
 * from the layout the driver reported. A wrong stride, turn or copy therefore shows up as wrong
 * pixels. The test compares screen::shown() with widened(encoded(x, y)). panel_image stays empty
 * until a driver reaches the panel, and GDI presets show the composed screen instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/Libraries.h"
#include "platform/device/Panel.h"
#include "platform/device/tests/HardwareTestSupport.h"
#include "platform/testing/support/TempDevice.h"
#include "platform/window/Screen.h"
#include "win32/display.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/resources.h"

namespace {

using platform::device::device_ptr;

// Adds nothing to the shared fixture; it only gives these tests their suite name.
class Panel : public hardware_test::HardwareFixture {};

// One pixel of what a person sees of the process, as 0xRRGGBB; 0 outside the screen.
std::uint32_t shown_pixel(int x, int y) {
  platform::window::screen::ScreenImage image = platform::window::screen::shown();
  // Coordinates off the image return 0, the same value as a black pixel.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return 0;
  return image
      .pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
}

// The export is cast without a null check, so every name bound here must be exported by the
// current preset's library.
template <typename Function>
Function bind(HMODULE module, LPCWSTR name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddressW(module, name)));
}

using hardware_test::address_of;

// Neighbours get different values: (1, 0) gives 31 and (0, 1) gives 257. The result wraps at 16
// bits, so (239, 319) = 89392 becomes 89392 − 65536 = 23856.
std::uint16_t encoded(int x, int y) { return static_cast<std::uint16_t>(x * 31 + y * 257); }

std::uint32_t widened(std::uint16_t v) {
  // Splits a 5-6-5 pixel and widens each channel to 8 bits by repeating its top bits below it. For
  // example, red 0x1F becomes 0xF8 | 0x07 = 0xFF, so 0xFFFF widens to 0xFFFFFF.
  std::uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Writes the (x, y)-encoded frame the way a driver does: device address of pixel (0, 0) plus
// the layout's steps, each pixel through the translation call.
void draw(std::uint32_t first, int width, int height, int x_step, int y_step) {
  // Each pixel is mapped on its own as 2 bytes, so a negative step works. The int offset converts
  // to the unsigned address and wraps back below first.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      *static_cast<std::uint16_t*>(device_ptr(first + x * x_step + y * y_step, 2)) = encoded(x, y);
}

void draw_through_game_display() {
  HMODULE gx = LoadLibraryW(u"gx.dll");
  ASSERT_NE(gx, nullptr);
  ASSERT_EQ(bind<GXOpenDisplayProc>(gx, gx_export::OpenDisplay)(nullptr, GX_FULLSCREEN), 1);
  GXDisplayProperties p = bind<GXGetDisplayPropertiesProc>(gx, gx_export::GetDisplayProperties)();
  void* frame = bind<GXBeginDrawProc>(gx, gx_export::BeginDraw)();
  // The width, height and both pitches come from the library, so turned and upside-down presets
  // need nothing beyond what they report.
  draw(address_of(frame), static_cast<int>(p.cxWidth), static_cast<int>(p.cyHeight), p.cbxPitch, p.cbyPitch);
  bind<GXVoidProc>(gx, gx_export::EndDraw)();
  bind<GXVoidProc>(gx, gx_export::CloseDisplay)();
  FreeLibrary(gx);
}

// The frame escape reports the address, size and row stride, and pixels are 2 bytes apart across a
// row. With DMA, the written frame reaches the panel only after DmaDRAMtoVRAM copies the whole
// rectangle.
void draw_through_escape(bool dma) {
  HDC screen = GetDC(nullptr);
  GXDeviceInfo info{};
  // The escape is filled only when the caller names this structure version.
  info.Version = 100;
  ASSERT_EQ(ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 1);
  ReleaseDC(nullptr, screen);
  draw(address_of(info.pvFrameBuffer), static_cast<int>(info.cxWidth), static_cast<int>(info.cyHeight), 2,
       static_cast<int>(info.cbStride));
  if (!dma) return;
  HMODULE library = LoadLibraryW(u"gxdma.dll");
  bind<DmaCopyProc>(library, u"DmaDRAMtoVRAM")(0, 0, info.cxWidth, info.cyHeight);
  FreeLibrary(library);
}

void draw_raw_frame() {
  HDC screen = GetDC(nullptr);
  RawFrameBufferInfo raw{};
  ASSERT_EQ(ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw, reinterpret_cast<LPSTR>(&raw)), 1);
  ReleaseDC(nullptr, screen);
  // Both strides come from the raw frame escape.
  draw(address_of(raw.pFramePointer), raw.cxPixels, raw.cyPixels, raw.cxStride, raw.cyStride);
}

// The model whose LCD scans the raw frame turned: upright pixel (0, 0) is the first of its last row.
void draw_turned_raw_frame() {
  HDC screen = GetDC(nullptr);
  RawFrameBufferInfo raw{};
  ASSERT_EQ(ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw, reinterpret_cast<LPSTR>(&raw)), 1);
  ReleaseDC(nullptr, screen);
  // Address of the first pixel of the last raw row, which is where upright pixel (0, 0) lies.
  const std::uint32_t last_row = address_of(raw.pFramePointer) + (raw.cyPixels - 1) * raw.cyStride;
  // The raw sizes are swapped. An upright step in x moves one raw row up and an upright step in y
  // moves one pixel along, so upright (1, 0) is the first pixel of the row above the last.
  draw(last_row, raw.cyPixels, raw.cxPixels, -raw.cyStride, raw.cxStride);
}

void draw_chip_overlay() {
  HMODULE chip = LoadLibraryW(u"CoreLinkLib.dll");
  DWORD surface = 0, offset = 0, overlay = 0;
  // 153600 bytes is a 240 × 320 frame of 2-byte pixels.
  ASSERT_TRUE(bind<AtiCoreAllocateSurfaceProc>(chip, u"AtiCore_AllocateSurface")(&surface, &offset, 153600, 0));
  ASSERT_TRUE(bind<AtiCoreAllocOverlayProc>(chip, u"AtiCore_AllocOverlay")(&overlay));
  const DWORD description[] = {offset, 0, 240 | (240u << 16), 320 | (320u << 16), 0, 8};
  bind<AtiCoreSetupOverlayProc>(chip, u"AtiCore_SetupOverlay")(overlay, description);
  void* address = nullptr;
  ASSERT_TRUE(bind<AtiCoreSetupMemoryTransferProc>(chip, u"AtiCore_SetupMemoryTransfer")(offset, &address));
  draw(address_of(address), 240, 320, 2, 480);
  bind<AtiCoreProc>(chip, u"AtiCore_TerminateMemoryTransfer")();
  // Pixels written into chip memory do not reach the panel while the overlay is off.
  EXPECT_EQ(platform::device::panel_image(), std::nullopt) << "the overlay is still off";
  bind<AtiCoreSetOverlayOnOffProc>(chip, u"AtiCore_SetOverlayOnOff")(overlay, TRUE);
  FreeLibrary(chip);
}

TEST_F(Panel, shows_the_frame_a_driver_wrote_in_every_layout) {
  struct Case {
    const char* preset;
    std::function<void()> draw;
  };
  // std::function lets the escape path take a lambda that fixes its DMA flag.
  const Case cases[] = {
      {"display-gapi-vram", draw_through_game_display},
      {"display-gapi-dram", draw_through_game_display},
      {"display-gapi-turned-0", draw_through_game_display},
      {"display-gapi-turned-1", draw_through_game_display},
      {"display-gapi-turned-2", draw_through_game_display},
      {"display-gapi-turned-3", draw_through_game_display},
      {"display-gapi-upside-down", draw_through_game_display},
      {"display-strongarm-h3800", draw_through_game_display},
      {"display-xscale", draw_through_game_display},
      {"display-mediaq", draw_through_game_display},
      {"display-direct-dma", [] { draw_through_escape(true); }},
      {"display-direct-nodma", [] { draw_through_escape(false); }},
      {"display-vga", draw_raw_frame},
      {"display-vga-model8", draw_turned_raw_frame},
      {"display-imageon", draw_chip_overlay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    use(c.preset);
    // Every case starts on a fresh device, so an image left by the previous case would show here.
    EXPECT_EQ(platform::device::panel_image(), std::nullopt) << "no driver has reached the panel yet";
    c.draw();
    platform::window::screen::ScreenImage shown = platform::window::screen::shown();
    const platform::device::Profile& profile = platform::device::profile();
    ASSERT_EQ(shown.width, profile.screen_width);
    ASSERT_EQ(shown.height, profile.screen_height);
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x)
        if (shown.pixels[static_cast<std::size_t>(y * shown.width + x)] != widened(encoded(x, y)) && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y;
    // Reads the far corner again through shown_pixel, which indexes the image on its own.
    EXPECT_EQ(shown_pixel(shown.width - 1, shown.height - 1), widened(encoded(shown.width - 1, shown.height - 1)));
  }
}

TEST_F(Panel, gdi_profiles_show_the_composed_screen) {
  use("display-gdi16");
  // A GDI preset has no driver path, so panel_image stays empty both before and after drawing.
  EXPECT_EQ(platform::device::panel_image(), std::nullopt);
  HDC screen = GetDC(nullptr);
  RECT box{10, 20, 30, 40};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The rectangle covers columns 10 to 29 and rows 20 to 39, which contains the checked pixel (15,
  // 25).
  FillRect(screen, &box, red);
  DeleteObject(red);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(shown_pixel(15, 25), 0xFF0000u);
  EXPECT_EQ(shown_pixel(-1, 0), 0u);
}

// With a DRAM frame, writes stay unseen until EndDraw copies them to the panel.
TEST_F(Panel, dram_frame_reaches_the_panel_only_at_the_end_of_drawing) {
  use("display-gapi-dram");
  HMODULE gx = LoadLibraryW(u"gx.dll");
  bind<GXOpenDisplayProc>(gx, gx_export::OpenDisplay)(nullptr, GX_FULLSCREEN);
  // The next line's byte offset 480 × 5 + 2 × 7 is row 5, column 7, with 480 bytes per row and 2
  // per pixel.
  void* frame = bind<GXBeginDrawProc>(gx, gx_export::BeginDraw)();
  *static_cast<std::uint16_t*>(device_ptr(address_of(frame) + 480 * 5 + 2 * 7, 2)) = 0xFFFF;
  EXPECT_EQ(platform::device::panel_image(), std::nullopt) << "drawn, not yet shown";
  bind<GXVoidProc>(gx, gx_export::EndDraw)();
  EXPECT_EQ(shown_pixel(7, 5), 0xFFFFFFu);
  EXPECT_EQ(shown_pixel(8, 5), 0u);
  FreeLibrary(gx);
}

}  // namespace
