// The shell library's tap-and-hold recognition, input panel and Back key calls (aygshell).
// Implemented in platform/shell.
#pragma once

#include "win32/window.h"

// ---- Tap-and-hold -----------------------------------------------------------------------------
// ptDown is where the pen went down, in hwndClient's client coordinates.
struct SHRGINFO {
  DWORD cbSize;
  HWND hwndClient;
  POINT ptDown;
  DWORD dwFlags;
};
using PSHRGINFO = SHRGINFO*;

constexpr DWORD SHRG_RETURNCMD = 0x00000001;
constexpr DWORD GN_CONTEXTMENU = 1000;

// Called while the pen is down (handling WM_LBUTTONDOWN): waits until the pen is lifted or
// moves away (0) or has been held still for the device's hold time (GN_CONTEXTMENU). The pen
// messages it watched stay in the queue. Only SHRG_RETURNCMD is served; without it the
// answer is 0 at once.
DWORD SHRecognizeGesture(SHRGINFO* info);

// ---- The input panel (Pocket PC) --------------------------------------------------------------
// SPI_SETSIPINFO (224) is declared with the other system parameters in win32/window.h.
constexpr UINT SPI_GETSIPINFO = 225;
constexpr DWORD SIPF_ON = 0x00000001;

// 48 bytes on the 32-bit device; cbSize must cover the two rectangles at least.
struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;         // SIPF_ON while the panel shows
  RECT rcVisibleDesktop;  // the work area above the panel
  RECT rcSipRect;         // where the panel shows (or would)
  DWORD dwImDataSize;     // input-method data is not served: always 0
  void* pvImData;
};

// SPI_GETSIPINFO fills `info`; SPI_SETSIPINFO shows or hides the panel by its SIPF_ON flag.
// On a Smartphone there is no panel: it reports off and cannot be shown.
BOOL SHSipInfo(UINT action, UINT uiParam, LPVOID info, UINT winIni);

constexpr int SIP_UP = 0;
constexpr int SIP_DOWN = 1;
// Shows (SIP_UP) or hides (SIP_DOWN) the process's input panel. Each change is announced
// to every top-level window of the process as WM_SETTINGCHANGE with SPI_SETSIPINFO.
BOOL SHSipPreference(HWND window, int state);

// ---- The Back key -----------------------------------------------------------------------------
// Hands a Back key that arrived as WM_HOTKEY back to the focus window as Backspace: the press
// is posted as WM_KEYDOWN(VK_BACK), the release (MOD_KEYUP in lParam) as WM_KEYUP(VK_BACK); the
// program's TranslateMessage gives the WM_CHAR(8) between them, so one press deletes one
// character. FALSE when no window has the focus.
BOOL SHSendBackToFocusWindow(UINT message, WPARAM wParam, LPARAM lParam);

// What Back does on a top-level window: the program steps back, and the next window of the
// device (of another program) is activated in its place; nothing happens when there is none.
void SHNavigateBack();
