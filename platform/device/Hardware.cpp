// Serves: the display hardware of the profile (apply_display_key), the emulated machine
// behind it (device_ptr, register access, kernel mode, the processor identification), and
// SetKMode, GetSystemInfo, VirtualAlloc/VirtualCopy/VirtualFree, QueryPerformanceFrequency
// and QueryPerformanceCounter.
// The machine is built from the current device's profile on first use and again after the
// device changes; memory of an older machine stays allocated, so host pointers a driver still
// holds never dangle.
#include "platform/device/Hardware.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <type_traits>

#include "platform/device/Device.h"
#include "platform/device/HardwareTestHooks.h"
#include "win32/display.h"

namespace platform::device {
namespace {

// Granularity used both for rounding VirtualAlloc sizes and for the alignment VirtualCopy demands.
constexpr std::uint32_t page_size = 4096;
// Reservations are handed out from here up; no profile maps anything in this range.
constexpr std::uint32_t reservation_base = 0x70000000;
// The next reservation must end at or below this address, or VirtualAlloc fails with
// ERROR_NOT_ENOUGH_MEMORY.
constexpr std::uint32_t reservation_limit = 0x7F000000;

// One named block of emulated memory from a profile "memory." key. Its bytes live in a host array
// that never moves, so pointers handed out stay valid for the machine's life.
struct Object {
  std::string name;
  std::uint32_t size = 0;
  bool slow = false;
  std::unique_ptr<std::uint32_t[]> words;  // 4-byte aligned, so registers can be read atomically
  // Counted only for slow objects, in 32-bit words: one per write32, and the byte count rounded up
  // to words per write_block.
  std::atomic<std::uint64_t> writes{0};

