/*
 * Maps physical ranges into the process with VirtualAlloc and VirtualCopy in kernel mode. Through
 * those mappings it reads the two LCD controllers' registers to learn a panel's size, depth and
 * pitch. The page size and each controller's probe are found once and kept under one mutex, and
 * forget_lcd_probes empties them. A probe that faults, finds the controller off or finds an
 * unknown depth returns a controller that is not usable.
 */
#include "display/PhysicalMemory.h"

#include <mutex>
#include <optional>

#include "base/DeviceMemory.h"
#include "display/DeviceInfo.h"
#include "win32/display.h"

namespace display {

namespace {

constexpr std::uint32_t STRONGARM_LCD = 0xB0100000;
constexpr std::uint32_t STRONGARM_LCD_SIZE = 44;
constexpr std::uint32_t XSCALE_LCD = 0x44000000;
constexpr std::uint32_t XSCALE_LCD_SIZE = 544;
// Physical addresses from here up are passed to VirtualCopy divided by 256.
constexpr std::uint32_t HIGH_PHYSICAL = 0x20000000;

struct Probes {
  std::mutex mutex;
  std::optional<std::uint32_t> page_size;
  std::optional<LcdController> strongarm;
  std::optional<LcdController> xscale;
};

Probes& probes() {
  static Probes instance;
  return instance;
}

std::uint32_t page_size() {
  Probes& state = probes();
  std::lock_guard lock(state.mutex);
  if (!state.page_size) {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // A reported page size of 0 falls back to 4096, so the modulo in map_physical never divides by
    // zero.
    state.page_size = system.dwPageSize ? system.dwPageSize : 4096;
  }
  return *state.page_size;
}

std::uint32_t reg(std::uint32_t block, std::uint32_t offset) {
  // `block` is a device address from map_physical, and each register is read as 4 bytes.
  return os::read_register(os::device_ptr(block + offset, 4));
}

std::uint16_t physical_word(std::uint32_t physical) {
  std::uint32_t mapped = map_physical(physical, 2);
  if (!mapped) return 0x3000;  // reads as "no usable depth"
  std::uint16_t word = *static_cast<const std::uint16_t*>(os::device_ptr(mapped, 2));
  // The mapping is released as soon as the one word is read.
  unmap_physical(mapped);
  return word;
}

// Example: round_up(240, 16) is 240 and round_up(241, 16) is 256.
int round_up(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

LcdController probe_strongarm() {
  LcdController lcd;
  lcd.registers = map_physical(STRONGARM_LCD, STRONGARM_LCD_SIZE);
  if (!lcd.registers) return lcd;
  std::uint32_t control = reg(lcd.registers, 0);
  if (!(control & 0x1) || !(control & 0x80)) return lcd;
  lcd.dma_base = reg(lcd.registers, 16);
  lcd.width = static_cast<int>(reg(lcd.registers, 32) & 0x3FF) + 16;
  lcd.height = static_cast<int>(reg(lcd.registers, 36) & 0x3FF) + 1;
  // The depth comes from the first word of the DMA block. A word with both 0x3000 bits set, which
  // includes a failed mapping, falls to the default and leaves the controller unusable.
  switch (physical_word(lcd.dma_base) & 0x3000) {
    case 0x0000: lcd.bits_per_pixel = 4, lcd.palette_size = 32; break;
    case 0x1000: lcd.bits_per_pixel = 8, lcd.palette_size = 512; break;
    case 0x2000: lcd.bits_per_pixel = 16, lcd.palette_size = 32; break;
    default: return lcd;
  }
  // Example: 16 bits at width 240 gives 16 * 240 / 8 = 480 bytes.
  lcd.pitch = lcd.bits_per_pixel * round_up(lcd.width, 16) / 8;
  lcd.usable = lcd.bits_per_pixel == 16;
  return lcd;
}

LcdController probe_xscale() {
  LcdController lcd;
  lcd.registers = map_physical(XSCALE_LCD, XSCALE_LCD_SIZE);
  if (!lcd.registers) return lcd;
  std::uint32_t control = reg(lcd.registers, 0);
  if (!(control & 0x1)) return lcd;
  lcd.width = static_cast<int>(reg(lcd.registers, 4) & 0x3FF) + 1;
  lcd.height = static_cast<int>(reg(lcd.registers, 8) & 0x3FF) + 1;
  static constexpr int depths[] = {1, 2, 4, 8, 16};
  static constexpr int palettes[] = {8, 8, 32, 512, 0};
  std::uint32_t depth = (reg(lcd.registers, 12) >> 24) & 0x7;
  // Depth codes 5 to 7 have no entry, so they leave the controller unusable.
  if (depth >= std::size(depths)) return lcd;
  lcd.bits_per_pixel = depths[depth];
  lcd.palette_size = palettes[depth];
  bool wide_rows = ((control & 0x2) && (control & 0x200)) ||
                   ((control & 0x80) && (lcd.bits_per_pixel == 8 || lcd.bits_per_pixel == 16));
  // Rows round up to 8 pixels when wide_rows holds and to 4 otherwise; for example, 8 bits at
  // width 242 gives 248 or 244 bytes.
  lcd.pitch = lcd.bits_per_pixel * round_up(lcd.width, wide_rows ? 8 : 4) / 8;
  lcd.usable = lcd.bits_per_pixel == 16;
  return lcd;
}

// A controller whose registers fault is as good as none.
LcdController probe(LcdController (*prober)()) {
  try {
    return prober();
  } catch (const os::ProcessorFault&) {
    return {};
  }
}

}  // namespace

std::uint32_t map_physical(std::uint32_t physical, std::uint32_t size) {
  KernelMode kernel;
  if (!kernel.entered()) return 0;
  std::uint32_t page = page_size();
  // Example with 4096-byte pages: physical 0xB0100010 has offset 0x10, so the page at 0xB0100000
  // is mapped and 0x10 is added back to the result. Being above HIGH_PHYSICAL, that page is passed
  // as 0xB01000 with PAGE_PHYSICAL.
  std::uint32_t offset = physical % page;
  std::uint32_t base = physical - offset;
  // The range is reserved with no access; VirtualCopy then backs it with the physical pages,
  // readable, writable and uncached.
  LPVOID reservation = VirtualAlloc(nullptr, size + offset, MEM_RESERVE, PAGE_NOACCESS);
  if (!reservation) return 0;
  DWORD protect = PAGE_READWRITE | PAGE_NOCACHE;
  std::uintptr_t source = base;
  if (base >= HIGH_PHYSICAL) {
    source = base / 256;
    protect |= PAGE_PHYSICAL;
  }
  if (!VirtualCopy(reservation, reinterpret_cast<LPVOID>(source), size + offset, protect)) {
    // A failed copy releases the reservation, so a 0 result leaves nothing mapped.
    VirtualFree(reservation, 0, MEM_RELEASE);
    return 0;
  }
  // The address is cut to 32 bits, the width device addresses use.
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(reservation)) + offset;
}

void unmap_physical(std::uint32_t address) {
  if (!address) return;
  // Kernel mode is asked for but not required here; the free is tried either way.
  KernelMode kernel;
  std::uint32_t page = page_size();
  // Rounding down to the page gives back the reservation's base, since map_physical added the
  // offset within the page.
  VirtualFree(reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(address - address % page)), 0, MEM_RELEASE);
}

namespace {

// Probed once and kept; the probe runs outside the lock, since it maps memory.
const LcdController& kept_probe(std::optional<LcdController> Probes::*kept, LcdController (*prober)()) {
  Probes& state = probes();
  {
    std::lock_guard lock(state.mutex);
    if (state.*kept) return *(state.*kept);
  }
  LcdController found = probe(prober);
  std::lock_guard lock(state.mutex);
  // Two threads may both probe; the first to store its result wins and the later one is dropped.
  if (!(state.*kept)) state.*kept = found;
  return *(state.*kept);
}

}  // namespace

const LcdController& strongarm_lcd() { return kept_probe(&Probes::strongarm, probe_strongarm); }

const LcdController& xscale_lcd() { return kept_probe(&Probes::xscale, probe_xscale); }

void forget_lcd_probes() {
  Probes& state = probes();
  std::lock_guard lock(state.mutex);
  state.page_size.reset();
  state.strongarm.reset();
  state.xscale.reset();
}

}  // namespace display
