// Serves: CeRunAppAtTime and CeRunAppAtEvent, kept per program in the device's registration store
// (NotifyStore.h); `bellwick-device run` and `bellwick-device wake` start the programs.
// Not supported: events other than the wake-up event (11) and the clearing event (0); the
// notification user interface calls (CeSetUserNotification and its kin); years after 9999. Moments
// keep their milliseconds; the program's file need not exist when it is registered.
#include "win32/notify.h"

#include "platform/notify/NotifyStore.h"
#include "win32/kernel.h"

namespace {

std::optional<std::u16string> registered_program(LPCWSTR application) {
  if (!application) return std::nullopt;
  return platform::notify::program_path(application);
}

BOOL store(const std::function<bool(platform::notify::Registrations&)>& change) {
  if (platform::notify::modify(change)) return TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace

BOOL CeRunAppAtTime(LPCWSTR application, const SYSTEMTIME* time) {
  std::optional<std::u16string> program = registered_program(application);
  if (!program) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::uint64_t> moment;
  if (time) {
    FILETIME file_time{};
    // The store writes years with four digits.
    if (time->wYear > 9999 || !SystemTimeToFileTime(time, &file_time)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    moment = (static_cast<std::uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  }
  return store([&](platform::notify::Registrations& registrations) {
    return platform::notify::set_time(registrations, *program, moment);
  });
}

BOOL CeRunAppAtEvent(LPCWSTR application, LONG event) {
  std::optional<std::u16string> program = registered_program(application);
  if (!program) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (event == NOTIFICATION_EVENT_NONE)
    return store([&](platform::notify::Registrations& registrations) {
      return platform::notify::clear_events(registrations, *program);
    });
  if (event == NOTIFICATION_EVENT_WAKEUP)
    return store([&](platform::notify::Registrations& registrations) {
      return platform::notify::add_event(registrations, *program, event);
    });
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
