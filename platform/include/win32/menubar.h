// The shell's menu bar (soft keys on a Smartphone, a bar of buttons on a Pocket PC), its
// toolbar messages, the title bar's OK button and full-screen windows (aygshell and commctrl).
// Implemented in platform/shell.
#pragma once

#include "win32/gdi.h"
#include "win32/window.h"

// ---- Menu bars ------------------------------------------------------------------------------
// 36 bytes on the 32-bit device; cbSize is 36 or sizeof(SHMENUBARINFO).
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;     // the menu-bar template in hInstRes
  HINSTANCE hInstRes;  // a module with a registered resource table, or tapres.dll
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;  // out: the bar
  COLORREF clrBk;
};

// Makes the bar: a window at the bottom of the screen, owned by hwndParent, that sends its
// commands to hwndParent. Fails without a parent or without the template. Flags, the
// background colour and the bitmap fields are not served (CommandBar_AddBitmap adds images).
BOOL SHCreateMenuBar(SHMENUBARINFO* info);

// Bar buttons are addressed by command id (TB_SETBUTTONINFO) or by index.
constexpr UINT TB_DELETEBUTTON = WM_USER + 22;   // wParam index; TRUE or FALSE
constexpr UINT TB_BUTTONCOUNT = WM_USER + 24;    // the number of buttons
constexpr UINT TB_SETBUTTONINFO = WM_USER + 64;  // wParam command id, lParam TBBUTTONINFO*
constexpr UINT TB_INSERTBUTTON = WM_USER + 67;   // wParam index (past the end: appended), lParam TBBUTTON*

constexpr BYTE TBSTATE_ENABLED = 0x04;
constexpr BYTE TBSTATE_HIDDEN = 0x08;
// Without TBSTATE_ENABLED: the blank, disabled state bars start their soft keys in.
constexpr BYTE TBSTATE_INDETERMINATE = 0x10;

constexpr BYTE TBSTYLE_BUTTON = 0x00;
// Opens the popup menu in TBBUTTON's dwData: WM_INITMENUPOPUP(menu, button index) to the
// parent, then the menu tracked above the button; the entry chosen comes as WM_COMMAND.
constexpr BYTE TBSTYLE_DROPDOWN = 0x08;
constexpr BYTE TBSTYLE_AUTOSIZE = 0x10;

constexpr int I_IMAGENONE = -2;

struct TBBUTTON {
  int iBitmap;  // an image added with CommandBar_AddBitmap, or I_IMAGENONE
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  BYTE bReserved[2];
  DWORD_PTR dwData;  // TBSTYLE_DROPDOWN: the HMENU
  LONG_PTR iString;  // the text: a pointer to it
};

constexpr DWORD TBIF_IMAGE = 0x01;
constexpr DWORD TBIF_TEXT = 0x02;
constexpr DWORD TBIF_STATE = 0x04;
constexpr DWORD TBIF_STYLE = 0x08;
constexpr DWORD TBIF_LPARAM = 0x10;
constexpr DWORD TBIF_COMMAND = 0x20;

struct TBBUTTONINFO {
  UINT cbSize;
  DWORD dwMask;  // which of the fields below count
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPWSTR pszText;
  int cchText;
};

// Adds iNumImages images of the bitmap resource idBitmap of hInst (laid side by side, each
// iImageWidth x iImageHeight; magenta pixels are transparent) to the bar. Returns the index
// of the first image, -1 on failure.
int CommandBar_AddBitmap(HWND bar, HINSTANCE hInst, int idBitmap, int iNumImages, int iImageWidth, int iImageHeight);

// A hardware key the bar takes over while its parent (or a window the parent owns) is
// active: wParam the virtual key (VK_ESCAPE is Back), lParam MAKELPARAM(mask, bits) of
// SHMBOF_ flags. With SHMBOF_NOTIFY the parent gets WM_HOTKEY (wParam 0, lParam
// MAKELPARAM(modifiers, key), MOD_KEYUP on release); with SHMBOF_NODEFAULT the key no longer
// reaches the window as WM_KEYDOWN/WM_KEYUP.
constexpr UINT SHCMBM_OVERRIDEKEY = WM_USER + 403;
constexpr WORD SHMBOF_NODEFAULT = 0x1;
constexpr WORD SHMBOF_NOTIFY = 0x2;

constexpr WORD MOD_ALT = 0x1;
constexpr WORD MOD_CONTROL = 0x2;
constexpr WORD MOD_SHIFT = 0x4;
constexpr WORD MOD_KEYUP = 0x1000;

// ---- The title bar --------------------------------------------------------------------------
// The OK button at the right of a Pocket PC title bar, shown while the window is active;
// a tap on it sends WM_COMMAND(IDOK) to the window. A Smartphone has no such button.
constexpr DWORD SHDB_SHOW = 0x1;
constexpr DWORD SHDB_HIDE = 0x2;
BOOL SHDoneButton(HWND window, DWORD state);

// While the window is active the title bar (the task bar) is hidden after SHFS_HIDETASKBAR,
// and the Pocket PC bar's input-panel button after SHFS_HIDESIPBUTTON.
constexpr DWORD SHFS_SHOWTASKBAR = 0x1;
constexpr DWORD SHFS_HIDETASKBAR = 0x2;
constexpr DWORD SHFS_SHOWSIPBUTTON = 0x4;
constexpr DWORD SHFS_HIDESIPBUTTON = 0x8;
BOOL SHFullScreen(HWND window, DWORD state);
