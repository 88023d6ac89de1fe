// For the tests that drive the installed settings program on a device from outside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/testing/support/Polling.h"
#include "win32/window.h"

namespace settings_program {

inline constexpr char16_t kWindowClass[] = u"SkinnerClass_BellwickSettings";

// The deadlines only bound a hang: a whole skinned program in a debug or sanitizer build
// beside other tests may take seconds to answer.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  return platform::testing::wait_until(done, limit);
}

inline bool alive(pid_t pid) { return platform::testing::process_alive(pid); }

// The program's shown form windows, the top of the z-order first.
inline std::vector<HWND> form_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        char16_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::u16string_view(name) == kWindowClass && IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace settings_program
