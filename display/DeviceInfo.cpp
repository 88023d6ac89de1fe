/*
 * Finds, once each and under one shared mutex, the device model from the OEM text, the processor
 * type from its identification register and the counter rate behind a millisecond clock. Each
 * getter fills its optional on first use and returns the kept value after that. forget_device_info
 * empties all three, so the next call looks again. Reading the processor register needs kernel
 * mode, which KernelMode switches on for its scope and restores at the end.
 */
#include "display/DeviceInfo.h"

#include <mutex>
#include <optional>
#include <string_view>

#include "base/DeviceMemory.h"
#include "display/SystemFunctions.h"
#include "win32/win32.h"

namespace display {

namespace {

// One lock guards all three. An empty optional means not yet looked up, so a found value of 0
// (unknown model, other processor, no fine counter) is kept and not looked up again.
struct Info {
  std::mutex mutex;
  std::optional<int> model;
  std::optional<int> processor;
  // Counter ticks per millisecond; 0 when the tick count is used instead.
  std::optional<std::int64_t> ticks_per_millisecond;
};

Info& info() {
  static Info instance;
  return instance;
}

// Compared in this order against the start of the OEM text; the first whose whole name
// matches wins.
constexpr std::u16string_view model_names[] = {
    u"Compaq iPAQ H3800", u"Compale P6C",  u"Typhoon",      u"Toshiba e310",
    u"Toshiba e330",      u"Toshiba e740", u"Toshiba e750", u"MotoQ",
};

int find_model() {
  WCHAR text[260] = {};
  if (!SystemParametersInfoW(SPI_GETOEMINFO, 260, text, 0)) return MODEL_UNKNOWN;
  std::u16string_view oem(reinterpret_cast<const char16_t*>(text));
  // Models number from 1 in the order of model_names, so index + 1 matches the DeviceModel enum,
  // and no match stays MODEL_UNKNOWN.
  for (int index = 0; index < static_cast<int>(std::size(model_names)); ++index)
    if (oem.starts_with(model_names[index])) return index + 1;
  return MODEL_UNKNOWN;
}

int find_processor() {
  KernelMode kernel;
  if (!kernel.entered()) return PROCESSOR_OTHER;
  std::uint32_t id = 0;
  // A fault while reading the register counts as another processor, as does having no kernel mode.
  try {
    id = os::read_processor_id();
  } catch (const os::ProcessorFault&) {
    return PROCESSOR_OTHER;
  }
  if ((id >> 16) == 0x6901) return PROCESSOR_STRONGARM;
  if ((id >> 12) == 0x69052) return PROCESSOR_XSCALE;
  return PROCESSOR_OTHER;
}

std::int64_t find_ticks_per_millisecond() {
  LARGE_INTEGER frequency{};
  // A counter slower than a millisecond is no use as a millisecond clock.
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart < 1000) return 0;
  // For example, a 3,686,400 Hz counter gives 3686 ticks per millisecond, and the remainder is
  // dropped.
  return frequency.QuadPart / 1000;
}

}  // namespace

KernelMode::KernelMode() {
  const SystemFunctions& functions = system_functions();
  if (!functions.has_kernel_mode) return;
  previous_ = functions.SetKMode(TRUE);
  entered_ = true;
}

KernelMode::~KernelMode() {
  if (entered_) system_functions().SetKMode(previous_);
}

int device_model() {
  Info& state = info();
  std::lock_guard lock(state.mutex);
  if (!state.model) state.model = find_model();
  return *state.model;
}

int processor_type() {
  Info& state = info();
  std::lock_guard lock(state.mutex);
  if (!state.processor) state.processor = find_processor();
  return *state.processor;
}

std::uint32_t milliseconds() {
  Info& state = info();
  std::int64_t ticks = 0;
  {
    std::lock_guard lock(state.mutex);
    // The lock is held only while the rate is found; reading the counter needs none.
    if (!state.ticks_per_millisecond) state.ticks_per_millisecond = find_ticks_per_millisecond();
    ticks = *state.ticks_per_millisecond;
  }
  LARGE_INTEGER count{};
  // The quotient is cut to 32 bits, so it wraps as the tick count does.
  if (ticks > 0 && QueryPerformanceCounter(&count)) return static_cast<std::uint32_t>(count.QuadPart / ticks);
  return GetTickCount();
}

void forget_device_info() {
  Info& state = info();
  std::lock_guard lock(state.mutex);
  state.model.reset();
  state.processor.reset();
  state.ticks_per_millisecond.reset();
}

}  // namespace display