  std::uint8_t* bytes() const { return reinterpret_cast<std::uint8_t*>(words.get()); }
};

// Maps the address range from its key up to `end` onto `object` starting at `offset` bytes into
// it.
struct Region {
  std::uint64_t end = 0;  // exclusive
  Object* object = nullptr;
  std::uint32_t offset = 0;
};

// A readable word with a scripted sequence of values, or a hook, that read32 consults in place of
// plain memory.
struct Register {
  std::vector<std::uint32_t> script;
  // Index of the next script value. It stops at script.size(), so reads past the end keep
  // returning the last value.
  std::size_t next = 0;
  // When set, the hook takes precedence over the script. It receives the stored word and its
  // result is returned without being stored.
  std::function<std::uint32_t(std::uint32_t)> hook;
};

struct Machine {
  unsigned generation = 0;
  std::vector<std::unique_ptr<Object>> objects;
  std::map<std::uint32_t, Region> virtual_regions;
  std::map<std::uint32_t, Region> physical_regions;
  // Keyed by object and byte offset; offsets are multiples of 4 inside the object.
  std::map<std::pair<const Object*, std::uint32_t>, Register> registers;
  std::map<std::uint32_t, std::uint32_t> reservations;  // base -> size
  // Only ever grows, so a freed reservation's addresses are never handed out again.
  std::uint32_t next_reservation = reservation_base;
  std::uint32_t processor_id = 0;
  std::optional<std::int64_t> frequency;
  // Scripted QueryPerformanceCounter values, consumed in order; next_reading sticks at the end
  // like Register::next.
  std::vector<std::int64_t> readings;
  std::size_t next_reading = 0;
  // Recorded by device_ptr, write32 and write_block, and reported by memory_touched.
  std::set<const Object*> touched;  // reached through device_ptr or written through the helpers
};

// Guards current, retired, restart_requested, builds and every Machine's maps. kernel and yields
// are atomic and are also changed without it.
std::mutex machine_mutex;
std::unique_ptr<Machine> current;
// Replaced machines are kept here and never freed, so memory a driver still points into stays
// allocated.
std::vector<std::unique_ptr<Machine>> retired;
// Set by restart_hardware; the next call to machine() rebuilds even when the device generation is
// unchanged.
bool restart_requested = false;
std::atomic<bool> kernel{false};
std::atomic<std::uint64_t> yields{0};
// Counts every build of a machine, first one included; hardware_epoch returns it so callers can
// tell a rebuild happened.
std::uint64_t builds = 0;

// Splits on whitespace; empty or blank text gives no words.
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Parses an optional leading '-' and then decimal digits, or hex digits after "0x"/"0X". The whole
// text must be used and must fit Number, otherwise out is left unchanged and false is returned.
template <typename Number>
bool parse_number(const std::string& text, Number& out) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" stays base 10 and then fails at the 'x'.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
  if constexpr (std::is_unsigned_v<Number>) {
    // Unsigned targets reject any minus sign, "-0" included.
    if (negative || value > std::numeric_limits<Number>::max()) return false;
    out = static_cast<Number>(value);
    return true;
  } else {
    auto limit = static_cast<std::uint64_t>(std::numeric_limits<Number>::max());
    // A negative value may be one larger than max, so for std::int32_t "-2147483648" (2147483648 =
    // max + 1) is accepted and "2147483648" is not.
    if (value > limit + (negative ? 1 : 0)) return false;
    out = negative ? static_cast<Number>(-static_cast<std::int64_t>(value)) : static_cast<Number>(value);
    return true;
  }
}

// Parses every word of `text` into `out`; false (out untouched) when one is malformed.
template <typename Number>
bool parse_numbers(const std::string& text, std::vector<Number>& out) {
  std::vector<Number> numbers;
  for (const std::string& word : words_of(text)) {
    Number n{};
    if (!parse_number(word, n)) return false;
    numbers.push_back(n);
  }
  out = std::move(numbers);
  return true;
}

// Expects exactly three words, "OBJECT OFFSET LENGTH". The object name is checked later, by build.
bool parse_mapping(const std::string& value, MappingSpec& out) {
  std::vector<std::string> words = words_of(value);
  MappingSpec m;
  if (words.size() != 3 || !parse_number(words[1], m.offset) || !parse_number(words[2], m.length)) return false;
  m.object = words[0];
  out = m;
  return true;
}

// "NAME.OFFSET" after a prefix; the name may not contain dots.
bool parse_location(const std::string& rest, std::pair<std::string, std::uint32_t>& out) {
  // The offset is the text after the last dot. A key with no dot, or with nothing before the dot,
  // is rejected.
  std::size_t dot = rest.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::uint32_t offset = 0;
  if (!parse_number(rest.substr(dot + 1), offset)) return false;
  out = {rest.substr(0, dot), offset};
  return true;
}

Object* find_object(Machine& m, const std::string& name) {
  for (auto& object : m.objects)
    if (object->name == name) return object.get();
  return nullptr;
}

// The region of `regions` holding [address, address + length), or null.
const Region* find_region(const std::map<std::uint32_t, Region>& regions, std::uint32_t address, std::uint32_t length,
                          std::uint32_t* start = nullptr) {
  // upper_bound finds the first region starting after `address`; the one before it is the only
  // candidate that can contain `address`.
  auto after = regions.upper_bound(address);
  if (after == regions.begin()) return nullptr;
  auto found = std::prev(after);
  // A zero length is checked as one byte. With a region 0x1000..0x2000, address 0x1FFC with 4
  // bytes fits, but with 8 bytes it reaches 0x2004 and the lookup fails.
  std::uint64_t end = static_cast<std::uint64_t>(address) + std::max<std::uint32_t>(length, 1);
  if (end > found->second.end) return nullptr;
  if (start) *start = found->first;
  return &found->second;
}

// Builds a fresh machine from the profile's display hardware. The steps run in order: objects are
// created first, then mappings, then pokes, then registers.
std::unique_ptr<Machine> build(const Profile& profile) {
  auto m = std::make_unique<Machine>();
  const DisplayHardware& hw = profile.display;
  for (const auto& [name, spec] : hw.memory) {
    auto object = std::make_unique<Object>();
    object->name = name;
    object->size = spec.size;
    object->slow = spec.slow;
    // Rounds up to whole words, so a size of 6 gets 8 bytes. Array value-initialisation zeroes it.
    object->words = std::make_unique<std::uint32_t[]>((spec.size + 3) / 4);  // zeroed
    m->objects.push_back(std::move(object));
  }
  // Specs arrive in ascending address order. A range is accepted only if it lies inside its
  // object, ends within 32-bit space, and overlaps neither its successor nor the range placed just
  // before it.
  auto place = [&](const std::map<std::uint32_t, MappingSpec>& specs, std::map<std::uint32_t, Region>& regions) {
    for (const auto& [address, spec] : specs) {
      Object* object = find_object(*m, spec.object);
      // A mapping past its object, or over a mapping already placed, is left out.
      if (!object || spec.length == 0 || static_cast<std::uint64_t>(spec.offset) + spec.length > object->size) continue;
      std::uint64_t end = static_cast<std::uint64_t>(address) + spec.length;
      if (end > 0x100000000ull) continue;
      auto next = regions.lower_bound(address);
      if (next != regions.end() && next->first < end) continue;
      if (next != regions.begin() && std::prev(next)->second.end > address) continue;
      regions[address] = Region{end, object, spec.offset};
    }
  };
  place(hw.virtual_map, m->virtual_regions);
  place(hw.physical_map, m->physical_regions);
  // Each poke writes 2 or 4 bytes of initial content. A 16-bit poke stores the low half of its
  // value, and a poke that would run past the object is skipped.
  for (const auto& [where, poke] : hw.pokes) {
    Object* object = find_object(*m, where.first);
    if (!object || static_cast<std::uint64_t>(where.second) + poke.second > object->size) continue;
    if (poke.second == 2) {
      auto half = static_cast<std::uint16_t>(poke.first);
      std::memcpy(object->bytes() + where.second, &half, 2);
    } else {
      std::memcpy(object->bytes() + where.second, &poke.first, 4);
    }
  }
  for (const auto& [where, script] : hw.registers) {
    Object* object = find_object(*m, where.first);
    // A register must be a whole aligned word inside its object and must have at least one value.
    // Others are dropped.
    if (!object || where.second % 4 != 0 || where.second + 4ull > object->size || script.empty()) continue;
    m->registers[{object, where.second}].script = script;
    // Runs after the pokes, so the register's first script value replaces any poke at the same
    // word and plain reads see it before the first read32.
    object->words[where.second / 4] = script.front();
  }
  m->processor_id = hw.processor_id;
  m->frequency = hw.counter_frequency;
  m->readings = hw.counter_readings;
  return m;
}

// The current machine, rebuilt when the device changed. Called with machine_mutex held.
Machine& machine() {
  // Rebuilds when there is no machine yet, when the device generation changed, or when
  // restart_hardware asked for it.
  unsigned now = generation();
  if (!current || current->generation != now || restart_requested) {
    const Profile& p = profile();
    // The old machine is retired rather than destroyed; see `retired`.
    if (current) retired.push_back(std::move(current));
    current = build(p);
    current->generation = now;
    restart_requested = false;
    ++builds;
  }
  return *current;
}

// The object and offset of a host pointer into emulated memory, or null.
Object* object_at(Machine& m, const volatile void* where, std::size_t bytes, std::uint32_t& offset) {
  // Only objects of the current machine are searched. A pointer into a retired machine is treated
  // as ordinary host memory by the callers.
  auto address = reinterpret_cast<std::uintptr_t>(where);
  for (auto& object : m.objects) {
    auto base = reinterpret_cast<std::uintptr_t>(object->bytes());
    // The whole access must fit inside one object, so an access straddling its end is not
    // recognised.
    if (address >= base && address + bytes <= base + object->size) {
      offset = static_cast<std::uint32_t>(address - base);
      return object.get();
    }
  }
  return nullptr;
}

// Nanoseconds of the host's monotonic clock; QueryPerformanceCounter scales it to the profile's
// frequency.
std::int64_t host_counter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ProcessorFault::ProcessorFault(std::uint32_t address, const std::string& what)
    : std::runtime_error(what), address_(address) {}

// Applies one profile.ini key to the display hardware and returns false for an unknown key or a
// malformed value. For the table keys, an empty value removes the entry, so a later key can undo a
// preset's entry.
bool apply_display_key(DisplayHardware& hw, const std::string& key, const std::string& value) {
  auto starts = [&](std::string_view prefix) { return key.rfind(prefix, 0) == 0; };
  if (key == "processor_id") {
    if (!parse_number(value, hw.processor_id)) return false;
  } else if (key == "screen_dc") {
    // Any value other than "fails" enables the screen DC.
    hw.screen_dc = value != "fails";
  } else if (key == "display_orientation") {
    if (!parse_number(value, hw.display_orientation)) return false;
  } else if (key == "gxinfo") {
    std::vector<std::uint32_t> n;
    if (value.empty())
      hw.gxinfo.reset();
    else if (!parse_numbers(value, n) || n.size() != 6)
      return false;
    else
      hw.gxinfo = GxInfoSpec{n[0], n[1], n[2], n[3], n[4], n[5]};
  } else if (key == "rawframebuffer") {
    // Parsed as signed 64-bit so the four stride and size numbers may be negative. The first three
    // numbers are narrowed to unsigned 32-bit and the last four to signed 32-bit.
    std::vector<std::int64_t> n;
    if (value.empty()) {
      hw.raw_frame.reset();
      return true;
    }
    if (!parse_numbers(value, n) || n.size() != 7) return false;
    hw.raw_frame = RawFrameSpec{static_cast<std::uint32_t>(n[0]), static_cast<std::uint32_t>(n[1]),
                                static_cast<std::uint32_t>(n[2]), static_cast<std::int32_t>(n[3]),
                                static_cast<std::int32_t>(n[4]),  static_cast<std::int32_t>(n[5]),
                                static_cast<std::int32_t>(n[6])};
  } else if (starts("memory.")) {
    // 7 is the length of "memory.". The value is "SIZE" or "SIZE slow".
    std::string name = key.substr(7);
    std::vector<std::string> words = words_of(value);
    MemorySpec spec;
    if (name.empty() || name.find('.') != std::string::npos) return false;
    if (words.empty()) {
      hw.memory.erase(name);
      return true;
    }
    if (words.size() > 2 || !parse_number(words[0], spec.size) || (words.size() == 2 && words[1] != "slow"))
      return false;
    spec.slow = words.size() == 2;
    hw.memory[name] = spec;
  } else if (starts("map.virtual.") || starts("map.physical.")) {
    bool is_virtual = starts("map.virtual.");
    auto& map = is_virtual ? hw.virtual_map : hw.physical_map;
    std::uint32_t address = 0;
    // The address follows "map.virtual." (12 characters) or "map.physical." (13 characters).
    if (!parse_number(key.substr(is_virtual ? 12 : 13), address)) return false;
    MappingSpec spec;
    if (value.empty())
      map.erase(address);
    else if (!parse_mapping(value, spec))
      return false;
    else
      map[address] = spec;
  } else if (starts("poke32.") || starts("poke16.")) {
    std::pair<std::string, std::uint32_t> where;
    std::uint32_t number = 0;
    if (!parse_location(key.substr(7), where)) return false;
    if (value.empty())
      hw.pokes.erase(where);
    else if (!parse_number(value, number))
      return false;
    else
      hw.pokes[where] = {number, starts("poke32.") ? 4 : 2};
  } else if (starts("register.")) {
    std::pair<std::string, std::uint32_t> where;
    std::vector<std::uint32_t> script;
    if (!parse_location(key.substr(9), where) || !parse_numbers(value, script)) return false;
    // An empty value parses to an empty script, which removes the register.
    if (script.empty())
      hw.registers.erase(where);
    else
      hw.registers[where] = script;
  } else if (key == "counter_frequency") {
    std::int64_t frequency = 0;
    if (value.empty())
      hw.counter_frequency.reset();
    else if (!parse_number(value, frequency) || frequency < 0)
      return false;
    else
      hw.counter_frequency = frequency;
  } else if (key == "counter_readings") {
    // Signed 64-bit values; an empty value leaves no scripted readings, so the counter follows the
    // host clock.
    if (!parse_numbers(value, hw.counter_readings)) return false;
  } else {
    return false;
  }
  return true;
}

// Translates a device virtual address to host memory through the virtual map, which holds profile
// mappings and VirtualCopy results. An unmapped address, or a range running past its region,
// throws ProcessorFault as a data abort.
void* device_ptr(std::uint32_t address, std::uint32_t length) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  std::uint32_t start = 0;
  const Region* region = find_region(m.virtual_regions, address, length, &start);
  if (!region) {
    std::ostringstream what;
    what << "data abort at 0x" << std::hex << address << " (" << std::dec << length << " bytes)";
    throw ProcessorFault(address, what.str());
  }
  m.touched.insert(region->object);
  // The region offset plus the distance from the region's start; for a region at 0x1000 with
  // offset 0x200, address 0x1010 lands 0x210 bytes into the object.
  return region->object->bytes() + region->offset + (address - start);
}

