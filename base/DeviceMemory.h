// Device memory as the display hardware drivers see it. A device address stays a 32-bit
// value; device_ptr is the one way to reach the bytes behind a range of them, and a range
// with nothing behind it raises the processor's data abort (ProcessorFault).
#pragma once

#include <cstdint>

#include "platform/device/Hardware.h"

namespace os {

using ProcessorFault = platform::device::ProcessorFault;

inline void* device_ptr(std::uint32_t address, std::uint32_t length) {
  return platform::device::device_ptr(address, length);
}

// A hardware register, read and written as the bus does (a register may change by itself).
inline std::uint32_t read_register(const volatile void* where) { return platform::device::read32(where); }
inline void write_register(volatile void* where, std::uint32_t value) { platform::device::write32(where, value); }

// Block writes into screen memory, which may be memory that is slow to write.
inline void write_block(void* where, const void* source, std::size_t bytes) {
  platform::device::write_block(where, source, bytes);
}

// The processor's identification register; only in kernel mode.
inline std::uint32_t read_processor_id() { return platform::device::read_processor_id(); }

}  // namespace os
