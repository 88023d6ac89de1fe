// A program that shows a known picture (platform/window/tests/PainterPicture.h), for the
// tests that look at a process's screen from outside:
//   win_painter TITLE
// Prints "ready" once the picture is painted, then one line for every pen and key message:
//   <main|child> <down|up|dblclk|move> X Y    (client coordinates)
//   key VK | char CODE
// WM_CLOSE ends it.
#include <cstdio>
#include <string>

#include "platform/kernel/Utf.h"
#include "platform/window/tests/PainterPicture.h"
#include "win32/win32.h"

namespace {

// Pen lines say "main" only for input to this window; it is set from CreateWindowExW before the
// child exists, and every other window reports as "child".
HWND main_window = nullptr;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The colour is given as 0xRRGGBB: 0x336699 becomes red 0x33, green 0x66 and blue 0x99. The brush
// is deleted right after the fill.
void fill(HDC dc, RECT rect, std::uint32_t rgb) {
  HBRUSH brush = CreateSolidBrush(RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

bool report_input(HWND window, UINT message, LPARAM lParam) {
  const char* kind = message == WM_LBUTTONDOWN     ? "down"
                     : message == WM_LBUTTONUP     ? "up"
                     : message == WM_LBUTTONDBLCLK ? "dblclk"
                     : message == WM_MOUSEMOVE     ? "move"
                                                   : nullptr;
  if (!kind) return false;
  // Each coordinate is a signed 16-bit half of lParam, so a point left of or above the client area
  // comes out negative: a low word of 0xFFFE gives x = -2.
  int x = static_cast<std::int16_t>(lParam & 0xFFFF), y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  say(std::string(window == main_window ? "main " : "child ") + kind + " " + std::to_string(x) + " " +
      std::to_string(y));
  return true;
}

LRESULT main_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (report_input(window, message, lParam)) return 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      // The window's size is split into four quarters, each coloured by painter::quarter of its
      // top-left corner; a 200 by 100 window gives 100 by 50 quarters at (0,0), (100,0), (0,50)
      // and (100,50).
      int width = painter::window.right - painter::window.left, height = painter::window.bottom - painter::window.top;
      for (int y : {0, height / 2})
        for (int x : {0, width / 2}) fill(dc, {x, y, x + width / 2, y + height / 2}, painter::quarter(x, y));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_KEYDOWN:
      say("key " + std::to_string(wParam));
      return 0;
    case WM_CHAR:
      say("char " + std::to_string(wParam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT child_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (report_input(window, message, lParam)) return 0;
  // The fixed 1000 by 1000 fill is clipped by BeginPaint to the child's own area, so the child
  // paints green whatever its size.
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  fill(dc, {0, 0, 1000, 1000}, painter::green);
  EndPaint(window, &paint);
  return 0;
}

bool register_class(const char16_t* name, WNDPROC procedure) {
  WNDCLASSW window_class{};
  // Without CS_DBLCLKS a second quick click would arrive as another "down" and never as "dblclk".
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.lpszClassName = name;
  return RegisterClassW(&window_class) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 when no title is given and with 3 when registering a class or creating a window
  // fails.
  if (argc < 2) return 2;
  std::u16string title = platform::utf8_to_utf16(argv[1]);
  if (!register_class(u"WinPainter", main_procedure) || !register_class(u"WinPainterChild", child_procedure)) return 3;
  const RECT& at = painter::window;
  // WS_CLIPCHILDREN keeps the quarters from painting over the child's area, so the child's green
  // stays visible.
  main_window = CreateWindowExW(0, u"WinPainter", title.c_str(), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, at.left,
                                at.top, at.right - at.left, at.bottom - at.top, nullptr, nullptr, nullptr, nullptr);
  const RECT& inner = painter::child;
  HWND child =
      CreateWindowExW(0, u"WinPainterChild", u"child", WS_CHILD | WS_VISIBLE, inner.left, inner.top,
                      inner.right - inner.left, inner.bottom - inner.top, main_window, nullptr, nullptr, nullptr);
  if (!main_window || !child) return 3;
  SetForegroundWindow(main_window);
  // UpdateWindow sends WM_PAINT straight to the procedure, so "ready" is printed only after the
  // picture has been painted.
  UpdateWindow(main_window);
  say("ready");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
