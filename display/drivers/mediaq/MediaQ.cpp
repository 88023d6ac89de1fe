#include "display/drivers/mediaq/MediaQ.h"

#include <vector>

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"
#include "platform/device/Panel.h"

namespace display {

namespace {

// The chip decodes the low 19 address bits; its frame never starts below this in them.
constexpr std::uint32_t address_bits = 0x7FFFF;
constexpr std::uint32_t lowest_frame = 0x42000;
// Ordinary memory clears a frame within this many milliseconds. Under one millisecond is
// very fast memory, not the chip, just as well.
constexpr std::uint32_t ordinary_memory_ms = 14;
// A millisecond clock that does not move in this many readings is broken; the memory is
// then taken as ordinary rather than waiting for ever.
constexpr long clock_readings = 1'000'000;

}  // namespace

bool MediaQ::Detect(const DetectionRecord& record) {
  if ((record.frame_address & address_bits) < lowest_frame) return false;
  if (record.pitch <= 0 || record.height <= 0) return false;
  const std::uint64_t bytes = static_cast<std::uint64_t>(record.pitch) * static_cast<std::uint64_t>(record.height);
  if (bytes > MAX_FRAME_BYTES) return false;

  void* frame = nullptr;
  try {
    frame = os::device_ptr(record.frame_address, static_cast<std::uint32_t>(bytes));
  } catch (const os::ProcessorFault&) {
    return false;
  }
  const std::vector<std::uint8_t> black(bytes, 0);

  // Starting right as the clock ticks keeps the measurement from losing most of a millisecond.
  const std::uint32_t before = milliseconds();
  std::uint32_t start = before;
  for (long reading = 0; start == before; ++reading) {
    if (reading == clock_readings) return false;
    start = milliseconds();
  }
  os::write_block(frame, black.data(), black.size());
  const std::uint32_t taken = milliseconds() - start;
  return taken > ordinary_memory_ms;
}

bool MediaQ::initialize(HWND window, const DisplayParameters&, const DetectionRecord& record) {
  if (!IsWindow(window)) return false;
  if (record.width <= 0 || record.height <= 0 || record.pitch < 2 * record.width || record.frame_address == 0)
    return false;
  record_ = record;
  // Drawing straight into the memory shown would show half-drawn frames: the program gets
  // a back buffer.
  record_.swap_capability = SWAP_NONE;
  const std::uint64_t bytes = static_cast<std::uint64_t>(record.pitch) * static_cast<std::uint64_t>(record.height);
  if (bytes > 0xFFFFFFFFu) return false;
  screen_.pixels = os::device_ptr(record.frame_address, static_cast<std::uint32_t>(bytes));
  screen_.width = record.width;
  screen_.height = record.height;
  screen_.pitch = record.pitch;
  return true;
}

Surface* MediaQ::begin_frame() { return screen_.pixels ? &screen_ : nullptr; }

void MediaQ::present(unsigned) {
  // The frame was written straight into screen memory; the panel shows it anew.
  platform::device::frame_presented();
}

}  // namespace display
