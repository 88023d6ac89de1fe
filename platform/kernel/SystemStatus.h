// What the device's power manager keeps of a process: how often it reset the idle timer and
// when it did so last.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::kernel {

std::uint64_t idle_timer_resets();
// The tick count of the latest reset; nullopt before the first.
std::optional<std::uint32_t> last_idle_timer_reset();
// Forgets both, for a test that starts counting afresh.
void reset_idle_timer_record();

}  // namespace platform::kernel