// Reads one 32-bit word. Emulated aligned words are read atomically under the lock, registers go
// through their script or hook, and anything else is copied straight from host memory.
std::uint32_t read32(const volatile void* where) {
  std::function<std::uint32_t(std::uint32_t)> hook;
  std::uint32_t stored = 0;
  {
    std::lock_guard lock(machine_mutex);
    Machine& m = machine();
    std::uint32_t offset = 0;
    Object* object = object_at(m, where, 4, offset);
    if (!object || offset % 4 != 0) {
      std::uint32_t value = 0;
      std::memcpy(&value, const_cast<const void*>(where), 4);
      return value;
    }
    std::atomic_ref<std::uint32_t> word(object->words[offset / 4]);
    auto found = m.registers.find({object, offset});
    if (found == m.registers.end()) return word.load();
    Register& r = found->second;
    if (!r.hook) {
      if (r.script.empty()) return word.load();
      // Script {1, 2, 3} gives 1, 2, 3, 3, 3 on successive reads. The value is also stored so
      // plain reads agree with the last read32.
      std::uint32_t value = r.script[std::min(r.next, r.script.size() - 1)];
      if (r.next < r.script.size()) ++r.next;
      word.store(value);
      return value;
    }
    // The hook is copied out so it can run after the lock is released.
    hook = r.hook;
    stored = word.load();
  }
  return hook(stored);  // outside the lock: a hook may well touch the hardware itself
}

