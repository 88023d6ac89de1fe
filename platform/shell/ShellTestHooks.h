// Test hooks of the shell's popup menus, message boxes, tap-and-hold, input panel and Back
// key, beside the real windows: while a hook is set, its call answers at once through it
// (no window, no nested loop); while it is not, the real thing runs. Tests only: nothing in
// the programs uses them. Every hook is process-wide; reset_hooks() undoes them all.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/aygshell.h"
#include "win32/menu.h"

namespace platform::shell::testing {

// ---- Popup menus ------------------------------------------------------------------------------
// One entry as shown: the text split at its tab into caption and shortcut, the command id
// (0 for separators and sub-menus), the MF_ flags it was appended with and, for MF_POPUP, the
// entries of its sub-menu.
struct MenuEntry {
  std::u16string caption;
  std::u16string shortcut;
  UINT id = 0;
  UINT flags = 0;
  std::vector<MenuEntry> entries;
};

// A menu as TrackPopupMenuEx was asked to show it, after the owner's WM_INITMENUPOPUP for it
// and for each of its sub-menus (sent in the order the entries come, as if each opened once).
struct ShownMenu {
  std::vector<MenuEntry> entries;
  POINT point{0, 0};
  UINT flags = 0;
  HWND owner = nullptr;
};

// Answers with the command id chosen, 0 to dismiss. An id that names no enabled leaf of the
// menu (a grayed entry, a sub-menu, a separator, an unknown id) is refused: nothing is chosen.
using MenuChooser = std::function<UINT(const ShownMenu& menu)>;

// Null: the real popup again.
void set_menu_chooser(MenuChooser chooser);
// Chooses the entry reached by following captions from the top, such as {u"Edit", u"Copy"};
// when there is no such entry (or the path is empty) nothing is chosen.
MenuChooser choose_by_captions(std::vector<std::u16string> path);
MenuChooser dismiss_menus();
// Every menu shown through the chooser, the first first.
std::vector<ShownMenu> shown_menus();

// ---- Message boxes ----------------------------------------------------------------------------
struct ShownMessageBox {
  HWND owner = nullptr;
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
};

// From now on boxes show no window and dispatch nothing: each is recorded and answered with
// the next of `answers`, IDOK once they are used up.
void answer_message_boxes(std::vector<int> answers = {});
std::vector<ShownMessageBox> shown_message_boxes();

// ---- Tap-and-hold -----------------------------------------------------------------------------
struct AskedGesture {
  HWND window = nullptr;
  POINT point{0, 0};
  DWORD flags = 0;
  DWORD answer = 0;
};

// From now on SHRecognizeGesture waits for nothing and answers `answer` (GN_CONTEXTMENU or 0).
void answer_gestures(DWORD answer);
std::vector<AskedGesture> asked_gestures();

// ---- Input panel and Back -----------------------------------------------------------------------
struct SipPreference {
  HWND window = nullptr;
  int state = 0;
};

// From now on SHSipPreference is recorded and changes the panel's state (reported by
// SHSipInfo and announced with WM_SETTINGCHANGE as always) without showing a panel window.
void record_sip_preferences();
std::vector<SipPreference> sip_preferences();

// From now on SHNavigateBack is recorded and activates nothing.
void record_navigate_back();
int navigate_back_calls();

// Every hook unset, every record cleared, the input panel down.
void reset_hooks();

}  // namespace platform::shell::testing
