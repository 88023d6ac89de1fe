// Serves: SHSendBackToFocusWindow (WM_HOTKEY), SHNavigateBack.
// A menu bar that takes over the Back key reports its press and its release as two
// WM_HOTKEY messages, and the program hands both back here while an edit has the focus: the
// press is posted to the focus window as WM_KEYDOWN(VK_BACK), the release as WM_KEYUP, and the
// program's TranslateMessage makes the WM_CHAR(8) between them, as for the hardware key.
// Posting the character as well would delete two characters per press.
// SHNavigateBack activates the topmost shown, enabled top-level window of another program:
// a window of its own, not one owned by another (bars, menus, boxes, the panel) nor the
// title bar. The calling program's windows stay as they are, below it.
#include "platform/shell/ShellHooks.h"
#include "platform/window/WindowTable.h"
#include "win32/aygshell.h"
#include "win32/kernel.h"
#include "win32/menubar.h"

namespace platform::shell {
namespace {

constexpr char16_t title_bar_class[] = u"tray";
constexpr LPARAM first_press = 1;
// Repeat count 1, the key was down, it is being released.
constexpr LPARAM release = static_cast<LPARAM>(0xC0000001u);

}  // namespace
}  // namespace platform::shell

using namespace platform::shell;

BOOL SHSendBackToFocusWindow(UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_HOTKEY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND focus = GetFocus();
  if (!focus) return FALSE;
  if (lParam & MOD_KEYUP) return PostMessageW(focus, WM_KEYUP, VK_BACK, release);
  return PostMessageW(focus, WM_KEYDOWN, VK_BACK, first_press);
}

void SHNavigateBack() {
  if (hooks::record_navigate_back()) return;
  namespace window = platform::window;
  for (const window::WindowRecord& record : window::table::list()) {
    if (record.process == window::this_process() || !record.visible || !record.enabled || record.owner ||
        record.class_name == title_bar_class)
      continue;
    SetForegroundWindow(record.handle);
    return;
  }
}
