/*
 * Exercises the emulated hardware layer: device_ptr translation through the profile's virtual and
 * physical maps, mappings that alias one memory, scripted and hooked registers, counts of words
 * written to slow memory, and the processor ID that only kernel mode may read. It also covers
 * physical memory mapped into VirtualAlloc reservations, the performance counter, yield counts,
 * and whether every display preset's frames lie inside its memory. The fixture's use(preset, keys)
 * rebuilds the device from a preset plus extra profile lines, so each case starts with fresh
 * memory and state. The last test feeds apply_display_key directly into a local DisplayHardware.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/device/Device.h"
#include "platform/device/Hardware.h"
#include "platform/device/HardwareTestHooks.h"
#include "platform/device/tests/HardwareTestSupport.h"
#include "platform/testing/support/TempDevice.h"
#include "win32/display.h"
#include "win32/kernel.h"

namespace {

using platform::device::device_ptr;
using platform::device::ProcessorFault;

// A device of `preset` with `keys` added to its profile.
class Hardware : public hardware_test::HardwareFixture {};

using hardware_test::address_of;

// The mapping at 0x1000 covers a + 0x10 up to 0x1080, and the one at 0x1080 covers all of b up to
// 0x10A0, so the two are adjacent. 0x3000 would need b bytes 0x10 to 0x30, past its 0x20. 0x2080
// lies inside 0x2000 to 0x2100.
const char* const small_map =
    "memory.a = 0x100\n"
    "memory.b = 0x20\n"
    "map.virtual.0x1000 = a 0x10 0x80\n"
    "map.virtual.0x1080 = b 0 0x20\n"
    "map.virtual.0x2000 = a 0 0x100\n"
    "map.virtual.0x3000 = b 0x10 0x20\n"  // past the end of b: left out
    "map.virtual.0x2080 = b 0 0x10\n";    // over the mapping at 0x2000: left out

TEST_F(Hardware, translation_reaches_mapped_bytes_and_faults_elsewhere) {
  use("pocketpc-240x320", small_map);
  std::uint32_t a_size = 0;
  std::uint8_t* a = platform::device::memory_object("a", &a_size);
  std::uint8_t* b = platform::device::memory_object("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a_size, 0x100u);
  struct Case {
    std::uint32_t address;
    std::uint32_t length;
    std::uint8_t* expected;  // null: a processor fault
  };
  // 0x107C + 4 ends exactly at 0x1080, giving a + 0x10 + 0x7C = a + 0x8C. 0x107E + 4 spans two
  // mappings, so it faults even though every byte is mapped. 0xFFFFFFFF + 2 wraps around and
  // faults. A zero length at a mapped address still translates.
  const Case cases[] = {
      {0x1000, 4, a + 0x10}, {0x107C, 4, a + 0x8C},    {0x107E, 4, nullptr},  // straddles two mappings
      {0x1080, 0x20, b},     {0x1080, 0x21, nullptr},  {0x0FFF, 1, nullptr},  {0x10A0, 1, nullptr},
      {0x2000, 0x100, a},    {0x2080, 4, a + 0x80},  // the mapping at 0x2000, not the refused one
      {0x3000, 1, nullptr},  {0xFFFFFFFF, 2, nullptr}, {0x1000, 0, a + 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address << " +" << c.length);
    if (c.expected) {
      EXPECT_EQ(device_ptr(c.address, c.length), c.expected);
    } else {
      try {
        device_ptr(c.address, c.length);
        ADD_FAILURE() << "no fault";
      } catch (const ProcessorFault& fault) {
        // The fault reports the start address that was asked for, not the first unmapped byte.
        EXPECT_EQ(fault.address(), c.address);
      }
    }
  }
}

TEST_F(Hardware, aliases_share_their_memory) {
  use("display-strongarm-h3800");
  auto* cached = static_cast<std::uint16_t*>(device_ptr(0xAC050020, 2));
  auto* uncached = static_cast<std::uint16_t*>(device_ptr(0x8C050020, 2));
  EXPECT_EQ(cached, uncached) << "two mappings, one memory";
  // The preset fills the first word of this memory with 0x2000.
  EXPECT_EQ(*static_cast<std::uint16_t*>(device_ptr(0xAC050000, 2)), 0x2000) << "the depth word";

  // An empty value removes only that mapping. The other alias still translates to the same memory.
  use("display-strongarm-h3800", "map.virtual.0x8C050000 =\n");
  EXPECT_NO_THROW(device_ptr(0xAC050020, 2));
  EXPECT_THROW(device_ptr(0x8C050020, 2), ProcessorFault);
}

TEST_F(Hardware, dynamic_registers_follow_their_script_hook_or_setter) {
  use("pocketpc-240x320",
      "memory.regs = 64\nmap.virtual.0x4000 = regs 0 64\n"
      "register.regs.8 = 5 6 0x7\npoke32.regs.12 = 42\n");
  // regs[2] is byte offset 8, the scripted register. regs[3] is offset 12, the one poked with 42.
  auto* regs = static_cast<volatile std::uint32_t*>(device_ptr(0x4000, 64));
  EXPECT_EQ(regs[2], 5u) << "a scripted register holds its first value before any read";
  std::uint32_t reads[4];
  // Each read32 steps the script once: 5, 6, 7, and then the last value repeats.
  for (std::uint32_t& r : reads) r = platform::device::read32(regs + 2);
  EXPECT_EQ(std::vector<std::uint32_t>(reads, reads + 4), (std::vector<std::uint32_t>{5, 6, 7, 7}));
  EXPECT_EQ(platform::device::read32(regs + 3), 42u);

  int calls = 0;
  // The hook gets the stored value and its result is what read32 returns, so 42 + 1, then 42 + 2.
  // An empty function removes the hook, and the stored 42 shows again.
  platform::device::set_register_hook("regs", 12, [&](std::uint32_t stored) { return stored + ++calls; });
  EXPECT_EQ(platform::device::read32(regs + 3), 43u);
  EXPECT_EQ(platform::device::read32(regs + 3), 44u);
  platform::device::set_register_hook("regs", 12, {});
  EXPECT_EQ(platform::device::read32(regs + 3), 42u);

  std::thread hardware([] { platform::device::set_register("regs", 8, 99); });
  hardware.join();
  // A value set with set_register replaces the script, so later reads give 99 instead of the
  // repeating 7.
  EXPECT_EQ(platform::device::read32(regs + 2), 99u) << "a value set from outside ends the script";
}

TEST_F(Hardware, slow_memory_counts_the_words_written) {
  use("display-mediaq", "memory.fast = 64\n");
  std::uint32_t size = 0;
  std::uint8_t* frame = platform::device::memory_object("frame", &size);
  // The preset's frame is 153600 bytes.
  ASSERT_EQ(size, 153600u);
  std::uint32_t words[16] = {};
  platform::device::write_block(frame + 64, words, sizeof words);
  platform::device::write32(frame, 1);
  platform::device::write_block(platform::device::memory_object("fast"), words, sizeof words);
  // 16 words from write_block plus 1 from write32 give 17. "fast" was not declared slow, so its
  // block counts nothing.
  EXPECT_EQ(platform::device::slow_writes("frame"), 17u);
  EXPECT_EQ(platform::device::slow_writes("fast"), 0u);
}

TEST_F(Hardware, processor_id_is_read_only_in_kernel_mode) {
  use("display-xscale");
  EXPECT_FALSE(platform::device::kernel_mode());
  EXPECT_THROW(platform::device::read_processor_id(), ProcessorFault);
  // SetKMode returns the previous mode: FALSE here because the device starts in user mode.
  EXPECT_EQ(SetKMode(TRUE), FALSE);
  EXPECT_EQ(platform::device::read_processor_id(), 0x69052D06u);
  EXPECT_EQ(SetKMode(FALSE), TRUE);
  EXPECT_THROW(platform::device::read_processor_id(), ProcessorFault);
}

// Maps `size` bytes of physical memory the way a driver does: reserve, then copy the page in.
std::uint8_t* map_physical(std::uint32_t physical, std::uint32_t size, void** reservation) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // The reservation covers the offset inside the page as well: 0x00101010 % 4096 = 0x10, so 16
  // bytes reserve 0x20 from page 0x00101000.
  std::uint32_t offset = physical % info.dwPageSize;
  *reservation = VirtualAlloc(nullptr, size + offset, MEM_RESERVE, PAGE_NOACCESS);
  if (!*reservation) return nullptr;
  std::uint32_t page = physical - offset;
  // Pages at 0x20000000 and above are passed divided by 256 with PAGE_PHYSICAL: 0xB0100000 becomes
  // 0x00B01000. Lower pages are passed as they are, without the flag.
  BOOL copied = page >= 0x20000000 ? VirtualCopy(*reservation, reinterpret_cast<void*>(std::uintptr_t{page / 256}),
                                                 size + offset, PAGE_READWRITE | PAGE_NOCACHE | PAGE_PHYSICAL)
                                   : VirtualCopy(*reservation, reinterpret_cast<void*>(std::uintptr_t{page}),
                                                 size + offset, PAGE_READWRITE | PAGE_NOCACHE);
  if (!copied) {
    // If the copy fails, the reservation is released before returning null.
    VirtualFree(*reservation, 0, MEM_RELEASE);
    return nullptr;
  }
  // The reservation's address is a device address. Adding the in-page offset and translating it
  // gives the host bytes for the requested physical address.
  return static_cast<std::uint8_t*>(device_ptr(address_of(*reservation) + offset, size));
}

TEST_F(Hardware, physical_memory_is_mapped_into_reservations) {
  use("display-strongarm-h3800", "memory.low = 0x2000\nmap.physical.0x00100000 = low 0 0x2000\n");
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  EXPECT_EQ(info.dwPageSize, 4096u);

  void* reservation = nullptr;
  // In user mode the copy is refused, so nothing is mapped.
  EXPECT_EQ(map_physical(0xB0100000, 44, &reservation), nullptr) << "user mode may not map";
  SetKMode(TRUE);
  std::uint8_t* lcd = map_physical(0xB0100000, 44, &reservation);
  ASSERT_NE(lcd, nullptr);
  EXPECT_EQ(platform::device::read32(lcd), 0x81u);
  // The word at offset 16 holds 0xC0050000, the physical address mapped below.
  EXPECT_EQ(platform::device::read32(lcd + 16), 0xC0050000u);
  EXPECT_EQ(platform::device::read32(lcd + 20), 0xC0071000u) << "the current DMA address register";

  void* dma_reservation = nullptr;
  std::uint8_t* depth = map_physical(0xC0050000, 2, &dma_reservation);
  ASSERT_NE(depth, nullptr);
  // Physical 0xC0050000 reaches the same memory as virtual 0xAC050000.
  EXPECT_EQ(depth, device_ptr(0xAC050000, 2)) << "the frame the kernel maps is the same memory";

  void* low_reservation = nullptr;
  std::uint8_t* low = map_physical(0x00101010, 16, &low_reservation);
  ASSERT_NE(low, nullptr) << "a low physical address without PAGE_PHYSICAL";
  // map.physical.0x00100000 starts "low" at its offset 0, so 0x00101010 lands at low + 0x1010.
  EXPECT_EQ(low, platform::device::memory_object("low") + 0x1010);

  void* nothing = nullptr;
  EXPECT_EQ(map_physical(0xB0200000, 4, &nothing), nullptr) << "no memory there";
  // 8192 bytes run past the memory at 0xB0100000, so the copy fails and map_physical returns null.
  EXPECT_EQ(map_physical(0xB0100000, 8192, &nothing), nullptr) << "past the registers";

  std::uint32_t token = address_of(reservation);
  // MEM_RELEASE needs the reservation's base address. An address inside it fails.
  EXPECT_EQ(VirtualFree(reinterpret_cast<void*>(std::uintptr_t{token + 4096}), 0, MEM_RELEASE), FALSE);
  EXPECT_EQ(VirtualFree(reservation, 0, MEM_RELEASE), TRUE);
  EXPECT_THROW(device_ptr(token, 4), ProcessorFault) << "a released reservation faults";
  // A reservation can be released only once.
  EXPECT_EQ(VirtualFree(reservation, 0, MEM_RELEASE), FALSE);
  EXPECT_EQ(*static_cast<std::uint16_t*>(device_ptr(address_of(dma_reservation), 2)), 0x2000)
      << "other reservations stay";
  // VirtualAlloc with MEM_COMMIT alone returns null.
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

TEST_F(Hardware, performance_counter_as_the_profile_says) {
  struct Case {
    const char* keys;
    BOOL present;
    std::int64_t frequency;
    std::vector<std::int64_t> readings;  // empty: the host counter, rising
  };
  // With no keys the counter runs at 1e9 and follows the host. A frequency of 0 makes both calls
  // fail. Scripted readings are returned in order and the last repeats, so asking once more than
  // listed gives 121 twice, or 7 twice.
  const Case cases[] = {
      {"", TRUE, 1'000'000'000, {}},
      {"counter_frequency = 0\n", FALSE, 0, {}},
      {"counter_frequency = 1000\ncounter_readings = 100 100 101 121\n", TRUE, 1000, {100, 100, 101, 121, 121}},
      {"counter_frequency = 999\ncounter_readings = 7\n", TRUE, 999, {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    use("pocketpc-240x320", c.keys);
    LARGE_INTEGER value{};
    EXPECT_EQ(QueryPerformanceFrequency(&value), c.present);
    EXPECT_EQ(value.QuadPart, c.frequency);
    if (!c.present) {
      EXPECT_EQ(QueryPerformanceCounter(&value), FALSE);
    } else if (c.readings.empty()) {
      LARGE_INTEGER later{};
      EXPECT_EQ(QueryPerformanceCounter(&value), TRUE);
      EXPECT_EQ(QueryPerformanceCounter(&later), TRUE);
      EXPECT_LE(value.QuadPart, later.QuadPart);
    } else {
      std::vector<std::int64_t> readings;
      for (std::size_t i = 0; i < c.readings.size(); ++i) {
        EXPECT_EQ(QueryPerformanceCounter(&value), TRUE);
        readings.push_back(value.QuadPart);
      }
      EXPECT_EQ(readings, c.readings);
    }
  }
}

TEST_F(Hardware, yields_are_counted_per_machine) {
  use("pocketpc-240x320");
  std::uint64_t before = platform::device::yield_count();
  Sleep(0);
  Sleep(0);
  Sleep(1);
  // Only the two Sleep(0) calls count as yields. Sleep(1) does not.
  EXPECT_EQ(platform::device::yield_count(), before + 2);
  platform::device::restart_hardware();
  // restart_hardware sets the count back to 0.
  EXPECT_EQ(platform::device::yield_count(), 0u);
}

// Every preset's layout must lie in its memory: each mapping translates, and the game
// display library's frame, walked from its pixel (0, 0) by its pitches, stays inside.
TEST_F(Hardware, display_presets_map_what_they_describe) {
  for (const platform::device::Profile& preset : platform::device::presets()) {
    // Only presets whose names begin with "display-" describe display hardware.
    if (preset.name.rfind("display-", 0) != 0) continue;
    SCOPED_TRACE(preset.name);
    use(preset.name);
    const platform::device::DisplayHardware& hw = platform::device::profile().display;
    for (const auto& [address, spec] : hw.virtual_map) EXPECT_NO_THROW(device_ptr(address, spec.length));
    // Only the four corner pixels are checked, 2 bytes each: for 240 * 320 with a 480-byte pitch,
    // the last corner is first + 239 * 2 + 319 * 480 = first + 153598, which ends at byte 153600.
    auto check_layout = [](std::uint32_t first, int width, int height, int x_step, int y_step) {
      for (int y : {0, height - 1})
        for (int x : {0, width - 1}) EXPECT_NO_THROW(device_ptr(first + x * x_step + y * y_step, 2)) << x << "," << y;
    };
    if (hw.gxinfo)
      check_layout(hw.gxinfo->frame, static_cast<int>(hw.gxinfo->width), static_cast<int>(hw.gxinfo->height), 2,
                   static_cast<int>(hw.gxinfo->stride));
    if (hw.raw_frame)
      check_layout(hw.raw_frame->frame, hw.raw_frame->x_pixels, hw.raw_frame->y_pixels, hw.raw_frame->x_stride,
                   hw.raw_frame->y_stride);
    std::string gx = preset.value("gx");
    if (!gx.empty()) {
      int width = 0, height = 0, x_step = 0, y_step = 0;
      ASSERT_EQ(std::sscanf(gx.c_str(), "%d %d %d %d", &width, &height, &x_step, &y_step), 4);
      // stoul with base 0 accepts the hex 0x form used in gx.frame.
      check_layout(static_cast<std::uint32_t>(std::stoul(preset.value("gx.frame"), nullptr, 0)), width, height, x_step,
                   y_step);
    }
  }
}

// A malformed value returns false and leaves any earlier accepted entry in place. So processor_id
// keeps 0x6901B119 after "-1" and a value over 32 bits, and memory.frame stays slow after "12
// fast". gxinfo "1 2 3" is rejected and never set.
TEST(DisplayKeys, malformed_values_keep_the_entry_and_empty_ones_remove_it) {
  platform::device::DisplayHardware hw;
  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  const Case cases[] = {
      {"processor_id", "0x6901B119", true},
      {"processor_id", "-1", false},
      {"processor_id", "0x1FFFFFFFF", false},
      {"memory.frame", "153600 slow", true},
      {"memory.frame", "12 fast", false},
      {"memory.a.b", "12", false},
      {"map.virtual.0x1000", "frame 0", false},
      {"map.virtual.0x1000", "frame 0 16", true},
      {"register.lcd.0x20C", "1 2 x", false},
      {"register.lcd.0x20C", "1 2 3", true},
      {"gxinfo", "1 2 3", false},
      {"rawframebuffer", "1 16 0x0A000000 -2 -960 480 640", true},
      {"counter_frequency", "-5", false},
      {"unknown", "1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::device::apply_display_key(hw, c.key, c.value), c.accepted) << c.key << " = " << c.value;
  EXPECT_EQ(hw.processor_id, 0x6901B119u);
  EXPECT_TRUE(hw.memory.at("frame").slow);
  EXPECT_EQ(hw.virtual_map.at(0x1000).length, 16u);
  EXPECT_EQ(hw.registers.at({"lcd", 0x20C}), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_FALSE(hw.gxinfo);
  ASSERT_TRUE(hw.raw_frame);
  EXPECT_EQ(hw.raw_frame->y_stride, -960);

  // An empty value removes the entry and counts as accepted.
  EXPECT_TRUE(platform::device::apply_display_key(hw, "map.virtual.0x1000", ""));
  EXPECT_TRUE(platform::device::apply_display_key(hw, "memory.frame", ""));
  EXPECT_TRUE(platform::device::apply_display_key(hw, "rawframebuffer", ""));
  EXPECT_TRUE(hw.virtual_map.empty());
  EXPECT_TRUE(hw.memory.empty());
  EXPECT_FALSE(hw.raw_frame);
}

}  // namespace
