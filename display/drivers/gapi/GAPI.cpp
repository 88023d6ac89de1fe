#include "display/drivers/gapi/GAPI.h"

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"
#include "display/Orientation.h"
#include "display/SystemFunctions.h"
#include "platform/device/Panel.h"

namespace display {

namespace {

// What every use of the library calls; a library without one of them cannot be used at all.
bool usable(const GxFunctions& gx) {
  return gx.loaded && gx.GXOpenDisplay && gx.GXCloseDisplay && gx.GXGetDisplayProperties && gx.GXBeginDraw &&
         gx.GXEndDraw;
}

bool fixed_address_model() {
  const int model = device_model();
  return model == MODEL_COMPALE_P6C || model == MODEL_TYPHOON;
}

// Older libraries cannot be asked; their frame is taken to be the screen memory.
int swap_capability_of(const GxFunctions& gx) {
  if (fixed_address_model()) return SWAP_NONE;
  return gx.GXIsDisplayDRAMBuffer && gx.GXIsDisplayDRAMBuffer() ? SWAP_COPY : SWAP_NONE;
}

// The library's pixel steps and size, as the memory lays the frame out.
FrameLayout layout_into(DetectionRecord& record, const GXDisplayProperties& properties) {
  const FrameLayout layout = frame_layout(properties.cbxPitch, properties.cbyPitch,
                                          static_cast<int>(properties.cxWidth), static_cast<int>(properties.cyHeight));
  record.bits_per_pixel = properties.cBPP;
  record.orientation = layout.orientation;
  record.width = layout.width;
  record.height = layout.height;
  record.pitch = layout.pitch;
  return layout;
}

std::uint32_t first_byte(const void* first_pixel, std::int64_t start_offset) {
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(first_pixel)) +
                                    start_offset);
}

bool covers_screen(const DetectionRecord& record) {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  const std::int64_t pixels =
      static_cast<std::int64_t>(GetDeviceCaps(screen, HORZRES)) * GetDeviceCaps(screen, VERTRES);
  ReleaseDC(nullptr, screen);
  return pixels == static_cast<std::int64_t>(record.width) * record.height;
}

}  // namespace

bool GAPI::Detect(DetectionRecord& record, HWND window) {
  const GxFunctions& gx = gx_functions();
  if (!usable(gx) || !gx.GXOpenDisplay(window, GX_FULLSCREEN)) return false;
  DetectionRecord found = record;
  const FrameLayout layout = layout_into(found, gx.GXGetDisplayProperties());
  found.swap_capability = swap_capability_of(gx);
  if (!found.frame_address) {
    if (void* first_pixel = gx.GXBeginDraw()) {
      gx.GXEndDraw();
      found.frame_address = first_byte(first_pixel, layout.start_offset);
    }
  }
  gx.GXCloseDisplay();
  // A library that still reports the older, smaller screen of a larger panel would draw into
  // a corner of it.
  if (!covers_screen(found)) return false;
  record = found;
  return true;
}

GAPI::~GAPI() {
  if (open_) gx_functions().GXCloseDisplay();
}

bool GAPI::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  const GxFunctions& gx = gx_functions();
  if (open_ || !IsWindow(window) || !usable(gx)) return false;
  record_ = record;
  if (!gx.GXOpenDisplay(window, GX_FULLSCREEN)) return false;
  open_ = true;
  start_offset_ = layout_into(record_, gx.GXGetDisplayProperties()).start_offset;
  record_.swap_capability = swap_capability_of(gx);
  fixed_address_ = fixed_address_model();
  return !fixed_address_ || map_screen(record_.frame_address);
}

Surface* GAPI::begin_frame() {
  if (!open_) return nullptr;
  if (fixed_address_) return &screen_;
  const GxFunctions& gx = gx_functions();
  void* first_pixel = gx.GXBeginDraw();
  if (!first_pixel) return nullptr;
  try {
    if (map_screen(first_byte(first_pixel, start_offset_))) return &screen_;
  } catch (const os::ProcessorFault&) {
    // A frame the library placed where no memory is cannot be drawn; the frame is ended.
  }
  gx.GXEndDraw();
  return nullptr;
}

void GAPI::present(unsigned) {
  if (!open_) return;
  if (!fixed_address_) gx_functions().GXEndDraw();
  // A frame in ordinary memory reaches the panel through the library; any other frame was
  // drawn straight into the panel's memory.
  if (record_.swap_capability != SWAP_COPY) platform::device::frame_presented();
}

void GAPI::set_update_rect(const RECT& rect) {
  const GxFunctions& gx = gx_functions();
  if (!open_ || record_.swap_capability != SWAP_COPY || !gx.GXSetViewport) return;
  // The library's rows, from the memory layout's width and height.
  LONG first = rect.top, rows = rect.bottom - rect.top;
  switch (record_.orientation) {
    case 1:
      first = record_.width - rect.right;
      rows = rect.right - rect.left;
      break;
    case 2:
      first = record_.height - rect.bottom;
      break;
    case 3:
      first = rect.left;
      rows = rect.right - rect.left;
      break;
    default:
      break;
  }
  gx.GXSetViewport(static_cast<DWORD>(first), static_cast<DWORD>(rows), 0, 0);
}

void GAPI::resume() {
  const GxFunctions& gx = gx_functions();
  if (open_ && gx.GXResume) gx.GXResume();
}

void GAPI::suspend() {
  const GxFunctions& gx = gx_functions();
  if (open_ && gx.GXSuspend) gx.GXSuspend();
}

}  // namespace display
