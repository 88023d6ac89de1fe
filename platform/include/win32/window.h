// Windows, window classes, message queues, timers, activation and focus, input method and
// cursors of the device (USER).
// Implemented in platform/window; windows of every process of the device meet there.
#pragma once

#include "win32/types.h"

using ATOM = WORD;
using ULONG_PTR = std::uintptr_t;
using HICON = struct HICON__*;
using HCURSOR = HICON;
using HBRUSH = struct HBRUSH__*;
using HMENU = struct HMENU__*;
using HDC = struct HDC__*;
using LPRECT = RECT*;
using SHORT = std::int16_t;

using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND window, UINT message, UINT_PTR id, DWORD time);
using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);

// ---- Messages ------------------------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;

// Mouse messages: wParam holds the buttons down, lParam the point in client coordinates
// (x in the low 16 bits, y in the high 16 bits, both signed).
constexpr WPARAM MK_LBUTTON = 0x0001;

// WM_SIZE's wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;

// WM_ACTIVATE's low word; the high word is non-zero when the window is minimised, and
// lParam is the other window of the change (the one activated or the one deactivated).
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG*;

// WM_COPYDATA's lParam. The receiver may read lpData only while it handles the message.
struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  LPVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

// ---- Classes and windows ---------------------------------------------------------------
// The dialog class "#32770" (message boxes) exists without registration.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_SYSMENU = 0x00080000;

// A window that is never activated nor made the foreground window: showing it or a tap on it
// leaves the active window as it is (menu bars, popup menus, the input panel).
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};

ATOM RegisterClassW(const WNDCLASSW* windowClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while a window of the class exists. Class names are
// unique in the process, so the instance is not compared.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL DestroyWindow(HWND window);
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The values are pointer-sized: on the 32-bit device a LONG holds a procedure address,
// here only a LONG_PTR does.
constexpr int GWL_WNDPROC = -4;
LONG_PTR GetWindowLongW(HWND window, int index);
LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value);

int GetClassNameW(HWND window, LPWSTR className, int maxCount);
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The parent of a child window, the owner of a WS_POPUP window, else NULL.
HWND GetParent(HWND window);
// A NULL parent makes a child window a top-level WS_POPUP window where it lies on the screen;
// another window of this process becomes a child's new parent, the child keeping its place in
// the client area. Returns the former parent. Top-level windows cannot become children here.
HWND SetParent(HWND window, HWND newParent);
BOOL IsWindow(HWND window);
// The id of the thread that made the window; its process id goes to `processId` when given.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

// SW_HIDE, SW_SHOWNORMAL and SW_SHOW are declared with ShellExecuteEx in win32/shell.h; every
// other command shows the window, 13 (the device's "bring to the front") included. Showing a
// top-level window restores it when minimised and activates it (a WS_EX_NOACTIVATE window is
// only raised). Hiding or minimising the active window activates the next one. A minimised
// window is not drawn and takes no input, but counts as visible.
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
BOOL ShowWindow(HWND window, int command);
BOOL IsWindowVisible(HWND window);
BOOL IsIconic(HWND window);
// Returns whether the window was disabled before. A disabled window takes no pen input (unless
// it holds the capture) and no keys.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Every top-level window of every process of the device, owned ones included, top of the
// z-order first.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
// The first top-level window of the device in z-order whose class (compared without regard to
// case) and title match; NULL for either matches any.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// ---- Activation and keyboard focus ---------------------------------------------------------
// Both belong to the process. The active window is a top-level window of the process, NULL
// while a window of another process is the foreground window. It follows SetForegroundWindow,
// ShowWindow, creation with WS_VISIBLE and taps; every change sends WM_ACTIVATE to the window
// deactivated, then to the one activated, and DefWindowProcW(WM_ACTIVATE) focuses the window.
// The focus lies in the active window or one of its descendants, or in a shown
// WS_EX_NOACTIVATE window that took it. A change sends WM_KILLFOCUS to the window losing it
// (wParam: the one gaining it), then WM_SETFOCUS to the one gaining it (wParam: the one that
// lost it). SetFocus on a window of another shown top-level window activates that one first.
HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();

// ---- Geometry ------------------------------------------------------------------------------
// Windows have no non-client area: the client rectangle is the window rectangle. A top-level
// window's position is in screen coordinates, a child's in its parent's client coordinates.
// CW_USEDEFAULT places a top-level window at (0, 0); as a width it gives a top-level window
// without WS_POPUP the size of the screen, other windows a size of 0.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;

BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, POINT* point);
// Both send WM_SIZE when the size changes. Only SWP_NOZORDER moves are served: the z-order
// follows SetForegroundWindow.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// ---- Painting ------------------------------------------------------------------------------
// WM_PAINT comes from a window's invalid region when nothing else is waiting; BeginPaint
// validates it. A window without WS_CLIPCHILDREN invalidates its children with itself.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // the background still needs erasing: WM_ERASEBKGND answered 0
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// A NULL rectangle is the whole client area.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Takes the rectangle (the whole window when null) out of the area waiting to be painted.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL UpdateWindow(HWND window);
HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// ---- Pen capture -----------------------------------------------------------------------------
// The capture belongs to the process: pen input goes to the capturing window wherever it
// falls. The window losing it is sent WM_CAPTURECHANGED with the new one (or NULL) in lParam.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Keys ------------------------------------------------------------------------------------
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;  // Alt
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_F1 = 0x70;  // the left soft key
constexpr UINT VK_F2 = 0x71;  // the right soft key
constexpr UINT VK_F3 = 0x72;  // call
constexpr UINT VK_F4 = 0x73;  // end
constexpr UINT VK_F6 = 0x75;  // volume up
constexpr UINT VK_F7 = 0x76;  // volume down
constexpr UINT VK_F8 = 0x77;  // the keypad's *
constexpr UINT VK_F9 = 0x78;  // the keypad's #

// Negative (the high bit set) while the key is down, as the key messages the process has
// taken from its queues left it: a key handled before a modifier's waiting release sees the
// modifier down.
SHORT GetKeyState(int virtualKey);

// ---- Input method --------------------------------------------------------------------------
// A window's input context holds the text composed for it last, announced by
// WM_IME_COMPOSITION with GCS_RESULTSTR in lParam. DefWindowProcW leaves that message alone
// instead of typing the text as WM_CHAR: a window that reads the result and passes the
// message on would otherwise get every character twice.
using HIMC = struct HIMC__*;
constexpr DWORD GCS_RESULTSTR = 0x0800;
HIMC ImmGetContext(HWND window);
// GCS_RESULTSTR: the result text into `buffer` (whole characters, no terminating zero, at most
// `bytes` bytes); returns the bytes copied, or with `bytes` 0 the size of the text in bytes.
// Other indexes have nothing to give: 0.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes);
BOOL ImmReleaseContext(HWND window, HIMC context);

// ---- Message queues ----------------------------------------------------------------------
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0xFFFF));

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts WM_CHAR after a WM_KEYDOWN of a key that types a character: letters (capital while
// Shift is down; Ctrl+letter types 1..26), digits, Space, Enter (13), Backspace (8), Tab (9)
// and Escape (27).
BOOL TranslateMessage(const MSG* message);
LRESULT DispatchMessageW(const MSG* message);
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC callback);
BOOL KillTimer(HWND window, UINT_PTR id);

// ---- Cursors ----------------------------------------------------------------------------
// A system cursor is named by its number in place of a text pointer.
inline LPCWSTR const IDC_ARROW = reinterpret_cast<LPCWSTR>(std::uintptr_t{32512});
inline LPCWSTR const IDC_IBEAM = reinterpret_cast<LPCWSTR>(std::uintptr_t{32513});
inline LPCWSTR const IDC_WAIT = reinterpret_cast<LPCWSTR>(std::uintptr_t{32514});
inline LPCWSTR const IDC_SIZENWSE = reinterpret_cast<LPCWSTR>(std::uintptr_t{32642});
inline LPCWSTR const IDC_SIZENESW = reinterpret_cast<LPCWSTR>(std::uintptr_t{32643});
inline LPCWSTR const IDC_SIZEWE = reinterpret_cast<LPCWSTR>(std::uintptr_t{32644});
inline LPCWSTR const IDC_SIZENS = reinterpret_cast<LPCWSTR>(std::uintptr_t{32645});
inline LPCWSTR const IDC_SIZEALL = reinterpret_cast<LPCWSTR>(std::uintptr_t{32646});
inline LPCWSTR const IDC_NO = reinterpret_cast<LPCWSTR>(std::uintptr_t{32648});
inline LPCWSTR const IDC_HAND = reinterpret_cast<LPCWSTR>(std::uintptr_t{32649});
inline LPCWSTR const IDC_APPSTARTING = reinterpret_cast<LPCWSTR>(std::uintptr_t{32650});
inline LPCWSTR const IDC_HELP = reinterpret_cast<LPCWSTR>(std::uintptr_t{32651});

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// ---- Screen metrics and system parameters (answered from the device profile) --------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
int GetSystemMetrics(int index);

// Text into pvParam, a buffer of uiParam bytes.
constexpr UINT SPI_GETPLATFORMTYPE = 257;
constexpr UINT SPI_GETOEMINFO = 258;
// WM_SETTINGCHANGE's wParam: the work area changed (the device profile was changed), or the
// input panel or a full-screen state did.
constexpr UINT SPI_SETWORKAREA = 47;
constexpr UINT SPI_SETSIPINFO = 224;
BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT fWinIni);

// ---- Errors of this family -----------------------------------------------------------------
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