// Aligned words of an emulated object are stored atomically, marked touched and counted when slow.
// Any other pointer is written as plain host memory.
void write32(volatile void* where, std::uint32_t value) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  std::uint32_t offset = 0;
  Object* object = object_at(m, where, 4, offset);
  if (object && offset % 4 == 0) {
    std::atomic_ref<std::uint32_t>(object->words[offset / 4]).store(value);
    m.touched.insert(object);
    if (object->slow) ++object->writes;
    return;
  }
  // This write does not go through machine_mutex or the register table.
  std::memcpy(const_cast<void*>(where), &value, 4);
}

// Copies any host range. It is marked touched and counted only when the whole destination lies in
// one object; for example, 10 bytes count as 3 slow writes.
void write_block(void* where, const void* source, std::size_t bytes) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  std::uint32_t offset = 0;
  if (Object* object = object_at(m, where, bytes, offset)) {
    m.touched.insert(object);
    if (object->slow) object->writes += (bytes + 3) / 4;
  }
  std::memmove(where, source, bytes);
}

std::uint32_t read_processor_id() {
  // Checked before taking the lock; in user mode the read faults like the instruction would.
  if (!kernel) throw ProcessorFault(0, "processor identification read in user mode");
  std::lock_guard lock(machine_mutex);
  return machine().processor_id;
}

