// The device's programs as the tests that drive them through bellwick-device see them: where
// the clock and the settings program lie, the window classes of the programs, the tool run to
// its end, a program started through it, and where a program's window stands.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/device/tests/ToolProcess.h"
#include "win32/window.h"

namespace device_programs {

inline constexpr char kClockProgram[] = "\\Program Files\\Marn\\Bellwick\\Bellwick.exe";
inline constexpr char kSettingsProgram[] = "\\Program Files\\Marn\\Bellwick\\BellwickSettings.exe";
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

// Starts a device program as `bellwick-device start` does, the arguments being the tool's
// ({"start", program}, with options before it) and returns the process id it printed, kept in
// `started` too for the test to end the program; 0 when it did not start.
inline pid_t start_program(const std::vector<std::string>& arguments, std::vector<pid_t>& started) {
  std::string out;
  if (!tool(arguments, &out)) return 0;
  const pid_t pid = static_cast<pid_t>(std::stoi(out));
  started.push_back(pid);
  return pid;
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
