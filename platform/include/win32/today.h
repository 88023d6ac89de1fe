// The home screen's item protocol: the record the home screen keeps for each item library, the
// messages between the home screen and an item's window, and the item library's entry, which
// the device exports by ordinal 240 and our host libraries export under a fixed name.
// Used by the home-screen host and by the items it loads.
#pragma once

#include "win32/gdi.h"
#include "win32/types.h"
#include "win32/window.h"

// The home screen's record of one item. The item sets cyp, its height in pixels, when it
// answers a refresh query with a redraw.
struct TODAYLISTITEM {
  WCHAR szName[32];
  DWORD grpType;
  DWORD cyp;
  BOOL fEnabled;
  DWORD fOptions;
  DWORD dwOrderNo;
  HINSTANCE hinstDLL;
  HWND hwndCustom;
};

// What TODAYM_DRAWWATERMARK asks the home screen to paint: its watermark behind the item's
// rectangle, into the device context.
struct TODAYDRAWWATERMARKINFO {
  HDC hdc;
  RECT rc;
  HWND hwnd;
};

// Sent by an item to the home screen (its parent window).
constexpr UINT TODAYM_GETCOLOR = WM_USER + 100;       // 0x464; wParam: TODAYCOLOR_*; answers a COLORREF
constexpr UINT TODAYM_DRAWWATERMARK = WM_USER + 101;  // 0x465; lParam: TODAYDRAWWATERMARKINFO*
constexpr WPARAM TODAYCOLOR_TEXT = 0x10000004;
// Sent by the home screen to an item about twice a second; wParam: TODAYLISTITEM*. An answer of
// 1 redraws the item at the height the item put into cyp.
constexpr UINT WM_TODAYCUSTOM_QUERYREFRESHCACHE = WM_USER + 243;  // 0x4F3

// The item library's entry: makes the item's window as a child of the parent and returns it,
// or NULL.
using TodayItemEntry = HWND (*)(TODAYLISTITEM* item, HWND parent);
constexpr WCHAR TODAY_ITEM_ENTRY_NAME[] = u"InitializeCustomItem";