bool kernel_mode() { return kernel; }

// Host address of the named object in the current machine, or null with *size set to 0 when the
// profile defines no such object.
std::uint8_t* memory_object(const std::string& name, std::uint32_t* size) {
  std::lock_guard lock(machine_mutex);
  Object* object = find_object(machine(), name);
  if (size) *size = object ? object->size : 0;
  return object ? object->bytes() : nullptr;
}

bool memory_touched(const std::string& name) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  Object* object = find_object(m, name);
  return object && m.touched.count(object);
}

std::uint64_t slow_writes(const std::string& name) {
  std::lock_guard lock(machine_mutex);
  Object* object = find_object(machine(), name);
  return object ? object->writes.load() : 0;
}

// machine() is called so a pending rebuild happens first; the count itself is reset only by
// restart_hardware.
std::uint64_t yield_count() {
  std::lock_guard lock(machine_mutex);
  machine();
  return yields;
}

void note_yield() { ++yields; }

// Installs or replaces a hook on an aligned word of the named object. A bad name or offset is
// ignored without an error.
void set_register_hook(const std::string& name, std::uint32_t offset,
                       std::function<std::uint32_t(std::uint32_t)> hook) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  Object* object = find_object(m, name);
  if (!object || offset % 4 != 0 || offset + 4ull > object->size) return;
  m.registers[{object, offset}].hook = std::move(hook);
}

