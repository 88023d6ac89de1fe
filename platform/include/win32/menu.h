// Popup menus and message boxes of the device (USER). Implemented in platform/shell: both
// are real windows of the process, drawn with the GDI, that keys and the pen operate.
#pragma once

#include "win32/window.h"

// ---- Menus ------------------------------------------------------------------------------------
// A menu holds entries in order: a leaf carries a command id, MF_POPUP an HMENU of its own
// in place of the id, MF_SEPARATOR nothing. A tab in an entry's text separates the caption
// from a shortcut text shown right-aligned.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

HMENU CreatePopupMenu();
// Destroys the menu's sub-menus with it.
BOOL DestroyMenu(HMENU menu);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCWSTR text);
// MF_BYPOSITION: the entry at that position; otherwise the first leaf with that command id,
// sub-menus searched too. A sub-menu entry takes its menu with it (destroyed).
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// -1 for a handle that names no menu.
int GetMenuItemCount(HMENU menu);

// Where the menu lies relative to (x, y): one horizontal and one vertical choice.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Shows the menu at (x, y), in screen coordinates, moved as little as needed to lie on the
// screen, and returns once an entry is chosen or the menu dismissed. Messages for the
// thread's windows are dispatched meanwhile; the keys go to the menu. The owner (a window of
// the calling thread) is sent WM_INITMENUPOPUP (wParam the menu, lParam its position in its parent
// menu, 0 for the menu itself) before each menu opens. With TPM_RETURNCMD the answer is the
// chosen command id, 0 for none; otherwise the choice reaches the owner as a posted
// WM_COMMAND and the answer is TRUE. One menu is tracked at a time: a second call while one is
// open fails with ERROR_POPUP_ALREADY_ACTIVE. `params` is not served.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPVOID params);

// ---- Message boxes ------------------------------------------------------------------------------
constexpr UINT MB_OK = 0x00000000;
constexpr int IDOK = 1;

// A dialog of class "#32770" titled by the caption, centred in the work area, with the
// owner's top-level window disabled until it is answered (then enabled and activated
// again). Returns the button chosen; 0 when the type asks for buttons it does not have
// (ERROR_INVALID_PARAMETER).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// ---- Errors of this family ----------------------------------------------------------------------
constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
constexpr DWORD ERROR_POPUP_ALREADY_ACTIVE = 1446;
