// The device's built-in controls: the single-line "edit", the "STATIC" host window, and the
// common date controls "SysMonthCal32" and "SysDateTimePick32". They are child windows of
// their own, drawn with the device's GDI, and can be subclassed like any window.
#pragma once
#include "win32/gdi.h"
#include "win32/window.h"

constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr UINT WM_GETTEXTLENGTH = 0x000E;
int GetWindowTextLengthW(HWND window);

// ---- "edit" (also "Edit"): one line of text ------------------------------------------------
// The parent hears of every change of the text, typed or set with WM_SETTEXT, through
// WM_COMMAND with EN_CHANGE in the high word of wParam, the control id in the low word and
// the edit window in lParam.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
// EM_GETSEL: the start into *wParam and the end into *lParam when given; the answer is
// start | end << 16.
constexpr UINT EM_GETSEL = 0x00B0;
// EM_SETSEL (start, end): -1 as start removes the selection; an end of -1 or beyond the text
// is the end of the text. The caret goes to the end.
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SETREADONLY = 0x00CF;
// The keypad's entry mode: EIM_TEXT or EIM_NUMBERS in lParam. EM_GETINPUTMODE answers it.
constexpr UINT EM_GETINPUTMODE = 0x00DD;
constexpr UINT EM_SETINPUTMODE = 0x00DE;
constexpr LPARAM EIM_NUMBERS = 2;
constexpr LPARAM EIM_TEXT = 3;

// ---- Common controls ------------------------------------------------------------------------
struct INITCOMMONCONTROLSEX {
  DWORD dwSize;  // sizeof (8)
  DWORD dwICC;
};
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;
constexpr DWORD ICC_DATE_CLASSES = 0x00000100;
// FALSE when dwSize is not 8. The date classes exist from the first call on.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---- "SysMonthCal32": one month of days to choose a date from -----------------------------
// The title shows the month and year between arrows that page the month; the grid shows the
// weeks with the day names of the profile's locale, starting on its first day of the week,
// and marks today (GetLocalTime). Arrow keys move the chosen day, Page Up and Page Down the
// month; a tap chooses a day or pages.
// Dates run from 1 January 1601 to 31 December 30827. MCM_SETCURSEL keeps the time fields it is
// given; the keys and the pen change only the date; MCM_GETCURSEL answers the whole SYSTEMTIME
// with its weekday. The size MCM_GETMINREQRECT answers holds nine rows of one height (the
// title with its arrows in the first and last column, the day names, six weeks and the
// "Today:" row) and seven columns of one width, inside a one-pixel border with WS_BORDER.
inline constexpr const char16_t* MONTHCAL_CLASSW = u"SysMonthCal32";
constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;      // lParam: SYSTEMTIME*; TRUE on success
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;      // lParam: const SYSTEMTIME*; FALSE for an invalid date
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;  // lParam: RECT*, (0, 0, width, height)
constexpr UINT MCM_SETCOLOR = MCM_FIRST + 10;      // wParam: MCSC_*, lParam: COLORREF; answers the old one
constexpr UINT MCM_GETCOLOR = MCM_FIRST + 11;
constexpr UINT MCM_SETTODAY = MCM_FIRST + 12;  // lParam: const SYSTEMTIME* or NULL for the clock's day
constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;
constexpr WPARAM MCSC_BACKGROUND = 0;
constexpr WPARAM MCSC_TEXT = 1;
constexpr WPARAM MCSC_TITLEBK = 2;
constexpr WPARAM MCSC_TITLETEXT = 3;
constexpr WPARAM MCSC_MONTHBK = 4;
constexpr WPARAM MCSC_TRAILINGTEXT = 5;

// ---- "SysDateTimePick32": a date or a time in fields edited in place ------------------------
// A date picker shows the short date of the profile's locale and drops a month calendar
// down on the action key or a tap on its button; a time picker (DTS_TIMEFORMAT) shows the
// time in the locale's format. Left and Right move between fields, Up and Down and digits
// change the field in focus. The colours DTM_SETMCCOLOR keeps are given to the calendar each
// time it drops down, and at once to a calendar that is down.
inline constexpr const char16_t* DATETIMEPICK_CLASSW = u"SysDateTimePick32";
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
constexpr DWORD DTS_UPDOWN = 0x0001;
constexpr DWORD DTS_LONGDATEFORMAT = 0x0004;
constexpr DWORD DTS_TIMEFORMAT = 0x0009;
constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;  // lParam: SYSTEMTIME*; answers GDT_VALID
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;  // wParam: GDT_VALID, lParam: const SYSTEMTIME*; TRUE on success
constexpr UINT DTM_SETMCCOLOR = DTM_FIRST + 6;     // as MCM_SETCOLOR, for the dropped-down calendar
constexpr UINT DTM_GETMCCOLOR = DTM_FIRST + 7;
constexpr UINT DTM_GETMONTHCAL = DTM_FIRST + 8;  // the dropped-down calendar, NULL while closed
constexpr LRESULT GDT_ERROR = -1;
constexpr LRESULT GDT_VALID = 0;
constexpr LRESULT GDT_NONE = 1;

// ---- "STATIC": a window that draws its text (or nothing) and otherwise leaves every message
// to its owner's subclassing.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
