#include "display/drivers/lcd/StrongARM.h"

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"

namespace display {

namespace {

// The controller's current DMA address.
constexpr std::uint32_t CURRENT_DMA_ADDRESS = 20;
// Where that model's panel memory is, whatever the game display library reports.
constexpr std::uint32_t IPAQ_H3800_FRAME = 0xAC050020;

}  // namespace

bool StrongARM::Detect() { return processor_type() == PROCESSOR_STRONGARM && strongarm_lcd().usable; }

bool StrongARM::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  const LcdController& lcd = strongarm_lcd();
  if (!accept(window, record, lcd)) return false;
  if (device_model() == MODEL_IPAQ_H3800) {
    record_.orientation = ORIENTATION_ROTATE90CW;
    record_.frame_address = IPAQ_H3800_FRAME;
  }
  if (!open_screen()) return false;
  // A copy started while the DMA reads these rows near the end of the frame is done with the
  // top rows before the DMA comes back to them.
  std::int64_t first_pixel = static_cast<std::int64_t>(lcd.dma_base) + lcd.palette_size;
  refresh_.position = os::device_ptr(lcd.registers + CURRENT_DMA_ADDRESS, 4);
  refresh_.low = static_cast<std::uint32_t>(first_pixel + std::int64_t{record_.pitch} * (record_.height - 34));
  refresh_.high = static_cast<std::uint32_t>(first_pixel + std::int64_t{record_.pitch} * (record_.height - 20));
  return true;
}

}  // namespace display
