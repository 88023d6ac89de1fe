/*
 * Tests the shell's Back-key helpers. SHSendBackToFocusWindow turns Back hot keys into a Backspace
 * for the focus window, and SHNavigateBack brings another process's window to the foreground. Each
 * test starts from the ShellFixture owner window and pumps messages so that posted input is
 * delivered before the recorder is read.
 */
#include <gtest/gtest.h>

#include "platform/kernel/Utf.h"
#include "platform/shell/tests/ShellTestSupport.h"
#include "platform/testing/support/ChildProcess.h"

namespace {

using namespace shell_test;
namespace hooks = platform::shell::testing;

// Packs the lParam as WM_HOTKEY carries it: modifiers in the low word, the virtual key in the high
// word. For example, hotkey(MOD_KEYUP, VK_ESCAPE) puts VK_ESCAPE above MOD_KEYUP.
LPARAM hotkey(WORD modifiers, WORD key) { return static_cast<LPARAM>((static_cast<DWORD>(key) << 16) | modifiers); }

using BackKeyTest = ShellFixture;

TEST_F(BackKeyTest, back_handed_to_the_focus_window_deletes_one_character_per_press) {
  HWND window = owner();
  HWND edit =
      CreateWindowExW(0, owner_class, u"edit", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, window, nullptr, nullptr, nullptr);
  SetFocus(edit);
  pump();
  // Cleared after focusing so that only the messages caused by the Back presses are compared.
  Recorder::get().clear();

  // As a program's loop hands them on: each WM_HOTKEY is handled before the next comes.
  ASSERT_TRUE(SHSendBackToFocusWindow(WM_HOTKEY, 0, hotkey(0, VK_ESCAPE)));
  EXPECT_TRUE(messages_to(edit).empty());  // posted
  pump();
  ASSERT_TRUE(SHSendBackToFocusWindow(WM_HOTKEY, 0, hotkey(MOD_KEYUP, VK_ESCAPE)));
  pump();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const window_test::Call& call : Recorder::get().calls())
    if (call.window == edit) got.push_back({call.message, call.wParam});
  // One press and one release give the Backspace key down, its character 8 and the key up, as a
  // keyboard would.
  std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}, {WM_KEYUP, VK_BACK}};
  EXPECT_EQ(got, expected);

  // Only WM_HOTKEY is handled, so a plain key message is refused. With no focus window the hot key
  // has nowhere to go and fails too.
  EXPECT_FALSE(SHSendBackToFocusWindow(WM_KEYDOWN, VK_ESCAPE, 0));
  SetFocus(nullptr);
  EXPECT_FALSE(SHSendBackToFocusWindow(WM_HOTKEY, 0, hotkey(0, VK_ESCAPE)));
}

TEST_F(BackKeyTest, navigating_back_activates_another_program) {
  HWND window = owner();
  // With no other program there is nowhere to go.
  SHNavigateBack();
  EXPECT_EQ(GetForegroundWindow(), window);

  platform::testing::ChildProcess painter({platform::testing::test_program("win_painter"), "BackKeyTest painter"});
  ASSERT_EQ(painter.read_line(), "ready");
  HWND other = FindWindowW(nullptr, u"BackKeyTest painter");
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(window);
  pump();
  EXPECT_EQ(GetForegroundWindow(), window);

  // While the hook records, the call is counted but the foreground stays put. reset_hooks brings
  // back the real switch.
  hooks::record_navigate_back();
  SHNavigateBack();
  EXPECT_EQ(hooks::navigate_back_calls(), 1);
  EXPECT_EQ(GetForegroundWindow(), window);  // recorded only

  hooks::reset_hooks();
  SHNavigateBack();
  pump();
  EXPECT_EQ(GetForegroundWindow(), other);
  // After the switch the foreground belongs to the other process, so this thread has no active
  // window.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  PostMessageW(other, WM_CLOSE, 0, 0);
  EXPECT_TRUE(painter.wait_exit());
}

}  // namespace
