// What the drivers over an ARM processor's own LCD controller share: the frame is memory the
// controller reads by DMA, so the program draws into it directly (through its own back
// buffer: the swap capability is 0), and waiting for the refresh means watching the
// controller's read position until it is past the rows the program is about to change.
#pragma once

#include <cstdint>

#include "display/PhysicalMemory.h"
#include "display/VideoDriver.h"

namespace display {

// Readings of a controller register that say where its DMA is.
struct RefreshWindow {
  const volatile void* position = nullptr;  // the register, as read; null: no waiting
  std::uint32_t busy = 0;                   // bits that must be clear
  std::uint32_t position_mask = 0xFFFFFFFF;
  std::uint32_t low = 0;  // inclusive bounds of the position
  std::uint32_t high = 0;

  bool contains(std::uint32_t reading) const {
    std::uint32_t where = reading & position_mask;
    return (reading & busy) == 0 && where >= low && where <= high;
  }
};

class LcdDriver : public VideoDriver {
 public:
  // The wait for the refresh gives up after about one frame period, or after this many reads
  // when the clock does not move, so that a stopped controller cannot hang the program.
  static constexpr std::uint32_t REFRESH_WAIT_MILLISECONDS = 50;
  static constexpr int REFRESH_WAIT_READS = 250'000;

  Surface* begin_frame() override { return &screen_; }
  void present(unsigned flags) override;
  void set_update_rect(const RECT&) override {}
  // Yields once, then reads the controller until its position lies in the refresh window, or
  // until the wait is given up; the frame is copied either way.
  void wait_for_refresh() override;

  const RefreshWindow& refresh_window() const { return refresh_; }

 protected:
  // Copies the record; false unless the window exists, the record holds a frame address and
  // the controller runs a usable panel.
  bool accept(HWND window, const DetectionRecord& record, const LcdController& lcd);
  // Settles the frame address (settle_frame_address) and makes the screen surface over it. False
  // when the record's frame cannot be drawn; a frame with nothing mapped behind it raises
  // the processor fault.
  bool open_screen();

  RefreshWindow refresh_;
};

// The address at which the frame of `bytes` bytes at `address` is used: the kernel reaches
// the same memory through two windows that differ in bit 29, and when both show the same
// bytes the one without the bit is taken. With the bit set, faults when either window has
// nothing behind it.
std::uint32_t settle_frame_address(std::uint32_t address, std::uint32_t bytes);

}  // namespace display
