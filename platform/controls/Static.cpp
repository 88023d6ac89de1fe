// Serves the built-in class "Static" ("STATIC" and any other case): a window that shows its
// title in the controls' font over white, left-aligned (SS_LEFT) or centred (SS_CENTER),
// broken into lines at blanks where it does not fit; grey while disabled. A new title
// repaints it. Every other message is the default procedure's, so a program that subclasses
// the window and paints it itself (WM_PAINT and WM_ERASEBKGND) sees nothing of this one. The
// class has CS_DBLCLKS: a subclass gets a double tap as WM_LBUTTONDBLCLK.
// Not supported: SS_RIGHT, SS_NOPREFIX (an '&' underlines the next character), icons and
// bitmaps, notifications to the parent.
#include "platform/controls/CommonControls.h"
#include "platform/controls/Controls.h"
#include "win32/controls.h"

namespace platform::controls {
namespace {

constexpr COLORREF background = RGB(255, 255, 255);
constexpr COLORREF text_colour = RGB(0, 0, 0);
constexpr COLORREF disabled_text_colour = RGB(128, 128, 128);

void paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  {
    ControlFont font(dc);
    RECT client;
    GetClientRect(window, &client);
    fill(dc, client, background);
    const int length = GetWindowTextLengthW(window);
    std::u16string title(static_cast<std::size_t>(length) + 1, u'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window, title.data(), length + 1)));
    const DWORD style = style_of(window);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, (style & WS_DISABLED) ? disabled_text_colour : text_colour);
    DrawTextW(dc, title.c_str(), static_cast<int>(title.size()), &client,
              ((style & SS_CENTER) ? DT_CENTER : DT_LEFT) | DT_WORDBREAK);
  }
  EndPaint(window, &paint);
}

}  // namespace

LRESULT static_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills it all
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
      InvalidateRect(window, nullptr, FALSE);
      return result;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace platform::controls
