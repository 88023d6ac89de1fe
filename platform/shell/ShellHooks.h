// The shell calls' side of the test hooks (platform/shell/ShellTestHooks.h): each asks
// whether its hook is set and, when it is, records the call and takes the hook's answer.
#pragma once

#include <optional>
#include <string_view>

#include "platform/shell/ShellTestHooks.h"

namespace platform::shell::hooks {

// Whether a chooser is set; choose_menu then records the menu and returns the chooser's id
// (not yet checked against the menu).
bool menu_chooser_set();
UINT choose_menu(const testing::ShownMenu& menu);

// nullopt while no answerer is set.
std::optional<int> answer_message_box(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type);
std::optional<DWORD> answer_gesture(HWND window, POINT point, DWORD flags);

// True when the call was recorded in place of the real behaviour.
bool record_sip_preference(HWND window, int state);
// The input panel is being recorded: it changes state without a window.
bool recording_sip_preferences();
bool record_navigate_back();

}  // namespace platform::shell::hooks
