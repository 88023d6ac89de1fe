// Serves: ExtEscape on the screen DC (QUERYESCSUPPORT, GETGXINFO, GETRAWFRAMEBUFFER) and
// ChangeDisplaySettingsEx (CDS_TEST queries of the current mode), answered from the
// profile's display hardware. Frame pointers in the records are device addresses.
// Not served: escapes on window or memory DCs (0, as for an unknown escape), and changes
// of the display mode (DISP_CHANGE_BADMODE unless the mode asked for is the current one).
#include <cstring>

#include "platform/device/Device.h"
#include "platform/gdi/DeviceContext.h"
#include "win32/display.h"

namespace {

// GETGXINFO answers only a caller that has put this value in GXDeviceInfo::Version before the
// call. Any other value fails with ERROR_INVALID_PARAMETER.
constexpr LONG gx_info_version = 100;

// Turns the profile's 32-bit device address into a pointer value without translating it to host
// memory. A caller that wants the bytes must still go through device_ptr.
void* device_address(std::uint32_t address) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)); }

}  // namespace

// Looks the handle up under the GDI lock and releases the lock before the switch, because only the
// kind of DC matters after that. An unknown handle gives -1 with ERROR_INVALID_HANDLE, and a
// window or memory DC gives 0 for every escape.
int ExtEscape(HDC handle, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  // Read before the GDI lock is taken. The reference stays valid even if reload_profile runs
  // meanwhile.
  const platform::device::DisplayHardware& hw = platform::device::profile().display;
  {
    std::lock_guard lock(platform::gdi::gdi_mutex());
    platform::gdi::DeviceContext* dc = platform::gdi::find_dc(handle);
    if (!dc) {
      SetLastError(ERROR_INVALID_HANDLE);
      return -1;
    }
    if (dc->memory || dc->target.window) return 0;
  }
  switch (escape) {
    case QUERYESCSUPPORT: {
      // The input holds the escape number being asked about as a DWORD. It is copied out with
      // memcpy because the input buffer need not be aligned.
      if (!input || inputSize < static_cast<int>(sizeof(DWORD))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      DWORD asked = 0;
      std::memcpy(&asked, input, sizeof asked);
      // QUERYESCSUPPORT always reports itself. The two frame escapes are reported only when the
      // profile defines their records, which keeps this answer and the cases below in step.
      bool served =
          asked == QUERYESCSUPPORT || (asked == GETGXINFO && hw.gxinfo) || (asked == GETRAWFRAMEBUFFER && hw.raw_frame);
      return served ? 1 : 0;
    }
    case GETGXINFO: {
      if (!hw.gxinfo) return 0;
      auto* info = reinterpret_cast<GXDeviceInfo*>(output);
      // The record is filled in place, so the size and the Version tag are both checked before any
      // field is written.
      if (!info || outputSize < static_cast<int>(sizeof(GXDeviceInfo)) || info->Version != gx_info_version) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      const platform::device::GxInfoSpec& gx = *hw.gxinfo;
      info->pvFrameBuffer = device_address(gx.frame);
      info->cbStride = gx.stride;
      info->cxWidth = gx.width;
      info->cyHeight = gx.height;
      info->cBPP = gx.bpp;
      info->ffFormat = gx.format;
      std::memset(info->reserved, 0, sizeof info->reserved);
      return 1;
    }
    case GETRAWFRAMEBUFFER: {
      if (!hw.raw_frame) return 0;
      if (!output || outputSize < static_cast<int>(sizeof(RawFrameBufferInfo))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      const platform::device::RawFrameSpec& raw = *hw.raw_frame;
      // Built on the stack and copied out whole, so a misaligned output buffer is never written
      // through a typed pointer.
      RawFrameBufferInfo info{};
      info.wFormat = static_cast<WORD>(raw.format);
      info.wBPP = static_cast<WORD>(raw.bpp);
      info.pFramePointer = device_address(raw.frame);
      info.cxStride = raw.x_stride;
      info.cyStride = raw.y_stride;
      info.cxPixels = raw.x_pixels;
      info.cyPixels = raw.y_pixels;
      std::memcpy(output, &info, sizeof info);
      return 1;
    }
    default:
      return 0;
  }
}

LONG ChangeDisplaySettingsEx(LPCWSTR deviceName, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
  // Only the default display (a null device name) with a mode record is served.
  if (deviceName || !mode) return DISP_CHANGE_BADPARAM;
  const platform::device::Profile& p = platform::device::profile();
  DEVMODEW current{};
  current.dmBitsPerPel = static_cast<DWORD>(p.screen_bits);
  current.dmPelsWidth = static_cast<DWORD>(p.screen_width);
  current.dmPelsHeight = static_cast<DWORD>(p.screen_height);
  current.dmDisplayOrientation = p.display.display_orientation;
  // With CDS_TEST, each field flagged in dmFields is overwritten with the current mode and the
  // call succeeds. This is how a caller reads back the screen size, depth and orientation.
  if (flags & CDS_TEST) {
    if (mode->dmFields & DM_BITSPERPEL) mode->dmBitsPerPel = current.dmBitsPerPel;
    if (mode->dmFields & DM_PELSWIDTH) mode->dmPelsWidth = current.dmPelsWidth;
    if (mode->dmFields & DM_PELSHEIGHT) mode->dmPelsHeight = current.dmPelsHeight;
    if (mode->dmFields & DM_DISPLAYORIENTATION) mode->dmDisplayOrientation = current.dmDisplayOrientation;
    return DISP_CHANGE_SUCCESSFUL;
  }
  // A field not flagged in dmFields counts as matching. For example, asking for only DM_PELSWIDTH
  // 240 on a 240x320 profile succeeds, while asking for 480 gets DISP_CHANGE_BADMODE.
  bool same = (!(mode->dmFields & DM_BITSPERPEL) || mode->dmBitsPerPel == current.dmBitsPerPel) &&
              (!(mode->dmFields & DM_PELSWIDTH) || mode->dmPelsWidth == current.dmPelsWidth) &&
              (!(mode->dmFields & DM_PELSHEIGHT) || mode->dmPelsHeight == current.dmPelsHeight) &&
              (!(mode->dmFields & DM_DISPLAYORIENTATION) || mode->dmDisplayOrientation == current.dmDisplayOrientation);
  return same ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
}
