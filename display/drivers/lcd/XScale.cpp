/*
 * Sets up the driver for an XScale processor's LCD controller. After the shared accept and
 * open_screen steps, it points the refresh window at the controller's DMA status register and
 * masks that register into a busy bit and a position.
 */
#include "display/drivers/lcd/XScale.h"

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"

namespace display {

namespace {

// The controller's DMA status: busy in bit 26, the position in the low 21 bits.
constexpr std::uint32_t DMA_STATUS = 0x20C;
constexpr std::uint32_t DMA_BUSY = 1u << 26;
constexpr std::uint32_t DMA_POSITION = 0x1FFFFF;

}  // namespace

bool XScale::Detect() { return processor_type() == PROCESSOR_XSCALE && xscale_lcd().usable; }

bool XScale::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  const LcdController& lcd = xscale_lcd();
  if (!accept(window, record, lcd)) return false;
  if (!open_screen()) return false;
  refresh_.position = os::device_ptr(lcd.registers + DMA_STATUS, 4);
  refresh_.busy = DMA_BUSY;
  refresh_.position_mask = DMA_POSITION;
  // The window covers byte offsets from row 20 to row 34 of the frame. With a pitch of 480, that
  // is positions 9600 through 16320.
  refresh_.low = static_cast<std::uint32_t>(record_.pitch) * 20;
  refresh_.high = static_cast<std::uint32_t>(record_.pitch) * 34;
  return true;
}

}  // namespace display
