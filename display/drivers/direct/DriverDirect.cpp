/*
 * Finds the frame a screen's game information escape reports and draws straight into it. Detect
 * fills the record, which initialize copies and maps as the screen surface. The constructor
 * settles once whether the DMA engine is used. With DMA, begin_frame waits for the engine,
 * set_update_rect keeps the copy area, and present copies it; without DMA, present only marks the
 * frame as shown.
 */
#include "display/drivers/direct/DriverDirect.h"

#include "display/DeviceInfo.h"
#include "display/SystemFunctions.h"
#include "platform/device/Panel.h"

namespace display {

namespace {

// An engine that never reports ready must not freeze the program: after this long the frame
// is handed out anyway, at worst showing a torn copy.
constexpr std::uint32_t dma_wait_limit_milliseconds = 100;

}  // namespace

bool DriverDirect::Detect(DetectionRecord& record) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  const DWORD escape = GETGXINFO;
  GXDeviceInfo info{};
  info.Version = 100;
  // The support query comes first, so the info escape is only sent to a screen that serves it.
  const bool served =
      ExtEscape(screen, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), 0, nullptr) > 0 &&
      ExtEscape(screen, GETGXINFO, 0, nullptr, sizeof info, reinterpret_cast<LPSTR>(&info)) > 0;
  ReleaseDC(nullptr, screen);
  if (!served) return false;
  // In a landscape frame the escape's height is the record's width, and its width the record's
  // height.
  const bool landscape = info.ffFormat & kfLandscape;
  record.frame_address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(info.pvFrameBuffer));
  record.orientation = landscape ? 1 : 0;
  record.width = static_cast<std::int32_t>(landscape ? info.cyHeight : info.cxWidth);
  record.height = static_cast<std::int32_t>(landscape ? info.cxWidth : info.cyHeight);
  record.pitch = static_cast<std::int32_t>(info.cbStride);
  return true;
}

DriverDirect::DriverDirect() {
  const int model = device_model();
  const GxDmaFunctions& dma = gxdma_functions();
  // Copying through the engine needs its copy function; the readiness question has a fallback.
  dma_ = model != MODEL_COMPALE_P6C && model != MODEL_TYPHOON && dma.loaded && dma.DmaDRAMtoVRAM;
}

bool DriverDirect::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  if (!IsWindow(window) || !record.frame_address) return false;
  record_ = record;
  // Without DMA the program draws into panel memory itself, so there is nothing to copy.
  record_.swap_capability = dma_ ? SWAP_COPY : SWAP_NONE;
  if (!map_screen(record_.frame_address)) return false;
  set_update_rect(RECT{0, 0, record_.width, record_.height});
  return true;
}

Surface* DriverDirect::begin_frame() {
  if (dma_) {
    const GxDmaFunctions& dma = gxdma_functions();
    const std::uint32_t start = milliseconds();
    while (!dma.IsDMAReady()) {
      // Unsigned subtraction keeps the limit right when the millisecond counter wraps.
      if (milliseconds() - start >= dma_wait_limit_milliseconds) break;
      Sleep(0);
    }
  }
  return &screen_;
}

void DriverDirect::present(unsigned) {
  if (!dma_) {
    platform::device::frame_presented();
    return;
  }
  // An empty rectangle starts no copy.
  if (update_width_ && update_height_)
    gxdma_functions().DmaDRAMtoVRAM(update_x_, update_y_, update_width_, update_height_);
}

void DriverDirect::set_update_rect(const RECT& rect) {
  if (!dma_) return;
  // Example: left 5 and right 10 give x 4 and width (10 − 4 + 3) & ~3 = 8, which covers pixels 4
  // to 11.
  const LONG left = rect.left & ~3;
  update_x_ = static_cast<DWORD>(left);
  update_y_ = static_cast<DWORD>(rect.top);
  update_width_ = static_cast<DWORD>((rect.right - left + 3) & ~3);
  update_height_ = static_cast<DWORD>(rect.bottom - rect.top);
}

}  // namespace display
