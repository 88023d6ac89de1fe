/*
 * Shared steps of the drivers over an LCD controller. accept checks the window and controller and
 * copies the record, and open_screen checks that record's layout and maps its frame. Subclasses
 * call accept before open_screen, because open_screen reads record_ as accept and any
 * model-specific changes left it.
 */
#include "display/drivers/lcd/LcdDriver.h"

#include <cstring>

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"
#include "platform/device/Panel.h"

namespace display {

namespace {

constexpr std::uint32_t ALIAS_BIT = 0x20000000;

}  // namespace

std::uint32_t settle_frame_address(std::uint32_t address, std::uint32_t bytes) {
  // An address without the bit is used as given, with no comparison.
  if (!(address & ALIAS_BIT)) return address;
  std::uint32_t other = address & ~ALIAS_BIT;
  const void* here = os::device_ptr(address, bytes);
  const void* there = os::device_ptr(other, bytes);
  // The bit is dropped only when both windows read byte for byte the same; any mismatch keeps the
  // address as reported.
  return std::memcmp(here, there, bytes) == 0 ? other : address;
}

bool LcdDriver::accept(HWND window, const DetectionRecord& record, const LcdController& lcd) {
  record_ = record;
  if (!IsWindow(window) || !record.frame_address || !lcd.usable) return false;
  record_.swap_capability = SWAP_NONE;
  return true;
}

bool LcdDriver::open_screen() {
  // Rows that do not fit their pitch would have the program write past the frame.
  if (record_.width <= 0 || record_.height <= 0 || record_.pitch < 2 * record_.width) return false;
  // For example, a pitch of 480 bytes and 320 rows give 153600 bytes.
  auto bytes = static_cast<std::uint32_t>(record_.pitch) * static_cast<std::uint32_t>(record_.height);
  return map_screen(settle_frame_address(record_.frame_address, bytes));
}

void LcdDriver::present(unsigned) { platform::device::frame_presented(); }

void LcdDriver::wait_for_refresh() {
  // The position stays null until a subclass's initialize sets it, so until then this returns at
  // once.
  if (!refresh_.position) return;
  Sleep(0);
  std::uint32_t start = milliseconds();
  for (int reads = 0; reads < REFRESH_WAIT_READS; ++reads) {
    if (refresh_.contains(os::read_register(refresh_.position))) return;
    // Unsigned subtraction keeps the elapsed time right even when the clock wraps.
    if (milliseconds() - start >= REFRESH_WAIT_MILLISECONDS) return;
  }
}

}  // namespace display
