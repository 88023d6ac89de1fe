/*
 * Finds the raw frame buffer through the display's escape and writes its layout into the detection
 * record. initialize then only maps the screen at the recorded address, and present tells the
 * panel a frame is ready. initialize uses the record as Detect filled it in, so Detect has to
 * succeed first.
 */
#include "display/drivers/vga/DriverVGA.h"

#include "display/DeviceInfo.h"
#include "display/Orientation.h"
#include "platform/device/Panel.h"

namespace display {

bool DriverVGA::Detect(DetectionRecord& record) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  // QUERYESCSUPPORT checks that the escape is served before it is called.
  const DWORD escape = GETRAWFRAMEBUFFER;
  RawFrameBufferInfo info{};
  const bool served =
      ExtEscape(screen, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0 &&
      ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)) > 0;
  // This is read before the device context is released. Only the product is compared, so a 240x320
  // frame matches a 320x240 screen too.
  const std::int64_t screen_pixels =
      static_cast<std::int64_t>(GetDeviceCaps(screen, HORZRES)) * GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  if (!served || info.cxPixels == 0 || info.cyPixels == 0 || (info.wFormat & 3) != FORMAT_565) return false;
  if (screen_pixels != static_cast<std::int64_t>(info.cxPixels) * info.cyPixels) return false;

  // frame_layout turns the two pixel steps into the orientation, size, pitch and byte offset of
  // the first pixel.
  const FrameLayout layout = frame_layout(info.cxStride, info.cyStride, info.cxPixels, info.cyPixels);
  record.bits_per_pixel = info.wBPP;
  record.orientation = layout.orientation;
  record.width = layout.width;
  record.height = layout.height;
  record.pitch = layout.pitch;
  record.swap_capability = SWAP_NONE;
  // The sum is done in 64 bits, so a negative start offset is taken off the pointer before the
  // result is cut to 32 bits.
  record.frame_address = static_cast<std::uint32_t>(
      static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(info.pFramePointer)) + layout.start_offset);
  // This model's escape reports its frame unturned, though its panel is turned a quarter against it.
  if (device_model() == MODEL_MOTOQ) record.orientation = ORIENTATION_ROTATE90CW;
  return true;
}

bool DriverVGA::initialize(HWND, const DisplayParameters&, const DetectionRecord& record) {
  record_ = record;
  // The window and parameters are ignored; the outcome depends only on mapping the recorded
  // address.
  return map_screen(record_.frame_address);
}

void DriverVGA::present(unsigned) { platform::device::frame_presented(); }

}  // namespace display
