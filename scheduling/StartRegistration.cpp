/*
 * Expands the path's macros and hands the full path to the device's run-at-time and run-at-event
 * calls; run_at_time_start reads back the moment a run-at-time start was made for.
 */
#include "scheduling/StartRegistration.h"

#include <string>

#include "base/Path.h"
#include "platform/notify/RunAtTimeStart.h"
#include "win32/notify.h"

bool run_application_at_time(std::u16string_view path, const std::optional<os::DateTime>& moment) {
  const std::u16string program = os::expand_path(path);
  return CeRunAppAtTime(program.c_str(), moment ? &moment->system_time() : nullptr) == TRUE;
}

bool run_application_at_wakeup(std::u16string_view path, bool register_wakeup) {
  const std::u16string program = os::expand_path(path);
  // The clearing comes first, so a registration left from an earlier run is never doubled.
  bool done = CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_NONE) == TRUE;
  // The registering call runs before the && test, so it is made even when clearing failed; done is
  // true only when both calls succeeded.
  if (register_wakeup) done = CeRunAppAtEvent(program.c_str(), NOTIFICATION_EVENT_WAKEUP) == TRUE && done;
  return done;
}

std::optional<os::DateTime> run_at_time_start() {
  const std::optional<std::uint64_t> ticks = platform::notify::started_for_time();
  os::DateTime moment;
  // A tick count that set_ticks refuses also gives none.
  if (!ticks || !moment.set_ticks(*ticks)) return std::nullopt;
  return moment;
}