void set_register(const std::string& name, std::uint32_t offset, std::uint32_t value) {
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  Object* object = find_object(m, name);
  if (!object || offset % 4 != 0 || offset + 4ull > object->size) return;
  std::atomic_ref<std::uint32_t>(object->words[offset / 4]).store(value);
  // Clearing the script makes later read32 calls return this stored value instead of resuming the
  // sequence.
  if (auto found = m.registers.find({object, offset}); found != m.registers.end()) found->second.script.clear();
}

std::uint64_t hardware_epoch() {
  std::lock_guard lock(machine_mutex);
  machine();
  return builds;
}

// Does not rebuild now: the next call that needs the machine builds a fresh one from the profile.
// Kernel mode and the yield count go back to their start values immediately.
void restart_hardware() {
  std::lock_guard lock(machine_mutex);
  restart_requested = true;
  kernel = false;
  yields = 0;
}

}  // namespace platform::device

using platform::device::Machine;

// Returns the previous mode, so a caller can restore it.
BOOL SetKMode(BOOL kernelMode) { return platform::device::kernel.exchange(kernelMode != FALSE) ? TRUE : FALSE; }

// Fixed answers for a single ARM processor; every field not set here stays zero.
void GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
  info->dwPageSize = platform::device::page_size;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t{0x10000});
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(std::uintptr_t{0x7FFFFFFF});
  info->dwActiveProcessorMask = 1;
  info->dwNumberOfProcessors = 1;
  info->dwProcessorType = PROCESSOR_STRONGARM;
  info->dwAllocationGranularity = 0x10000;
}

// Serves only reservations: no address, MEM_RESERVE and PAGE_NOACCESS. The block is handed out
// from the machine's reservation range.
LPVOID VirtualAlloc(LPVOID address, DWORD size, DWORD allocationType, DWORD protect) {
  using namespace platform::device;
  if (address || size == 0 || allocationType != MEM_RESERVE || protect != PAGE_NOACCESS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  // Rounded up to whole pages, so 5000 bytes reserve 8192.
  std::uint64_t rounded = (static_cast<std::uint64_t>(size) + page_size - 1) / page_size * page_size;
  // Freed reservations are not reused: a stale pointer keeps faulting instead of reaching new memory.
  if (m.next_reservation + rounded > reservation_limit) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::uint32_t base = m.next_reservation;
  m.reservations[base] = static_cast<std::uint32_t>(rounded);
  // The first 5000-byte reservation at 0x70000000 moves the next base to 0x70003000, leaving one
  // unused page after it.
  m.next_reservation = static_cast<std::uint32_t>(base + rounded + page_size);  // a guard page between
  return reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(base));
}

