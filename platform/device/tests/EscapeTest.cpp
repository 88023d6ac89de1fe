/*
 * Checks what the screen DC serves under each display preset: its device caps, which escapes
 * QUERYESCSUPPORT reports, and the records that GETGXINFO and GETRAWFRAMEBUFFER fill. It also
 * checks that their frame pointers are device addresses which device_ptr translates into the
 * profile's memory objects, and how malformed requests, memory DCs and released DCs answer. The
 * fixture's use(preset, keys) rebuilds the device before each case, and each case takes and
 * releases its own screen DC. ChangeDisplaySettingsEx is checked for reporting the current mode
 * with CDS_TEST and for refusing any other orientation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/tests/HardwareTestSupport.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/display.h"
#include "win32/gdi.h"
#include "win32/kernel.h"

namespace {

class Escapes : public hardware_test::HardwareFixture {};

// QUERYESCSUPPORT takes the escape number as its input buffer. It answers positive when that
// escape is served and 0 when it is not.
int query(HDC dc, DWORD escape) {
  return ExtEscape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr);
}

using hardware_test::address_of;

TEST_F(Escapes, screen_dc_answers_what_the_profile_serves) {
  struct Case {
    const char* preset;
    int width, height, bits;
    bool gx_info, raw_frame;
  };
  // The last two columns say which escape each preset answers. A GAPI preset does not imply
  // GETGXINFO: the DRAM one answers it, yet reports false here, while the open-fails one reports
  // true.
  const Case cases[] = {
      {"display-gdi12", 240, 320, 12, false, false},     {"display-gdi32", 240, 320, 32, false, false},
      {"display-gapi-dram", 240, 320, 16, false, false}, {"display-gapi-open-fails", 240, 320, 16, true, false},
      {"display-direct-dma", 240, 320, 16, true, false}, {"display-vga", 480, 640, 16, false, true},
      {"display-vga-model8", 240, 320, 16, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    use(c.preset);
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), c.width);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), c.height);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.bits);
    EXPECT_GT(query(screen, QUERYESCSUPPORT), 0);
    EXPECT_EQ(query(screen, GETGXINFO) > 0, c.gx_info);
    EXPECT_EQ(query(screen, GETRAWFRAMEBUFFER) > 0, c.raw_frame);
    // An escape number that no preset serves answers 0, not -1.
    EXPECT_EQ(query(screen, 0x20002), 0);
    GXDeviceInfo info{};
    // GETGXINFO only accepts Version 100. The malformed-request test shows 99 giving -1.
    info.Version = 100;
    EXPECT_EQ(ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)) > 0, c.gx_info);
    RawFrameBufferInfo raw{};
    EXPECT_EQ(ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw, reinterpret_cast<LPSTR>(&raw)) > 0,
              c.raw_frame);
    ReleaseDC(nullptr, screen);
  }
}

TEST_F(Escapes, records_carry_device_addresses_of_mapped_frames) {
  use("display-direct-nodma");
  HDC screen = GetDC(nullptr);
  GXDeviceInfo info{};
  info.Version = 100;
  ASSERT_EQ(ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 1);
  // The record carries a 32-bit device address, not a host pointer, which is why address_of is
  // used to compare it.
  EXPECT_EQ(address_of(info.pvFrameBuffer), 0x0A000000u);
  // 480 bytes per row = 240 pixels * 2 bytes at 16 bpp.
  EXPECT_EQ(info.cbStride, 480u);
  EXPECT_EQ(info.cxWidth, 240u);
  EXPECT_EQ(info.cyHeight, 320u);
  EXPECT_EQ(info.cBPP, 16u);
  EXPECT_EQ(info.ffFormat & kfLandscape, 0u);
  // The whole frame, 480 * 320 = 153600 bytes, translates to the start of the "frame" object.
  EXPECT_EQ(platform::device::device_ptr(address_of(info.pvFrameBuffer), info.cbStride * info.cyHeight),
            platform::device::memory_object("frame"));
  ReleaseDC(nullptr, screen);

  use("display-vga");
  screen = GetDC(nullptr);
  RawFrameBufferInfo raw{};
  ASSERT_EQ(ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw, reinterpret_cast<LPSTR>(&raw)), 1);
  EXPECT_EQ(raw.wFormat, FORMAT_565);
  EXPECT_EQ(raw.wBPP, 16);
  EXPECT_EQ(address_of(raw.pFramePointer), 0x0A000000u);
  EXPECT_EQ(raw.cxStride, 2);
  // cyStride 960 = 480 pixels * cxStride 2.
  EXPECT_EQ(raw.cyStride, 960);
  EXPECT_EQ(raw.cxPixels, 480);
  EXPECT_EQ(raw.cyPixels, 640);
  ReleaseDC(nullptr, screen);
}

TEST_F(Escapes, malformed_requests_fail_and_other_dcs_serve_nothing) {
  // The extra rawframebuffer key lets this preset answer GETRAWFRAMEBUFFER, so its short-buffer
  // case below reaches the size check.
  use("display-direct-nodma", "rawframebuffer = 1 16 0x0A000000 2 480 240 320\n");
  HDC screen = GetDC(nullptr);
  GXDeviceInfo info{};
  info.Version = 99;
  EXPECT_EQ(ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), -1);
  info.Version = 100;
  // An output buffer one byte short of the record gives -1, the same as a wrong version.
  EXPECT_EQ(ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info - 1, reinterpret_cast<LPSTR>(&info)), -1);
  RawFrameBufferInfo raw{};
  EXPECT_EQ(ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw - 1, reinterpret_cast<LPSTR>(&raw)), -1);
  // Two input bytes cannot hold a DWORD escape number, so the query itself is malformed and gives
  // -1.
  EXPECT_EQ(ExtEscape(screen, QUERYESCSUPPORT, 2, "\0\0", 0, nullptr), -1);

  HDC memory = CreateCompatibleDC(nullptr);
  // A memory DC serves no escapes. It answers 0, unlike a released DC, which answers -1.
  EXPECT_EQ(query(memory, GETGXINFO), 0);
  EXPECT_EQ(ExtEscape(memory, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)), 0);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(query(screen, GETGXINFO), -1) << "a released DC";
}

TEST_F(Escapes, screen_dc_may_be_missing) {
  // With screen_dc = fails in the profile, GetDC for the screen returns null.
  use("display-gdi16", "screen_dc = fails\n");
  EXPECT_EQ(GetDC(nullptr), nullptr);
}

TEST_F(Escapes, display_settings_test_reports_the_current_mode) {
  struct Case {
    const char* preset;
    const char* keys;
    DWORD orientation, width, height;
  };
  const Case cases[] = {
      {"display-gdi16", "", DMDO_0, 240, 320},
      {"display-gdi16", "display_orientation = 1\n", DMDO_90, 240, 320},
      {"display-vga", "display_orientation = 4\n", DMDO_270, 480, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.keys);
    use(c.preset, c.keys);
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION | DM_PELSWIDTH | DM_PELSHEIGHT;
    // Sentinels: 77 sits in a field that was not asked for and must survive. 99 must be
    // overwritten with the current orientation.
    mode.dmBitsPerPel = 77;
    mode.dmDisplayOrientation = 99;
    // CDS_TEST fills only the fields named in dmFields with the current mode and changes nothing.
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(mode.dmDisplayOrientation, c.orientation);
    EXPECT_EQ(mode.dmPelsWidth, c.width);
    EXPECT_EQ(mode.dmPelsHeight, c.height);
    EXPECT_EQ(mode.dmBitsPerPel, 77u) << "a field not asked for is left alone";

    // Applying the current mode succeeds. Asking for any other orientation gives
    // DISP_CHANGE_BADMODE.
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
    mode.dmDisplayOrientation = c.orientation == DMDO_0 ? DMDO_180 : DMDO_0;
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, 0, nullptr), DISP_CHANGE_BADMODE);
  }
  // With no mode to fill, CDS_TEST gives DISP_CHANGE_BADPARAM.
  EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, nullptr, nullptr, CDS_TEST, nullptr), DISP_CHANGE_BADPARAM);
}

}  // namespace
