// Serves: GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN), SystemParametersInfoW
// (SPI_GETPLATFORMTYPE, SPI_GETOEMINFO) and GetVersionExW, answered from the device profile.
// Not served: every other metric (0) and parameter (FALSE, ERROR_INVALID_PARAMETER).
#include <cstring>

#include "platform/device/Device.h"
#include "platform/kernel/Utf.h"
#include "win32/kernel.h"
#include "win32/window.h"

// Only the screen's two dimensions come from the profile. Every other index answers 0 without
// setting an error.
int GetSystemMetrics(int index) {
  const platform::device::Profile& profile = platform::device::profile();
  switch (index) {
    case SM_CXSCREEN:
      return profile.screen_width;
    case SM_CYSCREEN:
      return profile.screen_height;
    default:
      return 0;
  }
}

// uiParam is the caller's buffer size in bytes. Both supported actions copy a UTF-16 string into
// pvParam.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT) {
  const platform::device::Profile& profile = platform::device::profile();
  std::u16string text;
  if (action == SPI_GETPLATFORMTYPE)
    text = platform::utf8_to_utf16(profile.platform_type);
  else if (action == SPI_GETOEMINFO)
    text = platform::utf8_to_utf16(profile.oem_info);
  else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Room is needed for the text plus its null terminator: 8 characters need (8 + 1) * 2 = 18
  // bytes, and uiParam 16 fails.
  std::size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  if (!pvParam || uiParam < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(pvParam, text.c_str(), bytes);
  return TRUE;
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The size field must match the structure exactly. Anything else, including a null pointer,
  // fails with ERROR_INSUFFICIENT_BUFFER.
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const platform::device::Profile& profile = platform::device::profile();
  *info = OSVERSIONINFOW{};
  info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  info->dwMajorVersion = static_cast<DWORD>(profile.os_major);
  info->dwMinorVersion = static_cast<DWORD>(profile.os_minor);
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  return TRUE;
}
