// Serves: SystemIdleTimerReset, GlobalMemoryStatus, GetDiskFreeSpaceExW.
// The emulated device never suspends, so an idle-timer reset is only recorded. Memory sizes
// come from the device profile; disk space is that of the host file system under the device
// folder, so a storage card reports what the host really has.
// Not supported: memory load beyond the profile's two sizes, quotas per caller.
#include "platform/kernel/SystemStatus.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/device/Device.h"
#include "platform/kernel/DevicePath.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

struct IdleRecord {
  std::mutex mutex;
  std::uint64_t count = 0;
  std::optional<std::uint32_t> last;
};

IdleRecord& idle_record() {
  static IdleRecord record;
  return record;
}

constexpr DWORD mebibyte = 1u << 20;
constexpr DWORD address_slot = 32 * mebibyte;

// A profile size in MiB; a missing, malformed or oversized value keeps the fallback.
DWORD profile_mebibytes(const char* key, DWORD fallback) {
  const std::string text = device::profile().value(key);
  DWORD value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value >= 4096) return fallback;
  return value;
}

}  // namespace

std::uint64_t idle_timer_resets() {
  IdleRecord& record = idle_record();
  std::lock_guard lock(record.mutex);
  return record.count;
}

std::optional<std::uint32_t> last_idle_timer_reset() {
  IdleRecord& record = idle_record();
  std::lock_guard lock(record.mutex);
  return record.last;
}

void reset_idle_timer_record() {
  IdleRecord& record = idle_record();
  std::lock_guard lock(record.mutex);
  record.count = 0;
  record.last.reset();
}

}  // namespace platform::kernel

void SystemIdleTimerReset() {
  const DWORD now = GetTickCount();
  platform::kernel::IdleRecord& record = platform::kernel::idle_record();
  std::lock_guard lock(record.mutex);
  ++record.count;
  record.last = now;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
  if (!status) return;
  using platform::kernel::mebibyte;
  const DWORD total = platform::kernel::profile_mebibytes("ram_total_mb", 64);
  const DWORD available = std::min(platform::kernel::profile_mebibytes("ram_free_mb", 24), total);
  *status = MEMORYSTATUS{};
  status->dwLength = sizeof(MEMORYSTATUS);
  status->dwMemoryLoad = total ? (total - available) * 100 / total : 0;
  status->dwTotalPhys = total * mebibyte;
  status->dwAvailPhys = available * mebibyte;
  status->dwTotalVirtual = platform::kernel::address_slot;
  status->dwAvailVirtual = platform::kernel::address_slot;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, PULARGE_INTEGER freeBytesAvailableToCaller,
                         PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes) {
  const std::optional<std::filesystem::path> host =
      platform::kernel::host_path(directory ? std::u16string_view(directory) : std::u16string_view(u"\\"));
  std::error_code failure;
  if (!host || !std::filesystem::is_directory(*host, failure)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  struct statvfs space {};
  if (::statvfs(host->c_str(), &space) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const ULONGLONG unit = space.f_frsize ? space.f_frsize : space.f_bsize;
  if (freeBytesAvailableToCaller) freeBytesAvailableToCaller->QuadPart = unit * space.f_bavail;
  if (totalNumberOfBytes) totalNumberOfBytes->QuadPart = unit * space.f_blocks;
  if (totalNumberOfFreeBytes) totalNumberOfFreeBytes->QuadPart = unit * space.f_bfree;
  return TRUE;
}
