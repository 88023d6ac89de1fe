// Serves: GetModuleFileNameW for the running program (module NULL): the test override, else
// $BELLWICK_MODULE (set by the launcher for every program it starts), else the executable's
// own place in the device's fs/, else "\Windows\" and the executable's file name.
// Not supported: module handles of libraries (they fail with ERROR_INVALID_HANDLE).
#include "platform/kernel/Module.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"

namespace platform::kernel {
namespace {

std::mutex override_mutex;
std::optional<std::u16string> module_override;

std::u16string module_path() {
  {
    std::lock_guard lock(override_mutex);
    if (module_override) return *module_override;
  }
  if (const char* launched = std::getenv("BELLWICK_MODULE"); launched && *launched) return utf8_to_utf16(launched);
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return u"\\Windows\\";
  if (std::optional<std::u16string> device_path = device_path_of(executable)) return *device_path;
  return u"\\Windows\\" + utf8_to_utf16(executable.filename().native());
}

}  // namespace

void set_module_path_for_testing(std::optional<std::u16string> path) {
  std::lock_guard lock(override_mutex);
  module_override = std::move(path);
}

}  // namespace platform::kernel

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  if (module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(fileName ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string path = platform::kernel::module_path();
  if (path.size() < size) {
    std::copy(path.begin(), path.end(), fileName);
    fileName[path.size()] = u'\0';
    return static_cast<DWORD>(path.size());
  }
  // Too small: the buffer is filled, still terminated, and the full size is returned so the
  // caller knows to grow it.
  std::copy_n(path.begin(), size - 1, fileName);
  fileName[size - 1] = u'\0';
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
