// The device's programs as the tests that drive them through bellwick-device see them: where
// the clock lies, the window classes of the programs, the tool run to its end, and where a
// program's window stands.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace device_programs {

inline constexpr char kClockProgram[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
inline constexpr char16_t kClockClass[] = u"SkinnerClass_Bellwick";
inline constexpr char16_t kSettingsClass[] = u"SkinnerClass_BellwickSettings";
inline constexpr char16_t kHomeScreenClass[] = u"BellwickHomeScreen";

// Runs bellwick-device to its end; what it printed goes to `out` when asked. A failure is the
// test's, with the tool's own words.
inline bool tool(const std::vector<std::string>& arguments, std::string* out = nullptr) {
  const tool_process::Outcome outcome = tool_process::run_tool(arguments);
  if (out) *out = outcome.out;
  if (outcome.status == 0) return true;
  ADD_FAILURE() << "bellwick-device " << arguments.front() << ": " << outcome.err;
  return false;
}

// The process whose window of the class shows first (0 for none).
inline pid_t process_of(const char16_t* window_class) {
  DWORD pid = 0;
  if (HWND window = FindWindowW(window_class, nullptr)) GetWindowThreadProcessId(window, &pid);
  return static_cast<pid_t>(pid);
}

// The program's window shows, not minimised, and is the foreground window: what the user sees.
inline bool in_front(const char16_t* window_class) {
  const HWND window = FindWindowW(window_class, nullptr);
  return window && GetForegroundWindow() == window && IsWindowVisible(window) && !IsIconic(window);
}

}  // namespace device_programs