// Maps physical memory into a reservation in kernel mode only. Both addresses must be page
// aligned, the destination must lie in one reservation, and the source must lie in one physical
// region.
BOOL VirtualCopy(LPVOID destination, LPVOID source, DWORD size, DWORD protect) {
  using namespace platform::device;
  auto dest = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(destination));
  auto physical = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(source));
  // With PAGE_PHYSICAL the source is given divided by 256 and is scaled back to a byte address
  // here.
  if (protect & PAGE_PHYSICAL) physical *= 256;
  if (!kernel) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  // The destination is clamped to 32 bits for the lookup, and a larger pointer then fails the end
  // check. upper_bound followed by one step back finds the last reservation starting at or below
  // it.
  auto reservation = m.reservations.upper_bound(static_cast<std::uint32_t>(std::min<std::uint64_t>(dest, 0xFFFFFFFF)));
  bool inside = size > 0 && dest % page_size == 0 && physical % page_size == 0 && physical + size <= 0x100000000ull &&
                reservation != m.reservations.begin();
  if (inside) {
    --reservation;
    inside = dest + size <= static_cast<std::uint64_t>(reservation->first) + reservation->second;
  }
  std::uint32_t start = 0;
  const Region* backing =
      inside ? find_region(m.physical_regions, static_cast<std::uint32_t>(physical), size, &start) : nullptr;
  if (!backing) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A second copy into the same place replaces the first.
  auto address = static_cast<std::uint32_t>(dest);
  // Mappings that start inside the new range are removed before it is added.
  for (auto it = m.virtual_regions.lower_bound(address); it != m.virtual_regions.end() && it->first < dest + size;)
    it = m.virtual_regions.erase(it);
  // The new region points at the same object as the physical region. For a physical region at
  // 0x80000000 with offset 0, a source of 0x80001000 maps to offset 0x1000.
  m.virtual_regions[address] =
      Region{dest + size, backing->object, backing->offset + static_cast<std::uint32_t>(physical - start)};
  return TRUE;
}

BOOL VirtualFree(LPVOID address, DWORD size, DWORD freeType) {
  using namespace platform::device;
  auto base = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  auto found = base <= 0xFFFFFFFF ? m.reservations.find(static_cast<std::uint32_t>(base)) : m.reservations.end();
  // Only a whole release at the exact base returned by VirtualAlloc is accepted.
  if (freeType != MEM_RELEASE || size != 0 || found == m.reservations.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Mappings starting inside the reservation are removed; its addresses are never handed out again
  // because next_reservation does not move back.
  std::uint64_t end = base + found->second;
  for (auto it = m.virtual_regions.lower_bound(found->first); it != m.virtual_regions.end() && it->first < end;)
    it = m.virtual_regions.erase(it);
  m.reservations.erase(found);
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  using namespace platform::device;
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  // Without a profile frequency the counter runs in host nanoseconds, hence 1e9. A frequency of 0
  // is reported but makes both calls return FALSE.
  std::int64_t value = m.frequency.value_or(1'000'000'000);
  if (frequency) frequency->QuadPart = value;
  return value > 0 ? TRUE : FALSE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  using namespace platform::device;
  std::lock_guard lock(machine_mutex);
  Machine& m = machine();
  // A profile frequency of 0 makes the counter unavailable.
  if (m.frequency && *m.frequency == 0) return FALSE;
  std::int64_t value = 0;
  // Scripted readings take precedence over the clock and keep returning the last one once used up.
  if (!m.readings.empty()) {
    value = m.readings[std::min(m.next_reading, m.readings.size() - 1)];
    if (m.next_reading < m.readings.size()) ++m.next_reading;
  } else if (m.frequency) {
    // The 128-bit product keeps large host readings from overflowing. With a frequency of 3686400
    // and 2e9 ns, the result is 7372800.
    value = static_cast<std::int64_t>(static_cast<__int128>(host_counter()) * *m.frequency / 1'000'000'000);
  } else {
    value = host_counter();
  }
  if (count) count->QuadPart = value;
  return TRUE;
}
