// Physical memory (a controller's registers, a frame the controller reads) mapped into the
// program's address space, and what the LCD controllers of the two ARM processor families
// say about the panel they drive.
#pragma once

#include <cstdint>

namespace display {

// The device address at which `size` bytes from `physical` can be reached, or 0 when they
// cannot be mapped (no kernel mode, nothing there). Made in kernel mode.
std::uint32_t map_physical(std::uint32_t physical, std::uint32_t size);
// Releases what map_physical gave.
void unmap_physical(std::uint32_t address);

// A panel as its LCD controller is programmed. `registers` stays mapped for the process.
struct LcdController {
  bool usable = false;
  std::uint32_t registers = 0;  // device address of the register block
  std::uint32_t dma_base = 0;   // physical address of the frame's DMA block (StrongARM)
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  int palette_size = 0;  // bytes before the first pixel (StrongARM)
  int pitch = 0;
};

// Probed once each and kept; usable only when the controller is on and runs at 16 bits.
const LcdController& strongarm_lcd();
const LcdController& xscale_lcd();

// Forgets the probes and the page size (tests switch devices within one process).
void forget_lcd_probes();

}  // namespace display
