// The emulated display hardware of a device: what the profile says it is (DisplayHardware,
// read from profile.ini keys) and its running state (memory objects behind device-virtual
// and physical addresses, dynamic registers, kernel mode, the performance counter).
//
// Device addresses stay 32-bit values; device_ptr is the one place that turns a range of
// them into a host pointer, and an address with nothing mapped behind it raises the
// emulated processor fault.
//
// profile.ini keys (numbers decimal or 0x hex; an empty value removes an entry):
//   processor_id = 0x69052D06        the processor identification register
//   screen_dc = fails                 GetDC(NULL) fails
//   display_orientation = 0           the DMDO value of the current display mode
//   gxinfo = frame stride width height bpp format      the GETGXINFO answer
//   rawframebuffer = format bpp frame xstride ystride xpixels ypixels
//   memory.NAME = SIZE [slow]         a memory object
//   map.virtual.ADDRESS = NAME OFFSET LENGTH
//   map.physical.ADDRESS = NAME OFFSET LENGTH
//   poke32.NAME.OFFSET = VALUE        initial content (also poke16)
//   register.NAME.OFFSET = V1 V2 ...  a dynamic register: successive reads, the last repeats
//   counter_frequency = N             absent: the host counter; 0: no performance counter
//   counter_readings = R1 R2 ...      successive counter readings, the last repeats
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::device {

struct Profile;

// The emulated processor's data abort: an access to a device address with no memory behind
// it, or a privileged access from user mode.
class ProcessorFault : public std::runtime_error {
 public:
  ProcessorFault(std::uint32_t address, const std::string& what);
  std::uint32_t address() const { return address_; }

 private:
  std::uint32_t address_;
};

struct MemorySpec {
  std::uint32_t size = 0;
  bool slow = false;  // writes through write32/write_block are counted
};

struct MappingSpec {
  std::string object;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct GxInfoSpec {
  std::uint32_t frame = 0;
  std::uint32_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bpp = 0;
  std::uint32_t format = 0;
};

struct RawFrameSpec {
  std::uint32_t format = 0;
  std::uint32_t bpp = 0;
  std::uint32_t frame = 0;
  std::int32_t x_stride = 0;
  std::int32_t y_stride = 0;
  std::int32_t x_pixels = 0;
  std::int32_t y_pixels = 0;
};

struct DisplayHardware {
  std::uint32_t processor_id = 0;
  bool screen_dc = true;
  std::uint32_t display_orientation = 0;
  std::optional<GxInfoSpec> gxinfo;
  std::optional<RawFrameSpec> raw_frame;
  std::map<std::string, MemorySpec> memory;
  std::map<std::uint32_t, MappingSpec> virtual_map;
  std::map<std::uint32_t, MappingSpec> physical_map;
  // (object, offset) -> value and width in bytes (2 or 4).
  std::map<std::pair<std::string, std::uint32_t>, std::pair<std::uint32_t, int>> pokes;
  std::map<std::pair<std::string, std::uint32_t>, std::vector<std::uint32_t>> registers;
  std::optional<std::int64_t> counter_frequency;
  std::vector<std::int64_t> counter_readings;
};

// Applies one profile.ini key to the display hardware. False when the key is not one of
// the display hardware's (it is then left alone) or its value is malformed (the entry is
// left as it was).
bool apply_display_key(DisplayHardware& hardware, const std::string& key, const std::string& value);

// The host pointer behind [address, address + length) of the device's virtual address
// space. Throws ProcessorFault when any byte of the range is not mapped.
void* device_ptr(std::uint32_t address, std::uint32_t length);

// Register access through host pointers that device_ptr returned. A dynamic register
// answers its script or hook; writes into slow memory are counted.
std::uint32_t read32(const volatile void* where);
void write32(volatile void* where, std::uint32_t value);
void write_block(void* where, const void* source, std::size_t bytes);

// The processor identification register; readable only in kernel mode (else ProcessorFault).
std::uint32_t read_processor_id();
bool kernel_mode();

// Emulated memory seen from outside, for the panel (Panel.h) and tests: the host bytes of a memory
// object (null when the device has none of that name) and its size.
std::uint8_t* memory_object(const std::string& name, std::uint32_t* size = nullptr);

// Sleep(0) was called (the busy waits of drivers yield this way).
void note_yield();
// Changes whenever the machine is rebuilt; state kept beside the machine (the emulated
// libraries) starts over with it.
std::uint64_t hardware_epoch();

// Whether a driver has reached the object: through device_ptr, or written by write32/write_block.
bool memory_touched(const std::string& name);

}  // namespace platform::device
