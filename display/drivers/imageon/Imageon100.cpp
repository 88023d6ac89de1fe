#include "display/drivers/imageon/Imageon100.h"

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"
#include "display/SystemFunctions.h"
#include "platform/device/Panel.h"

namespace display {

namespace {

// How often and how long (milliseconds) begin_frame waits for the chip to finish drawing.
constexpr int completion_waits = 32;
constexpr DWORD completion_wait = 100;

// Every call the driver makes after detection; without any of them it cannot work.
bool driver_functions_bound(const CoreLinkFunctions& chip) {
  return chip.loaded && chip.AtiCore_ProcessAttach && chip.AtiCore_ProcessDetach && chip.AtiCore_AllocateSurface &&
         chip.AtiCore_DestroySurface && chip.AtiCore_AllocOverlay && chip.AtiCore_ReleaseOverlay &&
         chip.AtiCore_SetupOverlay && chip.AtiCore_SetOverlayPos && chip.AtiCore_SetOverlayOnOff &&
         chip.AtiCore_WaitComplete && chip.AtiCore_SetupMemoryTransfer && chip.AtiCore_TerminateMemoryTransfer;
}

// Runs a chip call whose failure the caller can live with: a processor fault raised by the
// chip is swallowed, so that it cannot take the program with it. False when it faulted.
template <class Call>
bool without_fault(Call call) {
  try {
    call();
    return true;
  } catch (const os::ProcessorFault&) {
    return false;
  }
}

// Both 16-bit halves of a description word carry the same extent.
constexpr DWORD both_halves(int extent) {
  return static_cast<DWORD>(extent & 0xFFFF) | static_cast<DWORD>(extent & 0xFFFF) << 16;
}

}  // namespace

bool Imageon100::Detect() {
  const int model = device_model();
  if (model != MODEL_TOSHIBA_E740 && model != MODEL_TOSHIBA_E750) return false;
  const CoreLinkFunctions& chip = corelink_functions();
  if (!chip.loaded || !chip.AtiCore_AllocOverlay || !chip.AtiCore_AllocateSurface) return false;
  try {
    if (chip.AtiCore_ProcessAttach) chip.AtiCore_ProcessAttach();
    if (chip.AtiCore_ProcessDetach) chip.AtiCore_ProcessDetach();
  } catch (const os::ProcessorFault&) {
    return false;
  }
  return true;
}

Imageon100::~Imageon100() {
  const CoreLinkFunctions& chip = corelink_functions();
  // Each step is tried even after one faulted, so that as much as possible is given back.
  without_fault([&] { close_transfer(); });
  if (has_overlay_) {
    without_fault([&] { chip.AtiCore_SetOverlayOnOff(overlay_, FALSE); });
    without_fault([&] { chip.AtiCore_ReleaseOverlay(overlay_); });
  }
  if (has_surface_) without_fault([&] { chip.AtiCore_DestroySurface(surface_); });
  if (attached_) without_fault([&] { chip.AtiCore_ProcessDetach(); });
}

bool Imageon100::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  if (attached_ || !IsWindow(window)) return false;
  const CoreLinkFunctions& chip = corelink_functions();
  if (!driver_functions_bound(chip)) return false;
  if (record.width <= 0 || record.height <= 0 || record.width > 0xFFFF || record.height > 0xFFFF) return false;

  record_ = record;
  record_.bits_per_pixel = 16;
  record_.pitch = record_.width * 2;
  record_.orientation = 0;
  record_.swap_capability = SWAP_NONE;
  // The frame moves with every memory transfer; there is no fixed address to report.
  record_.frame_address = 0;

  // A processor fault from here on reaches the caller; the destructor undoes what was done.
  if (!chip.AtiCore_ProcessAttach()) return false;
  attached_ = true;
  // In bytes: every byte of the frame is written, so the surface must hold them all.
  const DWORD bytes = static_cast<DWORD>(record_.pitch) * static_cast<DWORD>(record_.height);
  if (!chip.AtiCore_AllocateSurface(&surface_, &surface_offset_, bytes, 0)) return false;
  has_surface_ = true;
  if (!chip.AtiCore_AllocOverlay(&overlay_)) return false;
  has_overlay_ = true;
  const DWORD description[6] = {surface_offset_, 0, both_halves(record_.width), both_halves(record_.height), 0, 8};
  if (!chip.AtiCore_SetupOverlay(overlay_, description)) return false;
  if (!chip.AtiCore_SetOverlayPos(overlay_, 0, 0)) return false;
  set_overlay(true);
  ready_ = true;
  return true;
}

Surface* Imageon100::begin_frame() {
  if (!ready_) return nullptr;
  if (transfer_open_) return &screen_;
  const CoreLinkFunctions& chip = corelink_functions();
  try {
    bool idle = false;
    for (int wait = 0; wait < completion_waits && !idle; ++wait) idle = chip.AtiCore_WaitComplete(completion_wait);
    if (!idle) return nullptr;
    void* address = nullptr;
    if (!chip.AtiCore_SetupMemoryTransfer(surface_offset_, &address)) return nullptr;
    transfer_open_ = true;
    // A transfer that gives no address is useless, but it is open on the chip all the same.
    const auto device_address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    if (device_address == 0) {
      close_transfer();
      return nullptr;
    }
    const auto bytes = static_cast<std::uint32_t>(record_.pitch) * static_cast<std::uint32_t>(record_.height);
    screen_.pixels = os::device_ptr(device_address, bytes);
  } catch (const os::ProcessorFault&) {
    without_fault([&] { close_transfer(); });
    return nullptr;
  }
  screen_.width = record_.width;
  screen_.height = record_.height;
  screen_.pitch = record_.pitch;
  return &screen_;
}

void Imageon100::present(unsigned) {
  without_fault([&] { close_transfer(); });
  platform::device::frame_presented();
}

void Imageon100::resume() {
  if (ready_) without_fault([&] { set_overlay(true); });
}

void Imageon100::suspend() {
  without_fault([&] { close_transfer(); });
  if (ready_) without_fault([&] { set_overlay(false); });
}

void Imageon100::close_transfer() {
  if (!transfer_open_) return;
  // Closed on our side first: a transfer the chip failed to end is not retried forever.
  transfer_open_ = false;
  corelink_functions().AtiCore_TerminateMemoryTransfer();
}

void Imageon100::set_overlay(bool on) { corelink_functions().AtiCore_SetOverlayOnOff(overlay_, on ? TRUE : FALSE); }

}  // namespace display
